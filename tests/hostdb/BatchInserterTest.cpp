// The bulk loader writes every value as it was given, across chunk boundaries, and a value the
// table refuses is an error that leaves the connection usable.
#include "hostdb/BatchInserter.h"
#include "hostdb/SqlUtil.h"
#include "platform/db/DbError.h"
#include "tests/support/TestDatabase.h"

#include <QPointF>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using hostdb::Backend;
using hostdb::detail::BatchInserter;
using hostdb::detail::ColumnType;
using hostdb::detail::TableDef;
using testsupport::TestDatabase;

namespace {

const TableDef& loadTable() {
    static const TableDef t{u"velta"_s,
                            u"TT_CARGA"_s,
                            {{u"CODIGO"_s, ColumnType::Integer},
                             {u"VALOR"_s, ColumnType::Number},
                             {u"TEXTO"_s, ColumnType::Text},
                             {u"DIA"_s, ColumnType::Date},
                             {u"DADOS"_s, ColumnType::Blob}},
                            {u"CODIGO"_s}};
    return t;
}

struct Row {
    QVariant value;
    QVariant text;
    QVariant data;
};

/// Values that the text of a bulk format gives a meaning, and numbers at the edges.
const QList<Row>& edgeRows() {
    static const QList<Row> rows{
        {1.5, u"plain"_s, QByteArray("\x00\x01\\\n\xff", 5)},
        {-0.0001, u"tab\there"_s, QByteArray("\r", 1)},
        {123456789012.25, u"line\nbreak\r\nand CR"_s, QByteArray("\\x41", 4)},
        {1e-7, u"back\\slash \\N \\t"_s, QVariant(QMetaType::fromType<QByteArray>())},
        {QVariant(QMetaType::fromType<double>()), u"\\N"_s, QByteArray("N")},
        {0.1 + 0.2, u"Devoluções 'aspas' \"duplas\" ; -- /* */"_s, QByteArray(1, '\t')},
        {42, QVariant(QMetaType::fromType<QString>()), QByteArray(256, 'z')},
    };
    return rows;
}

class BulkLoad : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        db = host->db();
        hostdb::detail::exec(
            db, hostdb::detail::createTableSql(loadTable(), GetParam() == Backend::PostgreSQL));
    }

    std::unique_ptr<TestDatabase> host;
    QSqlDatabase db;
};

INSTANTIATE_TEST_SUITE_P(Backends, BulkLoad, testsupport::allBackends(), testsupport::backendName);

TEST_P(BulkLoad, EveryValueReadsBackAsWrittenAcrossChunks) {
    constexpr int kRows = 45001; // more than two chunks on either backend
    qint64 chunks = 0;
    hostdb::detail::Transaction tx(db);
    BatchInserter ins(db, loadTable(), [&](qint64) { ++chunks; });
    const QList<Row>& edges = edgeRows();
    for (int i = 0; i < kRows; ++i) {
        const Row& r = edges.at(i % edges.size());
        ins.add({i, r.value, r.text, u"2026-%1-15"_s.arg(1 + i % 12, 2, 10, QChar(u'0')), r.data});
    }
    ins.finish();
    tx.commit();
    EXPECT_EQ(ins.written(), kRows);
    EXPECT_GE(chunks, 3);

    QSqlQuery q(db);
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(u"SELECT CODIGO, VALOR, TEXTO, DIA, DADOS FROM velta.TT_CARGA "
                       "ORDER BY CODIGO"_s));
    int n = 0;
    for (; q.next(); ++n) {
        ASSERT_EQ(q.value(0).toInt(), n);
        const Row& r = edges.at(n % edges.size());
        SCOPED_TRACE("row " + std::to_string(n));
        EXPECT_EQ(q.value(1).isNull(), r.value.isNull());
        if (!r.value.isNull()) {
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), r.value.toDouble());
        }
        EXPECT_EQ(q.value(2).isNull(), r.text.isNull());
        EXPECT_EQ(q.value(2).toString(), r.text.toString());
        EXPECT_EQ(q.value(3).toString().left(10),
                  u"2026-%1-15"_s.arg(1 + n % 12, 2, 10, QChar(u'0')));
        EXPECT_EQ(q.value(4).isNull(), r.data.isNull());
        EXPECT_EQ(q.value(4).toByteArray(), r.data.toByteArray());
        if (HasFailure())
            break;
    }
    EXPECT_EQ(n, kRows);
}

TEST_P(BulkLoad, ARefusedRowIsAnErrorAndTheConnectionGoesOn) {
    {
        BatchInserter ins(db, loadTable());
        ins.add({1, 1.0, u"a"_s, u"2026-01-01"_s, QByteArray("x")});
        ins.add({1, 2.0, u"duplicate key"_s, u"2026-01-01"_s, QByteArray("y")});
        try {
            ins.finish();
            ADD_FAILURE() << "a duplicate key was loaded";
        } catch (const platform::DbError& e) {
            EXPECT_TRUE(e.message().contains(u"TT_CARGA"_s)) << e.message().toStdString();
        }
    }
    // The connection answers the next statement and takes the next load.
    BatchInserter again(db, loadTable());
    again.add({2, 3.0, u"b"_s, u"2026-01-02"_s, QByteArray("z")});
    again.finish();
    EXPECT_EQ(hostdb::detail::scalar(db, u"SELECT max(CODIGO) FROM velta.TT_CARGA"_s).toInt(), 2);
}

TEST(BulkLoadValues, AValueOfAnUnknownKindIsRefusedAndLeavesNoHalfRow) {
    VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
    TestDatabase host(Backend::PostgreSQL);
    QSqlDatabase db = host.db();
    hostdb::detail::exec(db, hostdb::detail::createTableSql(loadTable(), true));
    BatchInserter ins(db, loadTable());
    EXPECT_THROW(ins.add({1, QPointF(1, 2), u"a"_s, u"2026-01-01"_s, QByteArray()}),
                 platform::DbError);
    ins.add({2, 2.5, u"b"_s, u"2026-01-02"_s, QByteArray("y")});
    ins.finish();
    EXPECT_EQ(hostdb::detail::scalar(db, u"SELECT count(*) FROM velta.TT_CARGA"_s).toInt(), 1);
}

} // namespace
