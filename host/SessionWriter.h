#pragma once

#include "hostdb/HostDb.h"

#include <QPair>
#include <QSqlDatabase>
#include <QStringList>

/// Prepares the host's database session the way the ERP host does before it calls DBSync:
/// the session's user and company, and the connection parameters for the module in the
/// session table ("*BDE*" + name, in order).
class SessionWriter {
public:
    using Params = QList<QPair<QString, QString>>;

    /// The parameters the host passes for a connection (never its password).
    static Params connectionParams(const hostdb::Location& where, int language, int company,
                                   const QString& user);
    /// Throws platform::DbError on failure.
    static void write(QSqlDatabase& db, const Params& params);
    static void setCompany(QSqlDatabase& db, hostdb::Backend backend, int company);
};
