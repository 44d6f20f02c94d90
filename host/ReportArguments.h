#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

/// The arguments of `velta-host report`: the report's filters and output, and where the host
/// database is. Parsed and checked before anything is opened.
struct ReportArguments {
    /// The request for the module's batch export: named text items (see RDevolucaoLote).
    QJsonObject request;
    QString outputFile;
    QString database;           ///< the location given with --database
    bool databaseGiven = false; ///< false: the SQLite demo database
    QString user = QStringLiteral("VELTA");
    int company = 1;
    int language = 1;
    QString modulePath; ///< empty: the module beside the host

    /// Parses the words after "report". Throws std::invalid_argument with a message naming
    /// the offending argument: an unknown option, a missing value, an impossible date, a
    /// reversed period, an unknown layout or break, a code that is not a whole number, no or
    /// two output files; and the session's options as the window program checks them.
    static ReportArguments parse(const QStringList& words);
    /// The command's usage text.
    static QString usage();
};
