// Every number a report prints is the data's to the last digit: rows and sums of values beyond
// a double's fifteen digits equal an exact decimal recomputation of what the database holds;
// NaN and the infinities print as what they are and poison the sums that include them; a
// text in a number column is refused as Oracle refuses it.
#include "ReportTestSupport.h"

#include "platform/db/DbError.h"
#include "platform/report/ReportGenerator.h"

#include <charconv>
#include <gtest/gtest.h>

using platform::Decimal;
using platform::Report;
using platform::ReportElement;
using platform::ReportFont;
using platform::ReportGenerator;
using platform::ReportPage;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

const QString kMask = QStringLiteral("#,0.000;(#,0.000)");
const QString kSep = QStringLiteral(" | ");

/// A grouped report over RPT_NUM: each row prints VALOR; a group footer prints "G" and the
/// group's sum; the summary "T" and the total. Every band prints its texts in that order.
void buildReport(Report& r) {
    r.setPaperSizeMm(QSizeF(210, 297));
    r.setMarginsMm(QMarginsF(10, 10, 10, 10));
    auto* g = r.addGroup(QStringLiteral("grupo"), QStringLiteral("GRUPO"));
    g->footer()->setHeight(4);
    g->footer()->addLabel(QStringLiteral("capGrupo"), QStringLiteral("G"), QRectF(0, 0, 10, 0),
                          ReportFont::arial(7));
    g->footer()->addSum(QStringLiteral("somaGrupo"), QStringLiteral("VALOR"), QRectF(20, 0, 60, 0),
                        ReportFont::arial(7), Qt::AlignRight, kMask);
    r.detail()->setHeight(4);
    r.detail()->addDataText(QStringLiteral("valor"), QStringLiteral("VALOR"), QRectF(20, 0, 60, 0),
                            ReportFont::arial(7), Qt::AlignRight, kMask);
    r.summary()->setHeight(4);
    r.summary()->addLabel(QStringLiteral("capTotal"), QStringLiteral("T"), QRectF(0, 0, 10, 0),
                          ReportFont::arial(7));
    r.summary()->addSum(QStringLiteral("somaTotal"), QStringLiteral("VALOR"), QRectF(20, 0, 60, 0),
                        ReportFont::arial(7), Qt::AlignRight, kMask);
}

// ---- the recomputation: plain digit arithmetic, apart from the code under test ----

/// A value with at most three decimals, in thousandths.
__int128 thousandths(const QString& text) {
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString integer = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    EXPECT_LE(fraction.size(), 3) << text.toStdString();
    fraction = fraction.leftJustified(3, QLatin1Char('0'));
    __int128 v = 0;
    const QString all = integer + fraction;
    for (QChar c : all)
        v = v * 10 + (c.unicode() - '0');
    return negative ? -v : v;
}

/// Thousandths as "#,0.000;(#,0.000)" shows them with comma decimals.
QString masked(__int128 v) {
    const bool negative = v < 0;
    if (negative)
        v = -v;
    QString digits;
    do {
        digits.prepend(QChar(char16_t('0' + int(v % 10))));
        v /= 10;
    } while (v != 0);
    digits = digits.rightJustified(4, QLatin1Char('0'));
    QString integer = digits.left(digits.size() - 3);
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, QLatin1Char('.'));
    const QString text = integer + QLatin1Char(',') + digits.right(3);
    return negative ? QString(QLatin1Char('(') + text + QLatin1Char(')')) : text;
}

/// VALOR of every row in report order, as the database holds it: PostgreSQL's numeric text,
/// or the shortest text that gives back SQLite's double.
QList<std::pair<QString, QString>> heldValues(QSqlDatabase db, Backend backend) {
    QSqlQuery q(db);
    const bool pg = backend == Backend::PostgreSQL;
    EXPECT_TRUE(q.exec(pg ? QStringLiteral("SELECT grupo, valor::text FROM rpt_num "
                                           "ORDER BY grupo, linha")
                          : QStringLiteral("SELECT grupo, valor FROM rpt_num "
                                           "ORDER BY grupo, linha")));
    QList<std::pair<QString, QString>> out;
    while (q.next()) {
        QString text = q.value(1).toString();
        if (!pg) {
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, q.value(1).toDouble(),
                                         std::chars_format::fixed);
            text = QString::fromLatin1(buf, r.ptr - buf);
        }
        out.append({q.value(0).toString(), text});
    }
    return out;
}

class ExactNumbersTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_test = std::make_unique<TestDatabase>(GetParam(), false);
        m_db = std::make_unique<platform::Database>(QStringLiteral("Data_Base"));
        m_db->attach(m_test->db().driver());
        exec(QStringLiteral("CREATE TABLE rpt_num (grupo VARCHAR(10), linha INTEGER, valor %1)")
                 .arg(pg() ? QStringLiteral("NUMERIC") : QStringLiteral("REAL")));
    }
    void TearDown() override {
        m_query.reset();
        m_db.reset();
        m_test.reset();
    }
    bool pg() const { return GetParam() == Backend::PostgreSQL; }
    void exec(const QString& sql) {
        QSqlQuery q(m_test->db());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << sql.toStdString();
    }
    /// Rows of (group, SQL literal of the value).
    void insert(const QList<std::pair<const char*, QString>>& rows) {
        int linha = 0;
        for (const auto& [grupo, literal] : rows)
            exec(QStringLiteral("INSERT INTO rpt_num VALUES ('%1', %2, %3)")
                     .arg(QString::fromLatin1(grupo))
                     .arg(++linha)
                     .arg(literal));
    }
    /// The report's texts, in order, and the values it was told are no number.
    QStringList generate(bool forwardOnly, QStringList* notANumbers = nullptr) {
        m_query = std::make_unique<platform::Query>(QStringLiteral("Data_Base"));
        m_query->setSql({QStringLiteral("SELECT grupo, linha, valor FROM rpt_num "
                                        "ORDER BY grupo, linha")});
        m_query->setForwardOnly(forwardOnly);
        m_query->open();
        Report report;
        buildReport(report);
        report.setDataSet(m_query.get());
        ReportGenerator gen(report, [&](const QString& field, qint64 row, const Decimal& value) {
            if (notANumbers)
                *notANumbers
                    << QStringLiteral("%1 row %2: %3").arg(field).arg(row).arg(value.toString());
        });
        QStringList texts;
        ReportPage page;
        while (gen.nextPage(page))
            for (const auto& it : page.items)
                if (it.kind == platform::PageItem::Kind::Text)
                    texts << it.text;
        return texts;
    }

    reporttest::ScopedFormat m_format;
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<platform::Database> m_db;
    std::unique_ptr<platform::Query> m_query;
};

TEST_P(ExactNumbersTest, RowsAndSumsEqualAnExactRecomputationAtFifteenIntegerDigits) {
    insert({{"A", QStringLiteral("123456789012345.678")},
            {"A", QStringLiteral("876543210987654.321")},
            {"A", QStringLiteral("0.001")},
            {"B", QStringLiteral("1000000152915.009")}, // the pair sums to 2000000305830.017
            {"B", QStringLiteral("1000000152915.008")},
            {"B", QStringLiteral("-0.005")},
            {"C", QStringLiteral("314159265358979.323")},
            {"C", QStringLiteral("-271828182845904.523")},
            {"C", QStringLiteral("999999999999999.999")}});
    // What the rows and sums must read, from the values as the database holds them.
    QStringList expected;
    __int128 total = 0;
    __int128 group = 0;
    QString open;
    const auto held = heldValues(m_test->db(), GetParam());
    for (qsizetype i = 0; i < held.size(); ++i) {
        const auto& [grupo, text] = held.at(i);
        expected << masked(thousandths(text));
        group += thousandths(text);
        total += thousandths(text);
        if (i + 1 == held.size() || held.at(i + 1).first != grupo) {
            expected << QStringLiteral("G") << masked(group);
            group = 0;
        }
    }
    expected << QStringLiteral("T") << masked(total);
    if (pg()) {
        EXPECT_TRUE(expected.contains(QStringLiteral("2.000.000.305.830,012")))
            << "numeric holds every digit";
    }
    for (bool forwardOnly : {true, false})
        EXPECT_EQ(generate(forwardOnly).join(kSep).toStdString(), expected.join(kSep).toStdString())
            << (forwardOnly ? "streamed" : "scrollable");
}

struct NotANumberCase {
    const char* name;
    const char* sqlite; ///< the value as SQLite can hold it; nullptr: it cannot
    const char* postgres;
    const char* printed;
};

// SQLite has no NaN (it stores NULL instead); 9e999 overflows to infinity.
const NotANumberCase kNotNumbers[] = {
    {"PlusInfinity", "9e999", "'Infinity'", "Infinito"},
    {"MinusInfinity", "-9e999", "'-Infinity'", "-Infinito"},
    {"NaN", nullptr, "'NaN'", "NaN"},
};

TEST_P(ExactNumbersTest, NonNumbersPrintAsTheyAreAndPoisonTheirSums) {
    // Group A: a number and +infinity; B: -infinity and a number; C (PostgreSQL): NaN and a
    // number. The total holds +infinity and -infinity: NaN.
    insert({{"A", QStringLiteral("1.5")},
            {"A", QString::fromLatin1(pg() ? kNotNumbers[0].postgres : kNotNumbers[0].sqlite)},
            {"B", QString::fromLatin1(pg() ? kNotNumbers[1].postgres : kNotNumbers[1].sqlite)},
            {"B", QStringLiteral("2")}});
    QStringList expected{QStringLiteral("1,500"),     QStringLiteral("Infinito"),
                         QStringLiteral("G"),         QStringLiteral("Infinito"),
                         QStringLiteral("-Infinito"), QStringLiteral("2,000"),
                         QStringLiteral("G"),         QStringLiteral("-Infinito")};
    QStringList expectedNotices{QStringLiteral("VALOR row 2: Infinity"),
                                QStringLiteral("VALOR row 3: -Infinity")};
    if (pg()) {
        insert({{"C", QString::fromLatin1(kNotNumbers[2].postgres)}, {"C", QStringLiteral("1")}});
        expected << QStringLiteral("NaN") << QStringLiteral("1,000") << QStringLiteral("G")
                 << QStringLiteral("NaN");
        expectedNotices << QStringLiteral("VALOR row 5: NaN");
    }
    expected << QStringLiteral("T") << QStringLiteral("NaN");
    for (bool forwardOnly : {true, false}) {
        QStringList notices;
        EXPECT_EQ(generate(forwardOnly, &notices).join(kSep).toStdString(),
                  expected.join(kSep).toStdString())
            << (forwardOnly ? "streamed" : "scrollable");
        EXPECT_EQ(notices.join(kSep).toStdString(), expectedNotices.join(kSep).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExactNumbersTest, testsupport::allBackends(),
                         testsupport::backendName);

/// SQLite keeps a text that is no number in a REAL column; Oracle would have refused it.
struct TextInNumberCase {
    const char* name;
    const char* literal;
};

const TextInNumberCase kTextsInNumbers[] = {
    {"CommaDecimal", "'12,5'"}, // printed 12,0 and counted as 12
    {"Letters", "'abc'"},       // printed as text, counted as 0
    {"NaNWord", "'NaN'"},       // not how SQLite holds a number; no NUMBER spells it
};

class TextInNumberColumn : public ::testing::TestWithParam<TextInNumberCase> {};

TEST_P(TextInNumberColumn, IsRefusedAsAnInvalidNumber) {
    reporttest::ScopedFormat format;
    TestDatabase test(Backend::SQLite, false);
    platform::Database db(QStringLiteral("Data_Base"));
    db.attach(test.db().driver());
    QSqlQuery q(test.db());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE rpt_num (grupo TEXT, linha INTEGER, "
                                      "valor REAL)")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO rpt_num VALUES ('A', 1, 2.5), ('A', 2, %1)")
                           .arg(QString::fromLatin1(GetParam().literal))));
    platform::Query query(QStringLiteral("Data_Base"));
    query.setSql({QStringLiteral("SELECT grupo, linha, valor FROM rpt_num ORDER BY linha")});
    query.setForwardOnly(true);
    query.open();
    Report report;
    buildReport(report);
    report.setDataSet(&query);
    try {
        ReportGenerator gen(report);
        ReportPage page;
        while (gen.nextPage(page)) {
        }
        ADD_FAILURE() << "the report printed a text in a number column";
    } catch (const platform::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01722: invalid number"));
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, TextInNumberColumn, ::testing::ValuesIn(kTextsInNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
