#pragma once

#include "ModuleLoader.h"

#include "hostdb/HostDb.h"

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

/// One run of the host around the module, the same for the window program and the batch
/// command: the database opened (the default demo created or repaired first, a named database
/// refused when it is not complete), the session prepared and its rows written, the module
/// loaded and handed the connection. Whatever way the run ends, the destructor calls LibExit,
/// unloads the module, removes the session rows and closes the connection.
class HostSession {
public:
    /// Exit codes, as docs/HOST.md lists them.
    enum ExitCode {
        Done = 0,
        DatabaseFailed = 1,
        BadArguments = 2,
        ModuleFailed = 3,
        NoDisplay = 4
    };

    /// What stops a run: the message for the user and the exit code.
    struct Failure {
        int exitCode;
        QString message;
    };

    struct Options {
        hostdb::Location where;
        bool defaultDemo = true; ///< where is the default demo, created or repaired as needed
        int language = 1;
        int company = 1;
        QString user = QStringLiteral("VELTA");
        QString module; ///< empty: ModuleLoader::defaultPath()
    };

    /// The default demo database's place (under the user's data folder).
    static hostdb::Location defaultDemo();
    /// Builds the demo at where, showing progress on stderr under the program's name.
    static void buildDemo(const QString& program, const hostdb::Location& where, int scale);

    HostSession(const QString& program, const Options& options);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    /// Opens the database and writes the session rows. Throws Failure.
    void open();
    /// Loads the module and calls DBSync. Throws Failure.
    void loadModule();
    /// Ends the run now (what the destructor does); safe to call twice.
    void close();

    /// When the SQLite demo that this run opened has since been replaced (velta-host
    /// --init-demo swapped a new one in), the sentence that says so; otherwise empty. A
    /// failure of a long run is explained by it rather than by SQLite's words for files
    /// that went away.
    QString replacedDemo() const;

    /// The files of the open database that a write could replace: on SQLite each schema's
    /// database file with its journal, WAL and shared-memory files (existing or not); none
    /// on a server. Valid after open().
    QStringList databaseFiles() const;

    ModuleLoader& module() { return m_module; }
    const Options& options() const { return m_options; }

private:
    QString m_program;
    Options m_options;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_rowsWritten = false;
    std::optional<QPair<quint64, quint64>> m_opened; ///< device and inode of the demo's folder
    ModuleLoader m_module;
};
