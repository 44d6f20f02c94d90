/*
 * Passes driver calls on to a host driver that it does not own. The host is held by a QPointer,
 * which turns null when that driver is destroyed, so each forwarded call checks it first and falls
 * back to false, an empty value or a plain rendering.
 */
#include "ForwardingDriver.h"

#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

namespace platform {

ForwardingDriver::ForwardingDriver(QSqlDriver* host) : m_host(host) {
    setOpen(host && host->isOpen());
}

bool ForwardingDriver::hasFeature(DriverFeature f) const {
    return m_host && m_host->hasFeature(f);
}

// The connection arguments are ignored: the call succeeds exactly when the host is already open.
bool ForwardingDriver::open(const QString&, const QString&, const QString&, const QString&, int,
                            const QString&) {
    // The host opened its connection; ours is only a view of it.
    setOpen(isOpen());
    return isOpen();
}

// Clears only this object's own open flag; isOpen() goes on reporting the host's state.
void ForwardingDriver::close() {
    setOpen(false);
}

bool ForwardingDriver::isOpen() const {
    return m_host && m_host->isOpen();
}

// The result object comes from the host, so a query on our database executes there.
QSqlResult* ForwardingDriver::createResult() const {
    return m_host ? m_host->createResult() : nullptr;
}

// No transaction state is kept here: begin, commit and rollback act on the host's own transaction.
bool ForwardingDriver::beginTransaction() {
    return m_host && m_host->beginTransaction();
}
bool ForwardingDriver::commitTransaction() {
    return m_host && m_host->commitTransaction();
}
bool ForwardingDriver::rollbackTransaction() {
    return m_host && m_host->rollbackTransaction();
}

QStringList ForwardingDriver::tables(QSql::TableType type) const {
    return m_host ? m_host->tables(type) : QStringList();
}

QSqlIndex ForwardingDriver::primaryIndex(const QString& table) const {
    return m_host ? m_host->primaryIndex(table) : QSqlIndex();
}

QSqlRecord ForwardingDriver::record(const QString& table) const {
    return m_host ? m_host->record(table) : QSqlRecord();
}

QString ForwardingDriver::formatValue(const QSqlField& field, bool trimStrings) const {
    return m_host ? m_host->formatValue(field, trimStrings)
                  : QSqlDriver::formatValue(field, trimStrings);
}

QString ForwardingDriver::escapeIdentifier(const QString& id, IdentifierType type) const {
    return m_host ? m_host->escapeIdentifier(id, type) : id;
}

QVariant ForwardingDriver::handle() const {
    return m_host ? m_host->handle() : QVariant();
}

} // namespace platform
