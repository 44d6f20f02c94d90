// Database (host handle, own connection, parameters) and Query (parameters, navigation,
// fields) on both backends.
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestDatabase.h"

#include <QBuffer>
#include <QImage>
#include <QSqlQuery>

using platform::Database;
using platform::DbError;
using platform::Query;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

/// The alias under which these tests register their database.
const QString kAlias = QStringLiteral("Data_Base");

// Gives a test a host database with the table tt_item and a Database attached to the host's
// driver. The rows have codigo 1 to 4, valor 1.5 times codigo, dia 1 to 4 March 2026 and no foto;
// nome is "item N" except in row 3, where it is null. The numbers expected below rest on these
// rows, so a change here touches many tests.
class DatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        QSqlQuery q(host->db());
        // The column types are shared except for the binary one, which the two backends name
        // differently. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(
            q.exec(QStringLiteral("CREATE TABLE velta.tt_item (codigo INTEGER, nome VARCHAR(40), "
                                  "valor NUMERIC(15,2), dia DATE, foto %1)")
                       .arg(GetParam() == Backend::SQLite ? QStringLiteral("BLOB")
                                                          : QStringLiteral("BYTEA"))));
        for (int i = 1; i <= 4; ++i) {
            QSqlQuery ins(host->db());
            ins.prepare(QStringLiteral(
                "INSERT INTO velta.tt_item (codigo, nome, valor, dia) VALUES (?, ?, ?, ?)"));
            ins.addBindValue(i);
            // A QVariant with a type but no value is bound as SQL NULL.
            ins.addBindValue(i == 3 ? QVariant(QMetaType::fromType<QString>())
                                    : QVariant(QStringLiteral("item %1").arg(i)));
            ins.addBindValue(i * 1.5);
            // SQLite has no date type, so the day goes in as ISO text, for example 2026-03-02;
            // PostgreSQL takes the QDate itself.
            ins.addBindValue(GetParam() == Backend::SQLite
                                 ? QVariant(QStringLiteral("2026-03-0%1").arg(i))
                                 : QVariant(QDate(2026, 3, i)));
            ASSERT_TRUE(ins.exec());
        }
        db = std::make_unique<Database>(kAlias);
        db->attach(host->db().driver());
    }
    void TearDown() override {
        // Goes first, because it is attached to the connection that host owns. After a skipped
        // SetUp both pointers are null and the resets do nothing.
        db.reset();
        host.reset();
    }
    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<Database> db;
};

TEST_P(DatabaseTest, NamesAreFoundCaseInsensitivelyAndAreUnique) {
    EXPECT_EQ(Database::find(QStringLiteral("data_base")), db.get());
    EXPECT_EQ(Database::find(QStringLiteral("DATA_BASE")), db.get());
    EXPECT_EQ(Database::find(QStringLiteral("other")), nullptr);
    // The name clashes with the fixture's Data_Base although the case differs, so the constructor
    // throws.
    EXPECT_THROW(Database(QStringLiteral("DATA_base")), DbError);
}

TEST_P(DatabaseTest, DetachingOrDestroyingNeverClosesTheHostConnection) {
    Query q(QStringLiteral("data_base"));
    q.setSql({QStringLiteral("select count(*) N from velta.tt_item")});
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("n")).asInteger(), 4);
    db->detach();
    EXPECT_FALSE(q.active()) << "detaching closes our datasets";
    EXPECT_TRUE(host->db().isOpen());
    db->attach(host->db().driver());
    // Destroyed while attached, which is the second way to let go of the host's connection; the
    // plain QSqlQuery then proves that the connection still works.
    db.reset();
    QSqlQuery still(host->db());
    EXPECT_TRUE(still.exec(QStringLiteral("SELECT 1")) && still.next());
}

TEST_P(DatabaseTest, ParametersChangeWhileAttachedOrDetached) {
    // Attached to the host's connection the list is only read: no detach/attach needed.
    db->setParams({QStringLiteral("LANGUAGE=3")});
    EXPECT_TRUE(db->isAttached());
    EXPECT_EQ(db->param(QStringLiteral("language")), QStringLiteral("3"));
    db->detach();
    // The new list replaces the old one. An entry is split at its first equals sign, so X=a=b has
    // the name X and the value a=b, and a name that is absent reads as an empty string.
    db->setParams({QStringLiteral("LANGUAGE=2"), QStringLiteral("DEFAULT COMPANY=3"),
                   QStringLiteral("X=a=b")});
    EXPECT_EQ(db->param(QStringLiteral("language")), QStringLiteral("2"));
    EXPECT_EQ(db->param(QStringLiteral("X")), QStringLiteral("a=b"));
    EXPECT_EQ(db->param(QStringLiteral("missing")), QString());
}

TEST_P(DatabaseTest, AttachRejectsBadHandles) {
    // A second, unattached Database, so that the null handle is the sole reason for the failure;
    // in the other check the handle is good and the existing connection is the reason.
    Database other(QStringLiteral("other"));
    EXPECT_THROW(other.attach(nullptr), DbError);
    EXPECT_THROW(db->attach(host->db().driver()), DbError) << "already connected";
}

TEST_P(DatabaseTest, CloseDatasetsClosesEveryOpenQuery) {
    // Both queries reach the Database through its alias, and closing its datasets must find the
    // two of them.
    Query a(kAlias), b(kAlias);
    a.setSql({QStringLiteral("select * from velta.tt_item")});
    b.setSql({QStringLiteral("select * from velta.tt_item")});
    a.open();
    b.open();
    db->closeDatasets();
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(b.active());
}

TEST_P(DatabaseTest, RepeatedAndNumericParameterNamesTakeOneValue) {
    Query q(kAlias);
    // With C at 0, decode yields codigo itself and the condition holds for all rows; with another
    // value it yields that value and picks one codigo. The name test then drops item 2, and row 3
    // as well, since comparing null gives no true result. That leaves 1 and 4.
    q.setSql({QStringLiteral("select codigo from velta.tt_item"),
              QStringLiteral(
                  " where codigo = decode(:C, 0, codigo, :C) and nome <> :1 order by codigo")});
    // Set in lower case for :C, and once for both places where it stands in the text.
    q.setFloat(QStringLiteral("c"), 0);
    q.setText(QStringLiteral("1"), QStringLiteral("item 2"));
    q.open();
    QList<int> got;
    for (; !q.eof(); q.next())
        got << q.field(0).asInteger();
    EXPECT_EQ(got, (QList<int>{1, 4})) << "nulls never equal, item 2 excluded";
    // C alone is set again; parameter 1 keeps its value and the open query is simply opened anew.
    // decode(4, 0, codigo, 4) gives 4, so row 4 is found.
    q.setFloat(QStringLiteral("C"), 4);
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 4);
}

TEST_P(DatabaseTest, DateParametersSelectWholeDays) {
    Query q(kAlias);
    // between includes both ends, so 2 and 3 March give two rows on either backend, whether days
    // are stored as text or as dates.
    q.setSql({QStringLiteral("select count(*) N from velta.tt_item where dia between :A and :B")});
    q.setDate(QStringLiteral("A"), QDate(2026, 3, 2));
    q.setDate(QStringLiteral("B"), QDate(2026, 3, 3));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 2);
}

TEST_P(DatabaseTest, NavigationKeepsTheLastRowCurrentAtEof) {
    Query q(kAlias);
    q.setSql({QStringLiteral("select codigo, nome from velta.tt_item order by codigo")});
    q.open();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO")).asInteger(), 1)
        << "recordCount keeps the position";
    // The loop has no body: next returns false when there is no further row, which sets eof but
    // leaves row 4 current.
    while (q.next()) {
    }
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 4);
    // Steps back from the last row, not from a place behind it, so the result is row 3.
    EXPECT_TRUE(q.prior());
    EXPECT_EQ(q.field(0).asInteger(), 3);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("nome")).isNull());
    EXPECT_TRUE(q.first());
    EXPECT_EQ(q.field(0).asInteger(), 1);
    EXPECT_TRUE(q.last());
    EXPECT_EQ(q.field(0).asInteger(), 4);
}

TEST_P(DatabaseTest, EmptyResultIsBofAndEof) {
    Query q(kAlias);
    q.setSql({QStringLiteral("select codigo from velta.tt_item where codigo < 0")});
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recordCount(), 0);
    // Reading a field without a current row gives null instead of an error.
    EXPECT_TRUE(q.field(0).isNull());
}

TEST_P(DatabaseTest, ForwardOnlyQueriesStreamAndRefuseScrolling) {
    Query q(kAlias);
    // Set before open, since it decides how the result is read.
    q.setForwardOnly(true);
    q.setSql({QStringLiteral("select codigo from velta.tt_item order by codigo")});
    q.open();
    int sum = 0;
    for (; !q.eof(); q.next())
        sum += q.field(0).asInteger();
    // 1 + 2 + 3 + 4: the rows come once each and none is lost at either end.
    EXPECT_EQ(sum, 10);
    EXPECT_THROW(q.prior(), DbError);
}

TEST_P(DatabaseTest, FieldsByNameAndPosition) {
    // The format settings are shared by the process, so the test resets them at its end.
    platform::FormatSettings::instance().setDecimalSeparator(QLatin1Char(','));
    Query q(kAlias);
    q.setSql({QStringLiteral("select codigo, valor, dia from velta.tt_item where codigo = 2")});
    // The label is set by field name before the query is open, and is found again below under DIA
    // in capitals.
    q.setDisplayLabel(QStringLiteral("dia"), QStringLiteral("Data"));
    q.open();
    EXPECT_EQ(q.fieldCount(), 3);
    EXPECT_EQ(q.field(1).fieldName().toUpper(), QStringLiteral("VALOR"));
    // Row 2 holds 2 times 1.5.
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("Valor")).asFloat(), 3.0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).displayText(), QStringLiteral("02/03/2026"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).displayLabel(), QStringLiteral("Data"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).asDateTime().date(), QDate(2026, 3, 2));
    EXPECT_THROW(q.fieldByName(QStringLiteral("nope")), DbError);
    // findField answers an unknown name with an empty optional where fieldByName throws, so use it
    // when the column may be absent.
    EXPECT_FALSE(q.findField(QStringLiteral("nope")).has_value());
    platform::FormatSettings::instance().resetToSystem();
}

// On a day whose clocks skipped midnight, a date parameter still finds its rows, a date or a
// time of that day still shows and reads as it is, and date arithmetic counts whole days.
TEST_P(DatabaseTest, DatesOfADayWithoutMidnight) {
    platform::FormatSettings::instance().setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    // In this zone the clocks went from 00:00 straight to 01:00 on 4 November 2018, so that day
    // has no local midnight.
    testsupport::ScopedTimeZone zone("America/Sao_Paulo");
    QSqlQuery ins(host->db());
    // The days are written as literals, so the stored values do not depend on how a bound date is
    // converted. The 5th is there to catch a parameter that slips by a day.
    ASSERT_TRUE(ins.exec(GetParam() == Backend::SQLite
                             ? QStringLiteral("INSERT INTO velta.tt_item (codigo, dia) VALUES "
                                              "(5, '2018-11-04'), (6, '2018-11-05')")
                             : QStringLiteral("INSERT INTO velta.tt_item (codigo, dia) VALUES "
                                              "(5, DATE '2018-11-04'), (6, DATE '2018-11-05')")));
    Query q(kAlias);
    q.setSql({QStringLiteral("select codigo, dia from velta.tt_item where dia = :dia")});
    q.setDate(QStringLiteral("dia"), QDate(2018, 11, 4));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 5);
    EXPECT_EQ(q.field(1).displayText(), QStringLiteral("04/11/2018"));
    EXPECT_EQ(q.field(1).asDateTime().date(), QDate(2018, 11, 4));
    // No second row: the parameter matched the 4th and not the 5th.
    q.next();
    EXPECT_TRUE(q.eof());

    // A time of that day before the clocks moved, from a forward-only read.
    Query t(kAlias);
    t.setForwardOnly(true);
    t.setSql({QStringLiteral("select to_date('04/11/2018 00:30:00', 'DD/MM/YYYY HH24:MI:SS') "
                             "momento from velta.tt_item where codigo = 5")});
    t.open();
    ASSERT_FALSE(t.eof());
    // 00:30 lies in the hour this zone skipped, so a detour through local time would show a
    // different time.
    EXPECT_EQ(t.field(0).displayText(), QStringLiteral("04/11/2018 00:30:00"));
    EXPECT_EQ(t.field(0).asDateTime().time(), QTime(0, 30));
    t.close();

    // Date arithmetic over the day the clocks moved: a day is a day, as in Oracle.
    t.setSql({QStringLiteral("select to_date('05/11/2018', 'DD/MM/YYYY') - "
                             "to_date('03/11/2018', 'DD/MM/YYYY') dias, "
                             "to_date('03/11/2018 12:00:00', 'DD/MM/YYYY HH24:MI:SS') + 1 depois, "
                             "trunc(to_date('04/11/2018 10:00:00', 'DD/MM/YYYY HH24:MI:SS')) dia "
                             "from velta.tt_item where codigo = 5")});
    t.open();
    ASSERT_FALSE(t.eof());
    // Between the two midnights only 47 hours passed in this zone; dividing elapsed time by 24
    // would give about 1.96 instead of 2.
    EXPECT_EQ(t.field(0).asFloat(), 2.0);
    // Adding 1 keeps the time of day; adding 24 elapsed hours across the change would give 13:00.
    EXPECT_EQ(t.field(1).displayText(), QStringLiteral("04/11/2018 12:00:00"));
    // trunc yields the very midnight that local time lacks, and the display must still be the
    // plain date.
    EXPECT_EQ(t.field(2).displayText(), QStringLiteral("04/11/2018"));
    platform::FormatSettings::instance().resetToSystem();
}

TEST_P(DatabaseTest, BlobFieldsDecodeToImages) {
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // BMP keeps the RGB pixels without loss, so the colour can be compared exactly after the round
    // trip.
    img.save(&buf, "BMP");
    QSqlQuery up(host->db());
    up.prepare(QStringLiteral("UPDATE velta.tt_item SET foto = ? WHERE codigo = 1"));
    up.addBindValue(bytes);
    ASSERT_TRUE(up.exec());
    Query q(kAlias);
    // Sorted so that row 1, the one with a picture, comes first and row 2, whose foto is null,
    // follows.
    q.setSql({QStringLiteral("select foto from velta.tt_item order by codigo")});
    q.open();
    const QImage back = q.blobImage(QStringLiteral("FOTO"));
    EXPECT_EQ(back.size(), QSize(8, 4));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::blue));
    q.next();
    // A null column gives a null image, not an error.
    EXPECT_TRUE(q.blobImage(QStringLiteral("FOTO")).isNull());
}

TEST_P(DatabaseTest, DatabaseErrorsCarryTheBackendsOwnMessage) {
    Query q(kAlias);
    q.setSql({QStringLiteral("select * from velta.no_such_table")});
    // A try block instead of EXPECT_THROW, because the message itself is examined.
    try {
        q.open();
        FAIL() << "expected an error";
    } catch (const DbError& e) {
        const QString msg = e.message();
        // The first wording comes from SQLite, the second from PostgreSQL; finding either shows
        // that the backend's text is passed on.
        EXPECT_TRUE(msg.contains(QStringLiteral("no such table")) ||
                    msg.contains(QStringLiteral("does not exist")))
            << msg.toStdString();
    }
}

TEST_P(DatabaseTest, ExecRunsEveryStatementOfABlock) {
    Query q(kAlias);
    // An Oracle-style block with DELETE without FROM, which both backends must accept. The
    // parameter stands in the second statement, so binding has to reach past the first.
    q.setSql({QStringLiteral("BEGIN"), QStringLiteral("  DELETE velta.tt_item WHERE codigo = 1;"),
              QStringLiteral("  DELETE velta.tt_item WHERE codigo = :C;"), QStringLiteral("END;")});
    q.setFloat(QStringLiteral("C"), 2);
    q.execSql();
    Query n(kAlias);
    n.setSql({QStringLiteral("select count(*) N from velta.tt_item")});
    n.open();
    // Rows 1 and 2 are gone; if just the first statement had run, the count would be 3.
    EXPECT_EQ(n.field(0).asInteger(), 2);
}

TEST_P(DatabaseTest, OwnConnectionRunsTheAfterConnectHandlerOnlyThen) {
    int runs = 0;
    Database own(QStringLiteral("Own"));
    own.setAfterConnect([&](Database&) { ++runs; });
    // Installed by a static call, so it stays in force beyond this object until it is removed near
    // the end of the test.
    TestDatabase::installOwnConnectionInitializer();
    // These parameters lead to the same database as the host's, which is why the query below finds
    // the four rows of the fixture.
    own.setParams(host->ownConnectionParams());
    own.open();
    EXPECT_EQ(runs, 1);
    Query q(own);
    q.setSql({QStringLiteral("select count(*) N from velta.tt_item")});
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 4);
    // The query on this connection is still open here, and close must succeed all the same.
    own.close();
    EXPECT_FALSE(own.connected());

    // Takes over the parameters that have just worked, so the handler's exception is what makes
    // open fail.
    Database failing(QStringLiteral("Failing"));
    failing.setParams(own.params());
    failing.setAfterConnect([](Database&) { throw DbError(QStringLiteral("boom")); });
    EXPECT_THROW(failing.open(), DbError);
    // The handler runs once the connection is made, so open has to undo that before it passes the
    // exception on.
    EXPECT_FALSE(failing.connected()) << "a failing handler leaves no half-open connection";
    TestDatabase::removeOwnConnectionInitializer();
    // Still 1 from the first open: the second Database had its own handler, and the fixture's
    // attach did not add to it.
    EXPECT_EQ(runs, 1) << "attaching to the host never runs it";
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
