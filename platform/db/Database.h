#pragma once

#include "Dialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

class QSqlDriver;

namespace platform {

class Query;

/// A named logical database (an alias such as "Data_Base") that queries find by name,
/// case-insensitively.
///
/// It either works on a connection that a host already opened (attach() to the host's
/// QSqlDriver*, which it never opens, closes or deletes) or opens a connection of its own
/// from its parameter list (open()), in which case the after-connect handler runs.
class Database : public QObject {
    Q_OBJECT
public:
    using AfterConnect = std::function<void(Database&)>;
    /// Prepares a connection this component opened itself (attach schemas, register
    /// functions), given the component's parameters. Installed once by whoever knows the
    /// backend; not run for attached handles. A SQLite connection arrives opened on the main
    /// file that SqliteMainFile names (in memory without one): DATABASE NAME names the folder
    /// of its schema files.
    using ConnectionInitializer = std::function<void(QSqlDatabase&, const Database&)>;
    /// The file a SQLite connection of its own opens as its main database, given the
    /// component's parameters.
    using SqliteMainFile = std::function<QString(const Database&)>;

    explicit Database(const QString& databaseName, QObject* parent = nullptr);
    ~Database() override;

    /// The registered database of that name (case-insensitive), or nullptr.
    static Database* find(const QString& databaseName);
    /// Like find(), but throws DbError naming the alias when there is none.
    static Database& require(const QString& databaseName);

    const QString& databaseName() const { return m_name; }

    /// Works from now on over the host's open connection. Throws DbError for a null handle,
    /// a closed connection or an unsupported backend; throws if already connected.
    void attach(QSqlDriver* hostDriver);
    /// Forgets the host's connection (closing our datasets first); the host's stays open.
    void detach();
    bool isAttached() const { return m_attached; }

    /// Opens a connection of its own from params() (DRIVER, DATABASE NAME, SERVER NAME,
    /// PORT, USER NAME, PASSWORD), then runs the after-connect handler. An error in the
    /// handler closes the connection again and propagates.
    void open();
    /// Detaches or closes our own connection, closing every dataset first.
    void close();
    bool connected() const;

    /// name=value lines. Replaceable while detached or attached to a host's connection; throws
    /// DbError while a connection of its own, opened from the list, is open.
    const QStringList& params() const { return m_params; }
    void setParams(const QStringList& lines);
    /// Value of the parameter (name compared case-insensitively); empty when absent.
    QString param(const QString& name) const;

    void setAfterConnect(AfterConnect handler) { m_afterConnect = std::move(handler); }
    static void setConnectionInitializer(ConnectionInitializer init, SqliteMainFile mainFile = {});

    /// Closes every query that runs on this database.
    void closeDatasets();

    /// Dialect of the current connection; throws DbError when not connected.
    Dialect dialect() const;
    /// The connection queries run on; invalid when not connected.
    QSqlDatabase connection() const;

private:
    friend class Query;
    void registerQuery(Query* q);
    void unregisterQuery(Query* q);
    QString connectionName() const;

    QString m_name;
    QStringList m_params;
    AfterConnect m_afterConnect;
    bool m_attached = false;
    bool m_ownOpen = false;
    QList<Query*> m_queries;
};

} // namespace platform
