// Pagination as data: the laid-out pages of a small grouped report, compared as readable text
// with golden files, and the layouts the engine must refuse.
#include "ReportTestSupport.h"

#include "platform/db/DbError.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportGenerator.h"
#include "platform/report/TextMetrics.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::Report;
using platform::ReportError;
using platform::ReportGenerator;
using platform::ReportPage;

namespace {

// Collects the pages of one full run. The single ReportPage is refilled by nextPage and copied
// into the list, and the loop ends at the first false. Nothing is caught here, so an error raised
// while laying out reaches the calling test, which is what the EXPECT_THROW tests count on. A
// second call builds a new generator but meets the report's data set where the first call left it.
QList<ReportPage> generateAll(Report& r) {
    QList<ReportPage> pages;
    ReportGenerator gen(r);
    ReportPage p;
    while (gen.nextPage(p))
        pages.append(p);
    return pages;
}

// Joins the pages in order with nothing between them, so whatever marks a page break in a golden
// file has to come from ReportPage::toText itself.
QString toText(const QList<ReportPage>& pages) {
    QString out;
    for (const ReportPage& p : pages)
        out += p.toText();
    return out;
}

/// Compares with golden/<name>.txt; VELTA_UPDATE_GOLDEN=1 rewrites the file instead.
void expectGolden(const QString& name, const QString& actual) {
    // The directory macro must expand to a string literal, because it is joined with "/" at
    // compile time.
    const QString path =
        QStringLiteral(VELTA_REPORT_GOLDEN_DIR "/") + name + QStringLiteral(".txt");
    // Just the presence of the variable counts, not its value: setting it to 0 rewrites the files
    // too. In that mode nothing is compared, and a test can fail here only when the file cannot be
    // opened.
    if (qEnvironmentVariableIsSet("VELTA_UPDATE_GOLDEN")) {
        QFile f(path);
        // A failed ASSERT returns from this helper alone; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual.toUtf8());
        return;
    }
    QFile f(path);
    // A golden file that does not exist fails the test with its path, so a new name has to be
    // written once in update mode first.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString expected = QString::fromUtf8(f.readAll());
    // Compared as std::string so that gtest prints a readable difference. Both opens leave out the
    // Text flag, so line endings count as they are stored.
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

// Keeps the order in which the layout emitted the items and drops whatever is not text. Tests
// below rely on that order when they take the first, the second or the last text of a page.
QStringList textsOf(const ReportPage& page) {
    QStringList out;
    for (const auto& it : page.items)
        if (it.kind == platform::PageItem::Kind::Text)
            out << it.text;
    return out;
}

// Runs the sample report against a real database. SetUp makes the data, sampleReport fills the
// table and ties query and report together, and the test then lays the report out or first breaks
// one thing in it.
class LayoutTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        // Leaves SetUp when the backend is not available, before m_data exists; the resets in
        // TearDown do nothing on null pointers.
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_data = std::make_unique<reporttest::SampleData>(GetParam());
    }
    void TearDown() override {
        // The query goes first because it was opened through m_data and must not outlive it.
        m_query.reset();
        m_data.reset();
    }
    // The rows go in before the query is opened, so that the query sees them. The report gets a
    // bare pointer while m_query keeps ownership: a test that replaces m_query must call
    // setDataSet again. The reference returned is to m_report, so changes made through it last for
    // the whole test.
    Report& sampleReport(const QList<reporttest::Item>& items) {
        m_data->insert(items);
        m_query = m_data->openItems();
        reporttest::buildSampleReport(m_report);
        m_report.setDataSet(m_query.get());
        return m_report;
    }

    // Declared first, so it is constructed before the other members and destroyed after them. The
    // tests without this fixture create the same object as their first local.
    reporttest::ScopedFormat m_format;
    std::unique_ptr<reporttest::SampleData> m_data;
    std::unique_ptr<platform::Query> m_query;
    Report m_report;
};

// The file name does not carry the backend, so each backend has to produce the very same pages.
TEST_P(LayoutTest, GroupedReportMatchesGolden) {
    const QList<ReportPage> pages = generateAll(sampleReport(reporttest::sampleItems()));
    expectGolden(QStringLiteral("grouped"), toText(pages));
}

// Checks the printed sums as whole texts and in reading order. The mask rounds what is shown, not
// what is added: 1,5 + 2,25 prints as 3,8, yet ALFA's total is 3,250 (3,75 - 0,5) and not 3,300.
TEST_P(LayoutTest, SumsPerGroupAndTotal) {
    const QList<ReportPage> pages = generateAll(sampleReport(reporttest::sampleItems()));
    QStringList all;
    for (const auto& p : pages)
        all += textsOf(p);
    // ALFA 01/12: 1,5 + 2,25; ALFA 02/12: -0,5; ALFA: 3,25; BETA: 1000 + 16 x 1; all: 1019,25.
    const QStringList sums = {QStringLiteral("3,8"),       QStringLiteral("-0,5"),
                              QStringLiteral("3,250"),     QStringLiteral("1.016,0"),
                              QStringLiteral("1.016,000"), QStringLiteral("1.019,25")};
    // Each search starts just after the previous hit, so a sum printed too early counts as
    // missing. After a failure the position stays where it was, and the remaining sums are still
    // checked.
    qsizetype from = 0;
    for (const QString& s : sums) {
        const qsizetype at = all.indexOf(s, from);
        EXPECT_GE(at, 0) << "sum " << s.toStdString() << " missing or out of order";
        from = at < 0 ? from : at + 1;
    }
    // Detail values carry their own mask: the negative quantity in parentheses.
    EXPECT_TRUE(all.contains(QStringLiteral("(0,50)")));
}

TEST_P(LayoutTest, CountsTheRowsItReads) {
    const QList<reporttest::Item> items = reporttest::sampleItems();
    // Uses the generator directly because generateAll does not hand it out. The count is read
    // after the last page, when the rows have been consumed.
    ReportGenerator gen(sampleReport(items));
    ReportPage p;
    while (gen.nextPage(p))
        ;
    EXPECT_EQ(gen.rowCount(), items.size());
}

TEST_P(LayoutTest, ContinuedGroupReprintsItsHeaderAndPagesAreNumbered) {
    const QList<ReportPage> pages = generateAll(sampleReport(reporttest::sampleItems()));
    // With a single page there would be no continued group to look at, so the sample must fill at
    // least two.
    ASSERT_GE(pages.size(), 2);
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].pageNumber, i + 1);
        const QStringList texts = textsOf(pages[i]);
        // The page number is the last text of the page, hence the last item emitted by the footer.
        // Numbering starts at 1 while the list index starts at 0.
        EXPECT_EQ(texts.last(), QString::number(i + 1)) << "page footer of page " << i + 1;
        EXPECT_TRUE(texts.contains(QStringLiteral("15/12/2026 09:41:07")));
    }
    // The last page continues BETA's break text: its header comes again, right under the page
    // header, and BETA's company header (not reprinted) does not.
    const QStringList last = textsOf(pages.last());
    // Guards the at(1) below. Index 0 is the one text of the page header, so index 1 is the first
    // text under it.
    ASSERT_GE(last.size(), 2);
    EXPECT_EQ(last.at(1), QStringLiteral("Data: 01/12/2026"));
    EXPECT_FALSE(last.contains(QStringLiteral("Empresa:")));
}

TEST_P(LayoutTest, MultiLineDetailStretchesTheBand) {
    const QList<ReportPage> pages = generateAll(sampleReport(reporttest::sampleItems()));
    // "Linha um\n\nLinha três": three lines, the empty one kept, one line height apart; the
    // next detail line starts below the third.
    const ReportPage* page = nullptr;
    // Page and index are noted together, since the index means something only within that page.
    // The pointer stays good because pages is const and is not resized.
    qsizetype first = -1;
    for (const auto& p : pages) {
        for (qsizetype i = 0; i < p.items.size(); ++i)
            if (p.items[i].text == QLatin1String("Linha um")) {
                page = &p;
                first = i;
            }
    }
    ASSERT_NE(page, nullptr);
    const auto& one = page->items[first];
    // The lines of one text are consecutive items, so the blank and the third line are found by
    // counting on from the first.
    const auto& blank = page->items[first + 1];
    const auto& three = page->items[first + 2];
    EXPECT_EQ(blank.text, QString());
    EXPECT_EQ(three.text, QStringLiteral("Linha três"));
    // Two line heights between the first and third tops show that the empty line takes as much
    // room as a full one.
    EXPECT_NEAR(three.rect.top() - one.rect.top(), 2 * one.rect.height(), 1e-9);
    // Stays at -1 when the next row's text is not found on this page, and the comparison at the
    // end then fails instead of passing by accident.
    double nextTop = -1;
    for (qsizetype i = first; i < page->items.size(); ++i)
        if (page->items[i].text == QLatin1String("5")) {
            nextTop = page->items[i].rect.top();
            break;
        }
    EXPECT_GE(nextTop, three.rect.bottom() - 1e-9);
}

// Without rows the report is still one page with its total, and the sum over nothing prints as
// 0,00 rather than blank. No group header appears, because no group was ever opened.
TEST_P(LayoutTest, EmptyDataSetMatchesGolden) {
    const QList<ReportPage> pages = generateAll(sampleReport({}));
    ASSERT_EQ(pages.size(), 1);
    const QStringList texts = textsOf(pages.first());
    EXPECT_TRUE(texts.contains(QStringLiteral("TOTAL")));
    EXPECT_TRUE(texts.contains(QStringLiteral("0,00")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Empresa:")));
    expectGolden(QStringLiteral("empty"), toText(pages));
}

TEST_P(LayoutTest, BeforePrintFillsLabelsBeforeTheFirstPage) {
    Report& r = sampleReport(reporttest::sampleItems());
    int calls = 0;
    // The hook changes an element of the report, so it must run before the first band is laid out
    // for the new title to show on page one. It runs once per report, not once per page: the
    // sample takes several pages and the count is still 1.
    r.setBeforePrint([&] {
        ++calls;
        r.findElement(QStringLiteral("titulo"))->setText(QStringLiteral("Título do dia"));
    });
    const QList<ReportPage> pages = generateAll(r);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(textsOf(pages.first()).first(), QStringLiteral("Título do dia"));
}

TEST_P(LayoutTest, BandTallerThanThePageIsAnError) {
    Report& r = sampleReport(reporttest::sampleItems());
    r.detail()->setHeight(80);
    // Written as try and catch because the message matters too: it has to name the band that does
    // not fit. FAIL returns from the test when nothing was thrown.
    try {
        generateAll(r);
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("detalhe"))) << e.message().toStdString();
    }
}

// A text its data makes taller than a page is no reason to refuse the report: its lines go on
// over the pages that follow, each line whole, inside the room between header and footer.
TEST_P(LayoutTest, StretchedTextTallerThanThePageGoesOnOverThePages) {
    Report& r = sampleReport({{"1 - ALFA", "Q", 1, "", 1}, {"1 - ALFA", "Q", 2, "depois", 2}});
    QString tall;
    for (int i = 1; i <= 80; ++i)
        tall += QStringLiteral("L%1\n").arg(i);
    // The tall text is put in by SQL after the rows exist. The query opened by sampleReport is
    // then replaced, so that the report reads the updated row.
    m_data->exec(QStringLiteral("UPDATE rpt_item SET descricao = '") + tall +
                 QStringLiteral("' WHERE linha = 1"));
    m_query = m_data->openItems();
    // Replacing m_query destroyed the query the report was pointing to, so it must be given the
    // new one before the layout starts.
    r.setDataSet(m_query.get());
    const QList<ReportPage> pages = generateAll(r);
    ASSERT_GE(pages.size(), 2);
    // The room for rows on a page, in millimetres from the top of the paper: below the top margin
    // and page header, above the page footer and bottom margin.
    const double top = r.marginsMm().top() + r.pageHeader()->height();
    const double bottom =
        r.pageSizeMm().height() - r.marginsMm().bottom() - r.pageFooter()->height();
    QStringList lines;
    for (const ReportPage& p : pages)
        for (const platform::PageItem& it : p.items) {
            if (it.kind != platform::PageItem::Kind::Text)
                continue;
            // Picks the numbered lines and the second row's text, leaving out headers, footers and
            // the blank after the last line feed. Static, so the pattern is compiled once.
            static const QRegularExpression numbered(QStringLiteral("^L\\d+$"));
            if (numbered.match(it.text).hasMatch() || it.text == QStringLiteral("depois"))
                lines << it.text;
            // Looks at texts that start inside the room for rows; those must also end inside it,
            // which is how a line cut by the footer would show. Page header and footer texts start
            // outside and are passed over.
            if (it.rect.top() >= top - 1e-6 && it.rect.top() < bottom) {
                EXPECT_LE(it.rect.bottom(), bottom + 1e-6)
                    << "page " << p.pageNumber << ": " << it.text.toStdString();
            }
        }
    QStringList expected;
    for (int i = 1; i <= 80; ++i)
        expected << QStringLiteral("L%1").arg(i);
    expected << QStringLiteral("depois");
    // Joined into one string so that a lost, repeated or swapped line shows up in a single
    // comparison.
    EXPECT_EQ(lines.join(u'|').toStdString(), expected.join(u'|').toStdString())
        << "every line once, in order, and the next row after them";
}

// Differs from a band that is too tall by itself: here the detail fails for want of room under the
// repeated header. A page break cannot help, since the next page would begin with the same header.
TEST_P(LayoutTest, ReprintedHeadersThatLeaveNoRoomAreAnError) {
    Report& r = sampleReport(reporttest::sampleItems());
    // 56 mm of reprinted header above each continued page leaves less than a detail line.
    auto* quebra = r.groups().at(1);
    quebra->header()->setHeight(56);
    r.detail()->setHeight(12);
    EXPECT_THROW(generateAll(r), ReportError);
}

TEST_P(LayoutTest, ClosedQueryIsAnError) {
    Report& r = sampleReport(reporttest::sampleItems());
    // Closed after the report already holds it, so the state is checked when the layout runs and
    // not when the data set is assigned. The error is the report's own, not the database's.
    m_query->close();
    EXPECT_THROW(generateAll(r), ReportError);
}

// The first run reads the query to its end. A second one cannot go back, and has to fail with a
// DbError rather than print a report without its rows.
TEST_P(LayoutTest, ForwardOnlyQueryReadBeforeIsRefusedNotPrintedShort) {
    Report& r = sampleReport(reporttest::sampleItems());
    generateAll(r);
    EXPECT_THROW(generateAll(r), platform::DbError);
}

TEST_P(LayoutTest, ScrollableQueryPrintsFromItsFirstRowAgain) {
    Report& r = sampleReport(reporttest::sampleItems());
    m_query->close();
    // The mode is changed between close and open, so the reopened query is the first one to use
    // it. The report keeps its pointer, as the Query object is still the same.
    m_query->setForwardOnly(false);
    m_query->open();
    const QString once = toText(generateAll(r));
    const QString twice = toText(generateAll(r));
    EXPECT_EQ(once, twice);
}

// The wrong name passes addDataText and is noticed during layout, where the lookup error comes
// through as a DbError, not wrapped in a ReportError.
TEST_P(LayoutTest, UnknownFieldIsAnError) {
    Report& r = sampleReport(reporttest::sampleItems());
    r.detail()->addDataText(QStringLiteral("x"), QStringLiteral("NAO_EXISTE"), QRectF(0, 0, 5, 0),
                            platform::ReportFont());
    EXPECT_THROW(generateAll(r), platform::DbError);
}

INSTANTIATE_TEST_SUITE_P(Backends, LayoutTest, testsupport::allBackends(),
                         testsupport::backendName);

// With no data set the bands are laid out once and make one page. The zero width of the label does
// not cut its text, and the bands left empty add no text of their own.
TEST(LayoutWithoutData, FixedBandsPrintOnce) {
    reporttest::ScopedFormat format;
    Report r;
    r.pageHeader()->setHeight(10);
    r.pageHeader()->addLabel(QStringLiteral("t"), QStringLiteral("Só cabeçalho"),
                             QRectF(0, 0, 0, 0), platform::ReportFont::arial(9));
    const QList<ReportPage> pages = generateAll(r);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(textsOf(pages.first()), QStringList{QStringLiteral("Só cabeçalho")});
}

// One row of the table below. The fields are used to build a single element, and they also select
// which group of checks applies: wrapped lines, a grown value or a shortened label.
struct WideTextCase {
    const char* name;
    bool pageNumber; ///< a value (the page number through a ten-digit mask), else a label
    Qt::Alignment alignment;
    bool wordWrap;
};

// A text four times wider than its 10 mm box, from 20 mm.
const WideTextCase kWideTextCases[] = {
    {"NumberRightGrowsLeft", true, Qt::AlignRight, false},
    {"NumberLeftGrowsRight", true, Qt::AlignLeft, false},
    {"NumberCentredGrowsBothWays", true, Qt::AlignHCenter, false},
    {"TextEndsInAMark", false, Qt::AlignLeft, false},
    {"RightAlignedTextEndsInAMark", false, Qt::AlignRight, false},
    {"WrappingTextKeepsWrapping", false, Qt::AlignLeft, true},
};

TEST(LayoutWithoutData, TextWiderThanItsBoxNeverLosesCharactersUnseen) {
    reporttest::ScopedFormat format;
    const QString texto = QStringLiteral("Descrição longa demais para a caixa estreita");
    for (const WideTextCase& c : kWideTextCases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.pageHeader()->setHeight(20);
        const QRectF box(20, 0, 10, 0);
        platform::ReportElement* e =
            c.pageNumber
                ? r.pageHeader()->addSystemVariable(
                      QStringLiteral("n"), platform::ReportElement::Variable::PageNumber, box,
                      platform::ReportFont::arial(9), c.alignment, QStringLiteral("0000000000"))
                : r.pageHeader()->addLabel(QStringLiteral("t"), texto, box,
                                           platform::ReportFont::arial(9), c.alignment);
        e->setWordWrap(c.wordWrap);
        const QList<ReportPage> pages = generateAll(r);
        ASSERT_EQ(pages.size(), 1);
        const QVector<platform::PageItem>& items = pages.first().items;
        ASSERT_FALSE(items.isEmpty());
        // Element boxes are measured from the margin, laid-out items from the edge of the paper,
        // so the margin is added before the two are compared.
        const double left = r.marginsMm().left() + box.left();
        const double right = left + box.width();
        if (c.wordWrap) {
            QStringList lines;
            for (const auto& it : items) {
                lines << it.text;
                EXPECT_LE(it.textWidthMm, box.width() + 1e-6);
            }
            // A text some four times as wide as the box cannot fit on three lines.
            EXPECT_GT(lines.size(), 3);
            // Lines break between words, and inside a word wider than the box.
            EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')).toStdString(),
                      QString(texto).remove(QLatin1Char(' ')).toStdString());
            // The checks after this point expect a single item, which a wrapped text does not
            // give.
            continue;
        }
        ASSERT_EQ(items.size(), 1);
        const platform::PageItem& it = items.first();
        EXPECT_LE(it.textWidthMm, it.rect.width() + 1e-6) << "the box holds all that is drawn";
        if (c.pageNumber) {
            EXPECT_EQ(it.text, QStringLiteral("0000000001"));
            EXPECT_GT(it.rect.width(), box.width());
            // A value keeps the edge its alignment names and grows away from it: right-aligned it
            // still ends at 30 mm from the margin, left-aligned it still starts at 20 mm, and
            // centred it keeps its middle at 25 mm.
            if (c.alignment & Qt::AlignRight)
                EXPECT_NEAR(it.rect.right(), right, 1e-6);
            else if (c.alignment & Qt::AlignHCenter)
                EXPECT_NEAR(it.rect.center().x(), (left + right) / 2, 1e-6);
            else
                EXPECT_NEAR(it.rect.left(), left, 1e-6);
        } else {
            EXPECT_TRUE(it.text.endsWith(QChar(0x2026))) << it.text.toStdString();
            // Without the mark, what is left must be the unchanged beginning of the text. This
            // holds for the right-aligned case too: the end is cut there, not the beginning.
            EXPECT_TRUE(texto.startsWith(it.text.chopped(1))) << it.text.toStdString();
            // An item holding just the mark would pass the prefix check, as each text starts with
            // the empty one.
            EXPECT_GT(it.text.size(), 3);
            EXPECT_NEAR(it.rect.left(), left, 1e-6);
            EXPECT_NEAR(it.rect.width(), box.width(), 1e-6);
        }
    }
}

// A value wider than its box grows only into free room: next to another figure, or at the
// paper's edge, it is set smaller on the same baseline rather than run into the other or off
// the paper.
TEST(LayoutWithoutData, GrownValueYieldsToItsNeighbourAndThePaperEdge) {
    reporttest::ScopedFormat format;
    Report r;
    r.pageHeader()->setHeight(20);
    const platform::ReportFont font = platform::ReportFont::arial(9, true);
    // Makes a right-aligned page number whose width is set by the count of zeros in its mask, so a
    // value of any width can be placed without data.
    auto valor = [&](const char* name, const QRectF& box, int digits) {
        return r.pageHeader()->addSystemVariable(
            QString::fromLatin1(name), platform::ReportElement::Variable::PageNumber, box, font,
            Qt::AlignRight, QString(digits, QLatin1Char('0')));
    };
    valor("vizinho", QRectF(20, 0, 10, 0), 4); // fits its box
    valor("largo", QRectF(32, 0, 10, 0), 10);  // twice its box: the neighbour is 2 mm away
    valor("livre", QRectF(120, 0, 10, 0), 10); // the same with nothing beside it
    valor("borda", QRectF(-5, 8, 10, 0), 10);  // runs off the paper's left edge
    const QList<ReportPage> pages = generateAll(r);
    ASSERT_EQ(pages.size(), 1);
    const QVector<platform::PageItem>& items = pages.first().items;
    // The items come in the order in which the elements were added, so the indexes below name the
    // four values.
    ASSERT_EQ(items.size(), 4);
    const platform::PageItem& vizinho = items.at(0);
    const platform::PageItem& largo = items.at(1);
    const platform::PageItem& livre = items.at(2);
    const platform::PageItem& borda = items.at(3);
    const double margem = r.marginsMm().left();
    // A smaller font has a smaller ascent, so equal tops would not put two sizes on one line. Top
    // plus ascent is the height at which the digits stand.
    auto baseline = [](const platform::PageItem& it) {
        return it.rect.top() + platform::TextMetrics::of(it.font).ascentMm();
    };

    EXPECT_EQ(vizinho.font, font);
    EXPECT_EQ(livre.font, font) << "with room beside it a value keeps its size and grows";
    // Wider than its 10 mm box at full size, so it did grow instead of merely fitting.
    EXPECT_GT(livre.textWidthMm, 10.0);

    EXPECT_EQ(largo.text, QStringLiteral("0000000001")) << "every character kept";
    EXPECT_LT(largo.font.pointSize, font.pointSize);
    EXPECT_TRUE(largo.font.bold);
    // 42 is the right edge of its box, 32 + 10, counted from the margin.
    EXPECT_NEAR(largo.rect.right(), margem + 42, 1e-6) << "still ends where its column ends";
    // The text is right-aligned, so its ink starts at the right edge less the width of the text.
    EXPECT_GT(largo.rect.right() - largo.textWidthMm, vizinho.rect.right())
        << "its ink starts after the neighbour's";
    EXPECT_NEAR(baseline(largo), baseline(vizinho), 1e-6) << "on the same baseline";

    EXPECT_EQ(borda.text, QString(9, QLatin1Char('0')) + QLatin1Char('1'));
    EXPECT_LT(borda.font.pointSize, font.pointSize);
    // Items are measured from the edge of the paper, so zero is the paper's left edge and not the
    // margin. The value may reach into the margin but not past it.
    EXPECT_GE(borda.rect.right() - borda.textWidthMm, 0.0) << "nothing off the paper";
}

// A value that fits its room only below the smallest readable size is set at that size over
// more lines under its first, where the band is free, and the band grows to hold them.
TEST(LayoutWithoutData, ValueBelowTheReadableSizeGoesOnOverMoreLines) {
    reporttest::ScopedFormat format;
    Report r;
    r.pageHeader()->setHeight(10);
    const platform::ReportFont font = platform::ReportFont::arial(9);
    r.pageHeader()->addSystemVariable(
        QStringLiteral("vizinho"), platform::ReportElement::Variable::PageNumber,
        QRectF(20, 0, 10, 0), font, Qt::AlignRight, QStringLiteral("0000"));
    // Sixty digits in the 12 mm beside it: at 1 pt they would fit, at 5 pt they do not.
    r.pageHeader()->addSystemVariable(
        QStringLiteral("largo"), platform::ReportElement::Variable::PageNumber,
        QRectF(32, 0, 12, 0), font, Qt::AlignRight, QString(60, QLatin1Char('0')));
    // Stands in the same band below the long value, so the extra lines have to find room around
    // it; the overlap check at the end covers it as well.
    r.pageHeader()->addLabel(QStringLiteral("embaixo"), QStringLiteral("abaixo"),
                             QRectF(0, 5, 0, 0), font);
    r.summary()->setHeight(5);
    r.summary()->addLabel(QStringLiteral("s"), QStringLiteral("resumo resumo resumo"),
                          QRectF(0, 0, 0, 0), font);
    const QList<ReportPage> pages = generateAll(r);
    ASSERT_EQ(pages.size(), 1);
    QString digits;
    QVector<platform::PageItem> texts;
    QList<qsizetype> pieces;
    double piecesBottom = 0.0;
    for (const platform::PageItem& it : pages.first().items) {
        // The pieces are recognised by their reduced size, since the other texts keep the 9 pt
        // font. Their positions among the page's texts are kept to check order and spacing.
        if (it.font.pointSize < font.pointSize) {
            pieces << texts.size();
            digits += it.text;
            piecesBottom = std::max(piecesBottom, it.rect.bottom());
            EXPECT_GE(it.font.pointSize, 5.0) << "never set smaller than 5 pt";
        }
        texts << it;
    }
    EXPECT_EQ(digits, QString(59, QLatin1Char('0')) + QLatin1Char('1')) << "every digit kept";
    ASSERT_GT(pieces.size(), 1);
    // Index 0 is the neighbour, added first, so the pieces must take indexes 1, 2, 3 and so on
    // with no other text in between.
    for (qsizetype k = 0; k < pieces.size(); ++k)
        EXPECT_EQ(pieces[k], 1 + k) << "a value's lines follow one another in the band's order";
    // Starts at the third piece: the first stays on the value's own line, and the second may begin
    // further down, where the band is free.
    for (qsizetype k = 2; k < pieces.size(); ++k)
        EXPECT_NEAR(texts[pieces[k]].rect.top(), texts[pieces[k - 1]].rect.bottom(), 1e-6)
            << "one under another";
    // The last text belongs to the summary, which follows the header. It would overlap the pieces
    // if the band had kept its 10 mm while they reached lower.
    EXPECT_GE(texts.last().rect.top(), piecesBottom - 1e-6) << "the header grew to hold them";
    // No two texts share ink.
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            // Uses the width of the text, not of its box, since a box may be wider than what is
            // printed in it. The hundredth of a millimetre taken off at top and bottom keeps lines
            // that just touch from counting as overlapping.
            const auto ink = [](const platform::PageItem& it) {
                return QRectF(it.textLeftMm(), it.rect.top() + 0.01, it.textWidthMm,
                              it.rect.height() - 0.02);
            };
            EXPECT_FALSE(ink(texts[i]).intersects(ink(texts[j])))
                << texts[i].text.toStdString() << " / " << texts[j].text.toStdString();
        }
}

// A control character has no glyph: laid out as itself it would print as a blank gap.
TEST(LayoutWithoutData, ControlCharactersPrintAsVisibleMarks) {
    reporttest::ScopedFormat format;
    Report r;
    r.pageHeader()->setHeight(10);
    r.pageHeader()->addLabel(QStringLiteral("t"),
                             QStringLiteral("A\u0001B\u001FC\tD\u007FE\u0085F"), QRectF(0, 0, 0, 0),
                             platform::ReportFont::arial(9));
    const QList<ReportPage> pages = generateAll(r);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(textsOf(pages.first()),
              QStringList{QStringLiteral("A\u2401B\u241FC D\u2421E\uFFFDF")});
}

// The two heights add up to 300 mm, which leaves no room between them. This is refused even though
// there are no rows to place.
TEST(LayoutWithoutData, HeaderAndFooterFillingThePageAreAnError) {
    reporttest::ScopedFormat format;
    Report r;
    r.pageHeader()->setHeight(150);
    r.pageFooter()->setHeight(150);
    EXPECT_THROW(generateAll(r), ReportError);
}

} // namespace
