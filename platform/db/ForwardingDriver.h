#pragma once

#include <QPointer>
#include <QSqlDriver>

namespace platform {

/// A driver that lends itself to a QSqlDatabase of ours while every query really runs on the
/// host's driver. Opening, closing or deleting it never touches the host's connection.
class ForwardingDriver : public QSqlDriver {
    Q_OBJECT
public:
    explicit ForwardingDriver(QSqlDriver* host);

    QSqlDriver* host() const { return m_host; }

    bool hasFeature(DriverFeature f) const override;
    bool open(const QString&, const QString&, const QString&, const QString&, int,
              const QString&) override;
    void close() override;
    bool isOpen() const override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlIndex primaryIndex(const QString& table) const override;
    QSqlRecord record(const QString& table) const override;
    QString formatValue(const QSqlField& field, bool trimStrings) const override;
    QString escapeIdentifier(const QString& id, IdentifierType type) const override;
    QVariant handle() const override;

private:
    QPointer<QSqlDriver> m_host;
};

} // namespace platform
