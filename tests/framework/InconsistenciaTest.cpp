// The accounting inconsistency listing on both backends.
#include "tests/support/PdfText.h"
#include "tests/support/UiTestSupport.h"

#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"

#include "data/DataModule_Library.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/report/Report.h"
#include "platform/report/ReportGenerator.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using frameworktest::ScopedUiState;
using platform::Application;
using Listing = TF_ProcessarContabilizacaoInconsistencia;

namespace {

// Each test gets its own connection and a fixed database date. Tests insert their rows and set the
// company first and create the form afterwards, because the form opens its query while it is being
// created.
class InconsistenciaTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_ui = std::make_unique<ScopedUiState>();
        m_data = std::make_unique<frameworktest::DataBaseOnTestConnection>(GetParam());
        // A QSqlDatabase copy refers to the same connection, so the clock set through it holds for
        // the connection the tests use.
        QSqlDatabase conn = m_data->connection();
        // The date fixed here is the one the tests expect in the period text, "15/12/2026 a
        // 15/12/2026".
        hostdb::setClock(conn, 0, QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    }
    // The database goes before the UI state, the reverse of SetUp. The tests own their forms as
    // locals, so these are already gone by now.
    void TearDown() override {
        m_data.reset();
        m_ui.reset();
    }

    void exec(const QString& sql) {
        QSqlQuery q(m_data->connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // The company is session state kept by the database package, not an argument of the form. Call
    // this before creating the form whose header is checked; 0 stands for all companies and gives
    // "<Todas>".
    void setCompany(double code) {
        platform::Query q{TDataModule_Library::DatabaseName()};
        q.setSql({QStringLiteral("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;")});
        q.setFloat(QStringLiteral("empresa"), code);
        q.execSql();
    }

    // The values are bound by position, so the addBindValue calls must keep the order of the
    // column list. The date comes as ISO text, such as "2026-12-13".
    void insertRow(int empresa, const QString& data, int chave, const QString& especie,
                   const QString& documento, const QString& descricao) {
        QSqlQuery q(m_data->connection());
        q.prepare(
            QStringLiteral("INSERT INTO velta_fis.INCONSISTENCIA_CONTABILIZACAO "
                           "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                           "VALUES (?, ?, ?, ?, ?, ?)"));
        q.addBindValue(empresa);
        // SQLite is given the ISO text as it is, while PostgreSQL gets a real QDate for its date
        // column.
        q.addBindValue(GetParam() == hostdb::Backend::SQLite
                           ? QVariant(data)
                           : QVariant(QDate::fromString(data, Qt::ISODate)));
        q.addBindValue(chave);
        q.addBindValue(especie);
        q.addBindValue(documento);
        q.addBindValue(descricao);
        ASSERT_TRUE(q.exec());
    }

    // The model reads rows in batches as the view asks for them. A test that counts rows or looks
    // at a late one calls this first; the loop ends when the model reports that nothing is left.
    static void fetchAll(Listing& f) {
        while (f.DS_Inconsistencia->canFetchMore({}))
            f.DS_Inconsistencia->fetchMore({});
    }

    std::unique_ptr<ScopedUiState> m_ui;
    std::unique_ptr<frameworktest::DataBaseOnTestConnection> m_data;
};

} // namespace

// The expected "TêXTIL" is deliberate: only the letters a to z are raised, and the accented ê
// keeps its case.
TEST_P(InconsistenciaTest, HeaderTextsComeFromTheSession) {
    exec(QStringLiteral("INSERT INTO velta_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) "
                        "VALUES (7, 'Velta Têxtil ltda')"));
    setCompany(7);
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    EXPECT_EQ(f->sEmpresaContabil, QStringLiteral("VELTA TêXTIL LTDA")) << "a-z only upper-cased";
    EXPECT_EQ(f->sPeriodoContabil, QStringLiteral("15/12/2026 a 15/12/2026"));

    // A second form is created after the change, because the first has already taken its texts
    // from the session.
    setCompany(0);
    std::unique_ptr<Listing> g(Application::instance().createForm<Listing>());
    EXPECT_EQ(g->sEmpresaContabil, QStringLiteral("<Todas>"));
}

// The rows go in as NF, NFS, CTE, the reverse of the order expected. Both rows of 13/12 must come
// before that of 14/12, and between those two the kind decides, CTE before NFS.
TEST_P(InconsistenciaTest, TheGridShowsTheColumnsInDateAndKindOrder) {
    // 600 characters are well past the 250 that the grid is expected to show.
    const QString longText = QString(600, QLatin1Char('x'));
    insertRow(2, QStringLiteral("2026-12-14"), 30, QStringLiteral("NF"), QStringLiteral("D3"),
              longText);
    insertRow(1, QStringLiteral("2026-12-13"), 20, QStringLiteral("NFS"), QStringLiteral("D2"),
              QStringLiteral("b"));
    insertRow(1, QStringLiteral("2026-12-13"), 10, QStringLiteral("CTE"), QStringLiteral("D1"),
              QStringLiteral("a"));
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    fetchAll(*f);
    QAbstractItemModel* m = f->cxGrid1->model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 6);
    QStringList captions;
    for (int c = 0; c < 6; ++c) {
        captions << m->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::Alignment(Qt::AlignCenter));
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Empresa"), QStringLiteral("Data"),
                                     QStringLiteral("Chave"), QStringLiteral("Espécie"),
                                     QStringLiteral("Documento"), QStringLiteral("Descrição")}));
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("CTE"));
    EXPECT_EQ(m->index(1, 3).data().toString(), QStringLiteral("NFS"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("13/12/2026"));
    EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("2"));
    // Row 2 is the NF row with the long text. Its cell stops at 250 characters, while the query
    // also carries DESCRICAO_ERRO as a field of its own, checked next.
    EXPECT_EQ(m->index(2, 5).data().toString().size(), 250) << "the grid shows DESCRICAO";
    EXPECT_EQ(f->Q_Inconsistencia->fieldByName(QStringLiteral("DESCRICAO_ERRO")).asString().size() >
                  0,
              true);
    // Only five widths are listed, as the sixth column, the description, stretches over the space
    // that remains.
    const int widths[] = {76, 74, 69, 126, 146};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(f->cxGrid1->columnWidth(c), widths[c]) << c;
    EXPECT_TRUE(f->cxGrid1->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(f->cxGrid1Footer->text(), QStringLiteral("Total:3"));
}

// 1001 rows are enough to need a thousands separator and more than the model reads at first.
TEST_P(InconsistenciaTest, TheFooterCountsWithThousandsSeparators) {
    QSqlDatabase db = m_data->connection();
    // One transaction around the inserts spares a commit for each of the 1001 rows.
    ASSERT_TRUE(db.transaction());
    for (int i = 0; i < 1001; ++i)
        insertRow(1, QStringLiteral("2026-12-01"), i, QStringLiteral("NF"), QString::number(i),
                  QStringLiteral("e"));
    ASSERT_TRUE(db.commit());
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    // Checked before fetchAll(), so the total cannot be a count of the rows loaded so far.
    EXPECT_EQ(f->cxGrid1Footer->text(), QStringLiteral("Total:1.001"));
    EXPECT_LT(f->DS_Inconsistencia->rowCount(), 1001) << "rows are read as the grid asks";
    fetchAll(*f);
    EXPECT_EQ(f->DS_Inconsistencia->rowCount(), 1001);
}

// No rows are inserted, so this also covers the empty listing: the query is open, printing stays
// enabled and the footer reads "Total:0".
TEST_P(InconsistenciaTest, TheWindow) {
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    EXPECT_EQ(f->objectName(), QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(f->size(), QSize(885, 560));
    EXPECT_EQ(f->B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(f->B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    EXPECT_TRUE(f->B_Imprime->isEnabled());
    EXPECT_EQ(f->B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(f->Q_Inconsistencia->sql(), Listing::sqlInconsistencia());
    EXPECT_TRUE(f->Q_Inconsistencia->active()) << "opened as the form is created";
    EXPECT_EQ(f->cxGrid1Footer->text(), QStringLiteral("Total:0"));
}

// The key is sent to the grid, which holds the focus, and has to get from there to the dialog to
// close it.
TEST_P(InconsistenciaTest, EscapeClosesTheListing) {
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    platform::Prompts::setModalHook([](QDialog* d) {
        // The cast is unchecked; it holds because the listing is the only dialog this test
        // executes.
        auto* l = static_cast<Listing*>(d);
        l->cxGrid1->setFocus();
        QTest::keyClick(l->cxGrid1, Qt::Key_Escape);
    });
    // The queued answer accepts while the test expects Rejected, so the result shows that it was
    // the key that closed the dialog.
    platform::Prompts::enqueue({true, {}});
    EXPECT_EQ(platform::Prompts::exec(f.get()), QDialog::Rejected);
}

namespace {

QString pdfText(const QString& path) {
    return testsupport::pdfText(path, false);
}

/// 600 characters in words, so that the printed text wraps between them; ends with "FIM".
QString longDescription() {
    QString s;
    // Each piece is 11 characters long, such as "palavra001 ". After 54 pieces the length is 594,
    // still under 596, so a 55th is added and the cut leaves "pa" of it.
    for (int i = 1; s.size() < 596; ++i)
        s += QStringLiteral("palavra%1 ").arg(i, 3, 10, QLatin1Char('0'));
    s.truncate(596);
    // 596 characters and the four of " FIM" make 600. The words are parted by single spaces, so
    // the printed lines joined with a space can be compared with the whole text.
    return s.trimmed() + QStringLiteral(" FIM");
}

/// The workstation clock pinned while a test prints.
struct PinnedClock {
    // The workstation is put on 16 December and the database on the 15th, so a printed date tells
    // which of the two clocks it came from.
    PinnedClock() {
        platform::setWorkstationClock([] { return QDateTime(QDate(2026, 12, 16), QTime(8, 0)); });
    }
    // Drops the pinned function at the end of the scope, even when an ASSERT leaves the test
    // early.
    ~PinnedClock() { platform::setWorkstationClock({}); }
};

} // namespace

// Goes the whole way from the button through the printer dialog to a PDF file and searches the
// text read back from it. Both rows and the period come from the database, the date of issue from
// the pinned workstation clock.
TEST_P(InconsistenciaTest, PrintingWritesTheWholeListing) {
    PinnedClock clock;
    setCompany(0);
    insertRow(1, QStringLiteral("2026-12-13"), 10, QStringLiteral("CTE"), QStringLiteral("D1"),
              longDescription());
    insertRow(2, QStringLiteral("2026-12-14"), 20, QStringLiteral("NF"), QStringLiteral("D2"),
              QStringLiteral("curta"));
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inconsistencias.pdf"));
    // Clears earlier entries, so that the first one logged below belongs to the click.
    platform::Prompts::clearLog();
    platform::Prompts::enqueue({true, path}); // the printer dialog: print to a file
    f->B_Imprime->click();
    ASSERT_FALSE(platform::Prompts::log().isEmpty());
    EXPECT_EQ(platform::Prompts::log().first().kind, platform::Prompts::Kind::Printer);
    const QString text = pdfText(path);
    // "FIM" ends the 600-character text, so finding it shows that the report prints the whole
    // description and not the 250 characters of the grid.
    for (const QString& expected :
         {QStringLiteral("Relação Inconsistências Contabilização"), QStringLiteral("Empresa:"),
          QStringLiteral("<Todas>"), QStringLiteral("15/12/2026 a 15/12/2026"),
          QStringLiteral("Espécie"), QStringLiteral("13/12/2026"), QStringLiteral("palavra001"),
          QStringLiteral("FIM"), QStringLiteral("curta"),
          QStringLiteral("Velta - Sistemas Corporativos - RB"), QStringLiteral("Emissão:"),
          QStringLiteral("16/12/2026"), QStringLiteral("Pag.:")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    EXPECT_FALSE(f->Q_Relatorio->active()) << "closed after printing";
}

// Lays out the page through the generator, without the button or the printer dialog. The positions
// and fonts can then be checked item by item, which the text of a PDF does not allow.
TEST_P(InconsistenciaTest, ThePrintedLayout) {
    PinnedClock clock;
    insertRow(1, QStringLiteral("2026-12-13"), 10, QStringLiteral("CTE"), QStringLiteral("D1"),
              longDescription());
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    // Replaces the text taken from the session, so that the label can be traced to this member.
    f->sEmpresaContabil = QStringLiteral("EMPRESA X");
    // The print button is not used here, so the test has to open the report's query itself before
    // it generates a page.
    f->Q_Relatorio->open();
    platform::ReportGenerator gen(*f->Relatorio);
    platform::ReportPage page;
    ASSERT_TRUE(gen.nextPage(page));
    // One record must not give a page with a number above 1, however long its description is.
    EXPECT_FALSE(gen.nextPage(page) && page.pageNumber > 1);
    EXPECT_NEAR(page.sizeMm.width(), 210.079, 1e-9);
    // Returns the first item with exactly this text, or null. The pointer refers into page.items,
    // so it is good only while that list is left unchanged.
    auto find = [&](const QString& t) -> const platform::PageItem* {
        for (const auto& it : page.items)
            if (it.text == t)
                return &it;
        return nullptr;
    };
    const platform::PageItem* empresa = find(QStringLiteral("EMPRESA X"));
    ASSERT_NE(empresa, nullptr) << "the before-print event fills pplbEmpresa";
    // Positions are in millimetres on the page. 6.35 is added both across and down to the label's
    // own offset, which gives 21.96 from the left and 26.988 from the top.
    EXPECT_NEAR(empresa->rect.left(), 6.35 + 15.610, 1e-6);
    EXPECT_NEAR(empresa->rect.top(), 6.35 + 20.638, 1e-6);
    EXPECT_TRUE(empresa->font.italic);
    const platform::PageItem* title =
        find(QStringLiteral("Relação Inconsistências Contabilização"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->alignment, Qt::Alignment(Qt::AlignRight));
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(title->font.pointSize, 14);
    // The whole 600-character text, over several lines of the description column, and the
    // rows of the band below it start under its last line.
    QStringList lines;
    double lastTop = 0;
    for (const auto& it : page.items) {
        // Picks the pieces of the description by place: text whose left edge is at 114.3 and whose
        // top is at 44.45 or lower. The small tolerance absorbs rounding in the sums.
        if (it.kind == platform::PageItem::Kind::Text &&
            std::abs(it.rect.left() - (6.35 + 107.950)) < 1e-6 &&
            it.rect.top() > 6.35 + 38.1 - 1e-6) {
            lines << it.text;
            lastTop = it.rect.top();
        }
    }
    EXPECT_GE(lines.size(), 4);
    // The pieces must give back the whole text in order, with nothing lost or repeated where a
    // line wraps.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), longDescription());
    // The last line has to start more than 9 mm below the first possible position, 44.45, so the
    // lines are really stacked and not drawn over each other.
    EXPECT_GT(lastTop, 6.35 + 38.1 + 3 * 3.0);
    const platform::PageItem* pageNo = nullptr;
    // The company code in the record is "1" as well, so the text alone does not identify the page
    // number. Right alignment and a place lower than 250 mm tell them apart.
    for (const auto& it : page.items)
        if (it.text == QLatin1String("1") && it.alignment == Qt::AlignRight && it.rect.top() > 250)
            pageNo = &it;
    ASSERT_NE(pageNo, nullptr);
    EXPECT_NEAR(pageNo->rect.right(), 6.35 + 194.998, 1e-6);
    EXPECT_NE(find(QStringLiteral("16/12/2026")), nullptr);
}

// The counter takes the place of a before-print handler. It stays at 0 and the query stays closed,
// so a refused dialog stops the work before the report starts.
TEST_P(InconsistenciaTest, CancelledPrinterDialogPrintsNothing) {
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    int beforePrint = 0;
    f->Relatorio->setBeforePrint([&] { ++beforePrint; });
    platform::Prompts::enqueue({false, {}});
    f->B_Imprime->click();
    EXPECT_EQ(beforePrint, 0);
    EXPECT_FALSE(f->Q_Relatorio->active());
}

TEST_P(InconsistenciaTest, TheFooterCellFollowsTheFirstColumn) {
    for (int i = 0; i < 3; ++i)
        insertRow(1, QStringLiteral("2026-12-01"), i, QStringLiteral("NF"), QString::number(i),
                  QStringLiteral("e"));
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    // The first five columns add up to 76 + 74 + 69 + 126 + 146 = 491, more than the 400 of the
    // window, so there is something to scroll later on.
    f->resize(400, 300);
    f->show();
    const int frame = f->cxGrid1->frameWidth();
    // The footer cell starts at the grid's frame, where column 0 starts, and is 76 wide like that
    // column.
    EXPECT_EQ(f->cxGrid1Footer->geometry(), QRect(frame, 0, 76, f->cxGrid1FooterRow->height()));
    f->cxGrid1->setColumnWidth(0, 120);
    EXPECT_EQ(f->cxGrid1Footer->width(), 120);
    QScrollBar* h = f->cxGrid1->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0) << "the columns are wider than the window";
    h->setValue(40);
    // Scrolling by 40 moves column 0 to the left by 40, and the footer cell has to go with it.
    EXPECT_EQ(f->cxGrid1Footer->x(), frame - 40);
    // Rows are one text line high, whatever the description holds.
    EXPECT_LT(f->cxGrid1->rowHeight(0), 2 * f->cxGrid1->fontMetrics().height());
    EXPECT_FALSE(f->cxGrid1->wordWrap());
}

// A colour set for a whole palette would also reach the disabled group and hide the disabled
// state, so the two groups are compared separately.
TEST_P(InconsistenciaTest, ADisabledButtonLooksDisabled) {
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    const QPalette pal = f->B_Imprime->palette();
    EXPECT_EQ(pal.color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_NE(pal.color(QPalette::Disabled, QPalette::ButtonText), QColor(0, 0, 128));
}

INSTANTIATE_TEST_SUITE_P(Backends, InconsistenciaTest, testsupport::allBackends(),
                         testsupport::backendName);
