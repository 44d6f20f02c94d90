#include "BatchInserter.h"

#include "SqlUtil.h"

#include "platform/db/DbError.h"

#include <QSqlDriver>
#include <QSqlField>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

BatchInserter::BatchInserter(QSqlDatabase& db, const TableDef& table,
                             std::function<void(qint64)> afterChunk)
    : m_db(db), m_table(table), m_afterChunk(std::move(afterChunk)),
      m_postgres(backendOf(db) == Backend::PostgreSQL), m_chunkRows(m_postgres ? 1000 : 5000),
      m_insert(db) {
    const QStringList names = table.columnNames();
    m_insertHead =
        u"INSERT INTO "_s + table.qualifiedName() + u" ("_s + names.join(u", "_s) + u") VALUES "_s;
    if (m_postgres) {
        m_tuples.reserve(m_chunkRows);
        return;
    }
    QStringList marks(names.size(), u"?"_s);
    m_insert.setForwardOnly(true);
    if (!m_insert.prepare(m_insertHead + u'(' + marks.join(u", "_s) + u')'))
        throw platform::DbError(errorText(m_insert));
    m_columns.resize(names.size());
    for (QVariantList& c : m_columns)
        c.reserve(m_chunkRows);
}

void BatchInserter::add(const QVariantList& row) {
    if (row.size() != m_table.columns.size())
        throw platform::DbError(u"%1: %2 values for %3 columns"_s.arg(
            m_table.qualifiedName(), QString::number(row.size()),
            QString::number(m_table.columns.size())));
    if (m_postgres) {
        // The driver formats every literal (quoting, escapes, bytea); nothing is spliced by hand.
        const QSqlDriver* driver = m_db.driver();
        QString tuple = u"("_s;
        for (qsizetype i = 0; i < row.size(); ++i) {
            QSqlField field(m_table.columns[i].name, row[i].metaType());
            field.setValue(row[i]);
            if (i)
                tuple += u", "_s;
            tuple += driver->formatValue(field);
        }
        tuple += u')';
        m_tuples << tuple;
    } else {
        for (qsizetype i = 0; i < row.size(); ++i)
            m_columns[i] << row[i];
    }
    if (++m_pending >= m_chunkRows)
        flush();
}

void BatchInserter::finish() {
    if (m_pending)
        flush();
}

void BatchInserter::flush() {
    if (m_postgres)
        flushPostgres();
    else
        flushSqlite();
    m_written += m_pending;
    m_pending = 0;
    if (m_afterChunk)
        m_afterChunk(m_written);
}

void BatchInserter::flushSqlite() {
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        m_insert.bindValue(int(i), m_columns[i]);
    if (!m_insert.execBatch())
        throw platform::DbError(m_table.qualifiedName() + u": "_s + errorText(m_insert));
    for (QVariantList& c : m_columns)
        c.clear();
}

void BatchInserter::flushPostgres() {
    exec(m_db, m_insertHead + m_tuples.join(u",\n"_s));
    m_tuples.clear();
}

} // namespace hostdb::detail
