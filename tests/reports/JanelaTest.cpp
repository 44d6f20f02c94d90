// The report window driven as a user drives it, on both backends: what it shows when it opens,
// the searches (F3 too) and what they list for users with and without every region, the exit
// lookups, the period checks and the report behind Visualiza.
#include "DadosDevolucao.h"

#include "data/DataModule_Library.h"
#include "data/QueryHelpers.h"
#include "framework/NumEdit.h"
#include "framework/U_Preview.h"
#include "module/Module.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportArchive.h"
#include "platform/report/ReportElement.h"
#include "platform/ui/Application.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/MessageBeep.h"
#include "platform/ui/Prompts.h"
#include "reports/DateMaskValidator.h"
#include "reports/RDevolucaoLayout.h"
#include "reports/RDevolucaoLote.h"
#include "reports/TcxDateEdit.h"
#include "reports/TcxRadioGroup.h"
#include "reports/U_RDevolucaoProdutoDestino.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/SelecaoQueryModel.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

using namespace Qt::StringLiterals;
using platform::Prompts;
using testsupport::Backend;
using testsupport::TestDatabase;
using F = RDevolucaoFiltro;

namespace {

// Works the report window through its own fields, buttons and keys. SetUp fills a test database,
// starts the module and sets the session user; a test then calls abre, which leaves the open
// window in the shared form pointer. Dialogs are modal, so a test installs a Prompts hook or
// script before the click that opens one, and pesquisa does this for a single search. TearDown
// takes things down in the reverse order: window, module, database. The plain tests after the
// suite need no fixture and cover the window per language, the date buttons, the clock comparison
// and the date mask.
class JanelaTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        dados::insere(host->db());
        Prompts::reset();
        veltamodule::StartUp();
        usar(u"VELTA"_s);
    }
    // GoogleTest runs TearDown even when SetUp skipped the test for want of a backend. The window
    // may then never have been created and the module never started, hence the two guards.
    void TearDown() override {
        if (form) {
            form->hide();
            platform::Application::instance().destroyForm(form);
        }
        if (veltamodule::Started())
            veltamodule::LibExit();
        // Some tests end with their modal hook still installed, and such a hook holds references
        // to locals that are gone by now, such as previas or paginas.
        Prompts::reset();
        // The database goes last, because the window and the module work over its connection until
        // they are shut down above.
        host.reset();
    }
    // The user is set on the host's connection before DBSync hands that connection's driver to the
    // module, so a window created afterwards runs as this user. Call it with no window open: a
    // test that changes user halfway destroys its window first and opens another.
    void usar(const QString& usuario) {
        QSqlDatabase db = host->db();
        hostdb::setSessionUser(db, usuario);
        QSqlQuery(db).exec(u"SELECT 1"_s);
        veltamodule::DBSync(db.driver());
        DataModule_Library->SetEmpresa(1);
    }
    // Overwrites form without looking at it. A test that opens a second window must first destroy
    // the one it has, or TearDown can no longer reach it.
    void abre() {
        form = platform::Application::instance().createForm<TF_RDevolucaoProdutoDestino>();
        form->show();
        QApplication::processEvents();
    }

    /// Runs a search through the window with `agir` working the dialog; returns the rows the
    /// dialog listed (first column as text).
    QStringList pesquisa(const std::function<void()>& dispara,
                         const std::function<void(TF_PesquisaGlobal5*)>& agir) {
        // Filled from inside the hook, while dispara is still running; it stays empty both when
        // the search lists nothing and when no search opens.
        QStringList linhas;
        // The hook borrows linhas and agir by reference, which holds only until this method
        // returns. A failed ASSERT in it leaves the lambda, not the test, so the test goes on with
        // an empty list.
        Prompts::setModalHook([&](QDialog* d) {
            auto* p = qobject_cast<TF_PesquisaGlobal5*>(d);
            ASSERT_NE(p, nullptr);
            // Tells a search that opened and listed nothing from one that never opened, which the
            // returned list cannot do.
            ++pesquisas;
            for (int r = 0; r < p->model()->rowCount(); ++r)
                linhas << p->model()->index(r, 0).data().toString();
            // Comes after the rows are read, since agir closes the dialog.
            agir(p);
        });
        dispara();
        // Takes the hook away before the locals it refers to go out of scope.
        Prompts::setModalHook({});
        return linhas;
    }
    // Picks a row by its place in the list, counted from 0, and confirms with the OK button. The
    // row is captured by value because the returned function runs after this call has ended.
    static std::function<void(TF_PesquisaGlobal5*)> escolhe(int linha) {
        return [linha](TF_PesquisaGlobal5* p) {
            p->DBGrid1->setCurrentIndex(p->model()->index(linha, 0));
            p->B_OK->click();
        };
    }
    static std::function<void(TF_PesquisaGlobal5*)> cancela() {
        return [](TF_PesquisaGlobal5* p) { p->reject(); };
    }

    std::unique_ptr<TestDatabase> host;
    // Created and destroyed through the Application, so this is a plain pointer. Set it to nullptr
    // after destroying a window inside a test, or TearDown destroys it a second time.
    TF_RDevolucaoProdutoDestino* form = nullptr;
    // Adds up over the whole test and is not reset between searches, so a test compares it with
    // the running total.
    int pesquisas = 0;
};

TEST_P(JanelaTest, AoAbrirEmpresaDaSessaoEDatasDoServidor) {
    abre();
    EXPECT_EQ(form->windowTitle(), u"Devoluções Produto Acabado por Destino"_s);
    EXPECT_EQ(form->dbeEmpresa->Value(), EmpresaAtual().toDouble());
    EXPECT_EQ(form->lblDescEmpresa->text(), u"Laticínios Alfa Ltda"_s);
    // The expected date comes from the same server call and not from the test machine's clock,
    // which may show another day.
    const QDate hoje = DataHoraServidor().date();
    EXPECT_EQ(form->cxDataInicial->Date(), hoje);
    EXPECT_EQ(form->cxDataFinal->Date(), hoje);
    EXPECT_EQ(form->rdgTipoRel->ItemIndex(), 0);
    EXPECT_EQ(form->rdgTipoQuebra->ItemIndex(), 0);
    EXPECT_EQ(form->lblDescAgente->text(), u"<Todos>"_s);
    EXPECT_EQ(form->lblDescRegiao->text(), u"<Todas>"_s);
    EXPECT_EQ(form->lbDescMotivo->text(), u"<Todas>"_s);
    EXPECT_FALSE(form->dbeMotivo->ShowSeparator());
    EXPECT_TRUE(form->dbeCliente->ShowSeparator());
    form->cxDataInicial->clear();
    // An emptied date still shows the mask: blanks for the digits and the two slashes, ten
    // characters in all. Comparing Text() with an empty string therefore does not detect a blank
    // date.
    EXPECT_EQ(form->cxDataInicial->Text(), u"  /  /    "_s);
}

TEST_P(JanelaTest, F3ComQualquerShiftAbreAPesquisaF2Nao) {
    abre();
    form->dbeAgente->setFocus();
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier)})
        pesquisa([&] { QTest::keyClick(form->dbeAgente, Qt::Key_F3, m); }, cancela());
    EXPECT_EQ(pesquisas, 3);
    // The search hook is in place here too: if F2 did open the dialog, it would be cancelled and
    // counted, and the total below would be 4 instead of 3.
    pesquisa([&] { QTest::keyClick(form->dbeAgente, Qt::Key_F2); }, cancela());
    EXPECT_EQ(pesquisas, 3);
}

TEST_P(JanelaTest, PesquisaDeAgenteSoDasRegioesDoUsuarioEDaRegiaoEscolhida) {
    abre();
    // VELTA has regions 1 and 5: agents 101 (region 1) and 102 (region 5), by name.
    EXPECT_EQ(pesquisa([&] { form->B_Agente->click(); }, cancela()),
              (QStringList{u"101"_s, u"102"_s}));
    // Region 5 narrows the two agents of the first search to 102, so row 0 in the next search is a
    // different agent than it was before.
    form->dbeRegiaoVenda->setValue(5);
    const QStringList l = pesquisa([&] { form->B_Agente->click(); }, escolhe(0));
    EXPECT_EQ(l, QStringList{u"102"_s});
    EXPECT_EQ(form->dbeAgente->text(), u"102"_s) << "put back as text";
    EXPECT_EQ(form->lblDescAgente->text(), u"Bruno Vendas"_s);
    // A cancelled search changes nothing.
    pesquisa([&] { form->B_Agente->click(); }, cancela());
    EXPECT_EQ(form->dbeAgente->text(), u"102"_s);
    // An emptied region field counts as region 0.
    form->dbeRegiaoVenda->setText(QString());
    EXPECT_EQ(pesquisa([&] { form->B_Agente->click(); }, cancela()).size(), 2);
}

// Goes through three users with different rights: VELTA lists three regions, VENDEDOR just region
// 1, SEMFICHA none. Each user needs a new window, because the session is changed while none is
// open.
TEST_P(JanelaTest, PesquisaDeRegiaoConformeVisualizarRegioes) {
    abre();
    EXPECT_EQ(pesquisa([&] { form->B_RegiaoVenda->click(); }, cancela()).size(), 3)
        << "VELTA may see every region";
    form->hide();
    platform::Application::instance().destroyForm(form);
    // Cleared at once, so that a failure before the next abre does not leave TearDown with a
    // destroyed window.
    form = nullptr;
    usar(u"VENDEDOR"_s);
    abre();
    EXPECT_EQ(pesquisa([&] { form->B_RegiaoVenda->click(); }, cancela()), QStringList{u"1"_s})
        << "visualizar_regioes 0: only the assigned region";
    form->hide();
    platform::Application::instance().destroyForm(form);
    form = nullptr;
    usar(u"SEMFICHA"_s);
    abre();
    EXPECT_TRUE(pesquisa([&] { form->B_RegiaoVenda->click(); }, cancela()).isEmpty())
        << "no employee row: only assigned regions, here none";
}

TEST_P(JanelaTest, LinhasTodasDeEmpresaEClienteVoltamZero) {
    abre();
    // The rows come back as 1, 2, 0, so row 2 is the one for all companies. The choice is made
    // inside the search, before the list is asserted; if the data set gains a company, both the
    // row number and the list must change.
    const QStringList empresas = pesquisa([&] { form->B_Empresa->click(); }, escolhe(2));
    ASSERT_EQ(empresas, (QStringList{u"1"_s, u"2"_s, u"0"_s}));
    EXPECT_EQ(form->dbeEmpresa->Value(), 0);
    EXPECT_EQ(form->lblDescEmpresa->text(), u"< Todas >"_s);
    const QStringList clientes = pesquisa([&] { form->B_Cliente->click(); }, escolhe(3));
    // Customers of regions 1 and 5 by company name, then the row for all.
    ASSERT_EQ(clientes, (QStringList{u"503"_s, u"501"_s, u"502"_s, u"0"_s}));
    EXPECT_EQ(form->dbeCliente->Value(), 0);
    EXPECT_EQ(form->lblDescCliente->text(), u"<Todos>"_s);
    // Row 1 of 503, 501, 502, 0 is customer 501, which also shows that a real code replaces the 0
    // chosen just before.
    pesquisa([&] { form->B_Cliente->click(); }, escolhe(1));
    EXPECT_EQ(form->lblDescCliente->text(), u"Mercado Um"_s) << "the trade name";
}

TEST_P(JanelaTest, CadaPesquisaRodaNosDoisBancos) {
    abre();
    struct Caso {
        QToolButton* botao;
        int linhas;
    };
    form->dbeLinhaProduto->setText(u"8"_s);
    const QList<Caso> casos{{form->B_TipoCliente, 2},
                            {form->B_Linha, 2},
                            {form->B_Produto, 1},
                            {form->b_motivo, 3},
                            {form->b_BO, 2}};
    for (const Caso& c : casos)
        EXPECT_EQ(pesquisa([&] { c.botao->click(); }, cancela()).size(), c.linhas)
            << c.botao->objectName().toStdString();
    // One dialog for each button, no more: a button that opened two or none would shift this total
    // even if its row count happened to fit.
    EXPECT_EQ(pesquisas, casos.size());
}

TEST_P(JanelaTest, MotivoInexistenteAvisaVoltaAZeroEFicaNoCampo) {
    abre();
    // Answers the warning without a user. It must be set before the focus moves, because the
    // message comes up while the field is being left.
    Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{}; });
    Prompts::clearLog();
    form->dbeMotivo->setFocus();
    form->dbeMotivo->setText(u"99"_s);
    // Moving the focus is what runs the exit lookup of dbeMotivo. The lookup rejects 99, sets the
    // code to 0, empties the label and takes the focus back, so dbeDestino does not keep it.
    form->dbeDestino->setFocus();
    ASSERT_FALSE(Prompts::log().isEmpty());
    EXPECT_EQ(Prompts::log().first().text,
              u"Motivo de Devolução Inválido ou não Cadastrado no Sistema!"_s);
    EXPECT_EQ(form->dbeMotivo->Value(), 0);
    EXPECT_EQ(form->lbDescMotivo->text(), QString());
    EXPECT_TRUE(form->dbeMotivo->hasFocus());
    // A non-validating code that does not exist: empty label, the code stays.
    form->dbeCliente->setFocus();
    form->dbeCliente->setText(u"777"_s);
    form->dbeProduto->setFocus();
    EXPECT_EQ(form->lblDescCliente->text(), QString());
    EXPECT_EQ(form->dbeCliente->Value(), 777);
}

TEST_P(JanelaTest, PeriodoEmBrancoOuInvertidoNaoGeraRelatorio) {
    abre();
    Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{}; });
    int previas = 0;
    // The cast gives a null pointer for other dialogs, so just previews add 1. The hook stays
    // installed for both clicks, and the count is checked once at the end.
    Prompts::setModalHook([&](QDialog* d) { previas += qobject_cast<TF_Preview*>(d) != nullptr; });
    form->cxDataFinal->clear();
    // The log is emptied before each click, so a size of 1 means that this click gave exactly one
    // message.
    Prompts::clearLog();
    form->B_Visualiza->click();
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().first().text, u"O Período precisa ser informado!"_s);
    // Both dates are now filled but reversed, 31/03 to 01/03, so the blank check passes and the
    // order check is the one that answers.
    form->cxDataInicial->setDate(QDate(2026, 3, 31));
    form->cxDataFinal->setDate(QDate(2026, 3, 1));
    Prompts::clearLog();
    form->B_Visualiza->click();
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().first().text,
              u"A Data Inicial deve ser menor ou igual a Data Final!"_s);
    EXPECT_EQ(previas, 0);
}

TEST_P(JanelaTest, VisualizaPreencheCabecalhoEAbrePrevia) {
    abre();
    auto& fs = platform::FormatSettings::instance();
    // The format settings are shared by the whole process, so the test puts the system's back at
    // its end.
    fs.setThousandSeparator(u'.');
    form->dbeEmpresa->setValue(0);
    // Setting a value moves no focus, so the exit handler is called by hand. It brings the
    // description in line with code 0, and the header then reads "0 - < Todas >".
    form->dbeEmpresa->OnExit(form->dbeEmpresa);
    form->cxDataInicial->setDate(QDate(2026, 3, 1));
    form->cxDataFinal->setDate(QDate(2026, 3, 31));
    int paginas = 0;
    Prompts::setModalHook([&](QDialog* d) {
        auto* p = qobject_cast<TF_Preview*>(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(F_Preview, p);
        QApplication::processEvents();
        // A flag, not a page count: 1 when the preview had run the report by the time events were
        // processed, otherwise 0.
        paginas = p->executed() ? 1 : 0;
        p->reject();
    });
    form->B_Visualiza->click();
    EXPECT_EQ(F_Preview, nullptr) << "released after the preview";
    EXPECT_EQ(paginas, 1);
    const auto& c = form->layoutAnalitico()->cabecalho();
    EXPECT_EQ(c[0]->text(), u"0 - < Todas >"_s);
    EXPECT_EQ(c[1]->text(), u"01/03/2026 a 31/03/2026"_s);
    EXPECT_EQ(c[3]->text(), u"0 - <Todos>"_s);
    EXPECT_EQ(c[9]->text(), u"0 - <Todas>"_s);
    EXPECT_EQ(form->layoutAnalitico()->nomeUsuario()->text(), u"VELTA"_s);

    // Sintético with the break Produto feeds the synthetic layout.
    form->rdgTipoRel->setItemIndex(1);
    form->rdgTipoQuebra->setItemIndex(3);
    // The hook from the first click is still installed and closes this second preview as well.
    form->B_Visualiza->click();
    // Index 3 is the last of the breaks D, C, M, P.
    EXPECT_EQ(form->pedido().quebra, u'P');
    EXPECT_EQ(form->layoutSintetico()->cabecalho()[1]->text(), u"01/03/2026 a 31/03/2026"_s);
    fs.resetToSystem();
}

/// Pages as a comparison sees them: every item as laid out, the moment of printing (which the
/// two runs take a few seconds apart) replaced by a mark.
QList<platform::ReportPage> paginasDoArquivo(const QString& raf) {
    // Matches a date followed by a time, with or without seconds. The period line "01/03/2026 a
    // 31/03/2026" has no time after its dates, so it is left alone and still compared.
    static const QRegularExpression momento(u"\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}(:\\d{2})?"_s);
    QList<platform::ReportPage> out;
    for (const QByteArray& packed : platform::ReportArchive::read(raf)) {
        platform::ReportPage page;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A page that fails to read is still added, so the page numbers stay in step.
        EXPECT_TRUE(platform::ReportPage::read(packed, page));
        for (platform::PageItem& it : page.items)
            it.text.replace(momento, u"<momento>"_s);
        out << page;
    }
    return out;
}

// The window and the batch export set a report up the same way: for every layout and break,
// and with codes whose descriptions the header shows, the preview's pages and the batch's
// pages are the same display lists, page for page.
TEST_P(JanelaTest, JanelaELoteDiagramamAsMesmasPaginas) {
    abre();
    auto& fs = platform::FormatSettings::instance();
    fs.setDecimalSeparator(u',');
    fs.setThousandSeparator(u'.');
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    form->cxDataInicial->setDate(QDate(2026, 3, 1));
    form->cxDataFinal->setDate(QDate(2026, 3, 31));
    struct Caso {
        int tipo;   // rdgTipoRel: 0 analytic, 1 synthetic
        int quebra; // rdgTipoQuebra: D, C, M, P
        double empresa;
        double cliente;
    };
    // Two layouts by four breaks give eight cases with all codes at 0; the two added below make
    // ten.
    QList<Caso> casos;
    for (int tipo : {0, 1})
        for (int quebra = 0; quebra < 4; ++quebra)
            casos << Caso{tipo, quebra, 0, 0};
    // Codes with descriptions in the header.
    casos << Caso{0, 0, 1, 501} << Caso{1, 2, 1, 501};
    for (const Caso& c : casos) {
        form->rdgTipoRel->setItemIndex(c.tipo);
        form->rdgTipoQuebra->setItemIndex(c.quebra);
        form->dbeEmpresa->setValue(c.empresa);
        form->dbeEmpresa->OnExit(form->dbeEmpresa);
        form->dbeCliente->setValue(c.cliente);
        form->dbeCliente->OnExit(form->dbeCliente);
        // Read after the fields are set, so the batch receives the layout and break that the
        // window itself worked out from its radio groups.
        const RDevolucaoPedido p = form->pedido();
        const std::string nome = (p.analitico ? "analítico" : "sintético") +
                                 std::string(", quebra ") + QString(p.quebra).toStdString() +
                                 ", cliente " + std::to_string(int(c.cliente));
        SCOPED_TRACE(nome);

        const QString daJanela = dir.filePath(u"janela.raf"_s);
        Prompts::setModalHook([&](QDialog* d) {
            auto* previa = qobject_cast<TF_Preview*>(d);
            ASSERT_NE(previa, nullptr);
            // Saved while the preview is still open: the window releases it once the dialog has
            // ended.
            previa->ppViewer1->saveArchive(daJanela);
            previa->reject();
        });
        form->B_Visualiza->click();
        Prompts::setModalHook({});

        const QString doLote = dir.filePath(u"lote.raf"_s);
        // The same request in the batch's own words: case {1, 2, 1, 501} becomes layout=S,
        // quebra=M, empresa=1, cliente=501. Codes pass through qint64 because QString::number
        // writes a large double with an exponent, 1234567 as 1.23457e+06.
        RDevolucaoLote lote(QStringList{
            u"layout="_s + (p.analitico ? u"A"_s : u"S"_s), u"quebra="_s + p.quebra,
            u"de=01/03/2026"_s, u"ate=31/03/2026"_s,
            u"empresa="_s + QString::number(qint64(c.empresa)),
            u"cliente="_s + QString::number(qint64(c.cliente)), u"archive="_s + doLote});
        lote.gera();

        const QList<platform::ReportPage> janela = paginasDoArquivo(daJanela);
        const QList<platform::ReportPage> doBatch = paginasDoArquivo(doLote);
        ASSERT_FALSE(janela.isEmpty());
        ASSERT_EQ(janela.size(), doBatch.size());
        for (qsizetype i = 0; i < janela.size(); ++i) {
            // Asserted before the loop, which uses one index for both lists.
            ASSERT_EQ(janela[i].items.size(), doBatch[i].items.size()) << "page " << i + 1;
            for (qsizetype j = 0; j < janela[i].items.size(); ++j)
                EXPECT_TRUE(janela[i].items[j] == doBatch[i].items[j])
                    << "page " << i + 1 << ", item " << j << ": \""
                    << janela[i].items[j].text.toStdString() << "\" / \""
                    << doBatch[i].items[j].text.toStdString() << "\"";
            EXPECT_TRUE(janela[i] == doBatch[i]) << "page " << i + 1;
        }
        // Equal pages alone would not show a description missing from both sides, so the text
        // itself is looked up on the first page.
        if (c.cliente != 0) {
            QStringList textos;
            for (const platform::PageItem& it : janela.first().items)
                textos << it.text;
            EXPECT_TRUE(textos.contains(u"501 - "_s + form->lblDescCliente->text()))
                << textos.join(u" | "_s).toStdString();
            EXPECT_FALSE(form->lblDescCliente->text().isEmpty());
        }
    }
    fs.resetToSystem();
}

TEST_P(JanelaTest, BordaSimplesECentradaNaTela) {
    abre();
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "no resizing, no maximising";
    // The system menu only: a window manager offers neither a maximise nor a minimise box.
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(form->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_GE(form->width(), 645);
    EXPECT_GE(form->height(), 424);
    const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the window frame's width: the frame is placed before the manager draws it.
    EXPECT_LE((form->geometry().center() - tela.center()).manhattanLength(), 6);
}

TEST_P(JanelaTest, EscNaoFechaAJanelaNemPerdeOsFiltros) {
    abre();
    form->dbeMotivo->setFocus();
    form->dbeMotivo->setText(u"3"_s);
    form->cxDataInicial->setDate(QDate(2026, 3, 1));
    // Escape from a date field, a radio button and a code field: the window has no Escape key.
    for (QWidget* w : {static_cast<QWidget*>(form->cxDataInicial),
                       static_cast<QWidget*>(form->rdgTipoRel->item(1)),
                       static_cast<QWidget*>(form->dbeMotivo)}) {
        w->setFocus();
        // The key goes to whatever widget really has the focus, which for a composite field may be
        // an inner editor and not w itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible()) << w->objectName().toStdString();
        EXPECT_EQ(form->result(), 0);
    }
    EXPECT_EQ(form->cxDataInicial->Date(), QDate(2026, 3, 1));
    EXPECT_EQ(form->dbeMotivo->text(), u"3"_s);
}

TEST_P(JanelaTest, TabEEnterPassamPorOpcaoEQuebraEmQualquerEstado) {
    abre();
    // Qt reports a focus widget just for the active window, and the loops below send their keys to
    // that widget.
    QApplication::setActiveWindow(form);
    // Each group is one stop, at its checked item, whatever the two groups hold: ...,
    // dbeDestino, rdgTipoRel, rdgTipoQuebra.
    for (const Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Return}) {
        for (int rel = 0; rel < form->rdgTipoRel->count(); ++rel) {
            for (int quebra = 0; quebra < form->rdgTipoQuebra->count(); ++quebra) {
                SCOPED_TRACE(testing::Message() << (tecla == Qt::Key_Tab ? "Tab" : "Enter")
                                                << " opcao " << rel << " quebra " << quebra);
                form->rdgTipoRel->setItemIndex(rel);
                form->rdgTipoQuebra->setItemIndex(quebra);
                form->dbeDestino->setFocus();
                QTest::keyClick(QApplication::focusWidget(), tecla);
                EXPECT_EQ(QApplication::focusWidget(), form->rdgTipoRel->item(rel));
                QTest::keyClick(QApplication::focusWidget(), tecla);
                EXPECT_EQ(QApplication::focusWidget(), form->rdgTipoQuebra->item(quebra));
                // Steps back with Shift+Tab in the Enter rounds too, and must land on the checked
                // item of the first group, not on its first or last button.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_EQ(QApplication::focusWidget(), form->rdgTipoRel->item(rel));
                EXPECT_EQ(form->rdgTipoRel->ItemIndex(), rel) << "moving on checks nothing";
                EXPECT_EQ(form->rdgTipoQuebra->ItemIndex(), quebra);
            }
        }
    }
}

TEST_P(JanelaTest, DataImpossivelERecusadaAoSerDigitada) {
    abre();
    QApplication::setActiveWindow(form);
    form->cxDataInicial->clear();
    form->cxDataInicial->setFocus();
    // Drops beeps counted earlier, so those found below come from the typing.
    platform::resetMessageBeepCount();
    // The keys 3, 1, 0 are accepted, since 31/0_ can still become a date. The following 2 would
    // make 31/02, which no year completes, and is refused.
    QTest::keyClicks(form->cxDataInicial->editor(), u"31022026"_s);
    EXPECT_FALSE(form->cxDataInicial->Date().isValid());
    EXPECT_NE(form->cxDataInicial->Text(), u"31/02/2026"_s) << "no impossible date in sight";
    EXPECT_GT(platform::messageBeepCount(), 0) << "the refused key beeps";
    form->cxDataInicial->clear();
    // Passes through 29/02/202_, which must not be refused on the way, as the last digit may still
    // make a leap year.
    QTest::keyClicks(form->cxDataInicial->editor(), u"29022024"_s);
    EXPECT_EQ(form->cxDataInicial->Date(), QDate(2024, 2, 29));
}

INSTANTIATE_TEST_SUITE_P(Backends, JanelaTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace

namespace {

// The window as each language shows it; with VELTA_SCREENSHOT_DIR set the pictures are kept
// (run under xvfb-run with QT_QPA_PLATFORM=xcb to see the real style).
TEST(JanelaImagemTest, CadaIdiomaDesenhaAJanelaInteira) {
    // Declared first so that it outlives the module, which is closed by hand at the end because
    // there is no fixture here.
    TestDatabase host(Backend::SQLite);
    dados::insere(host.db());
    veltamodule::StartUp();
    QSqlDatabase db = host.db();
    veltamodule::DBSync(db.driver());
    DataModule_Library->SetEmpresa(1);
    const QString pasta = qEnvironmentVariable("VELTA_SCREENSHOT_DIR");
    for (int idioma = 1; idioma <= 3; ++idioma) {
        // Set before the window is created, and a new window is built for each language.
        DataModule_Library->siLangDispatcher_Main->setActiveLanguage(idioma);
        auto* form = platform::Application::instance().createForm<TF_RDevolucaoProdutoDestino>();
        form->show();
        QApplication::processEvents();
        const QImage img = form->grab().toImage();
        EXPECT_GE(img.width(), 645);
        EXPECT_GE(img.height(), 424);
        EXPECT_TRUE(form->lbDestino->isVisible());
        EXPECT_TRUE(form->rdgTipoQuebra->item(3)->isVisible());
        if (!pasta.isEmpty())
            img.save(u"%1/janela-%2.png"_s.arg(pasta).arg(idioma));
        form->hide();
        platform::Application::instance().destroyForm(form);
    }
    veltamodule::LibExit();
}

} // namespace

namespace {

// Clear and Today are component-library words: the translation file beside the host program
// gives them, and without one the module's own words stand.
TEST(DataComBotoesTest, LimparEHojeVemDoArquivoDeTraducao) {
    const QString arquivo = QCoreApplication::applicationDirPath() + u"/traducaodevexpress.ini"_s;
    // A file left by an earlier run would spoil the first half, which needs it absent.
    QFile::remove(arquivo);
    {
        TDataModule_Library semArquivo;
        TcxDateEdit data(nullptr, true);
        EXPECT_EQ(data.botaoLimpar()->text(), u"Limpar"_s);
        EXPECT_EQ(data.botaoHoje()->text(), u"Hoje"_s);
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Both sections hold the same keys with different words, so the result tells which one was
    // read: the expected Borrar and Hoy stand under 3082, not 1033.
    f.write("[1033]\ncxSDatePopupClear=Clear\ncxSDatePopupToday=Today\n\n"
            "[3082]\ncxSDatePopupClear=Borrar\ncxSDatePopupToday=Hoy\n");
    // Closing writes out the buffered text before the second data module is built.
    f.close();
    {
        TDataModule_Library comArquivo;
        TcxDateEdit data(nullptr, true);
        EXPECT_EQ(data.botaoLimpar()->text(), u"Borrar"_s);
        EXPECT_EQ(data.botaoHoje()->text(), u"Hoy"_s);
    }
    QFile::remove(arquivo);
}

} // namespace

namespace {

struct Relogio {
    const char* nome;
    QDateTime servidor;
    QDateTime local;
    bool divergente;
};

// The limit is three hours in either direction: 10:00 against 13:00 passes, 13:00:01 warns, and so
// does a server at 23:00 against 19:59:59. Dates count as well as times: 23:30 against 01:00 the
// next day is an hour and a half.
TEST(RelogioTest, ComparaContagensDeDiasComoOsRelogiosMostram) {
    // A zone with daylight saving, needed for the last case. QDateTime::secsTo counts elapsed time
    // and would give 7260 seconds there, under the limit of 10800, so the comparison cannot be
    // built on it.
    const QTimeZone ny("America/New_York");
    const QTimeZone utc = QTimeZone::utc();
    const QDate dia(2026, 3, 10);
    const Relogio casos[] = {
        {"tres horas exatas passam", QDateTime(dia, QTime(10, 0), utc),
         QDateTime(dia, QTime(13, 0), utc), false},
        {"um segundo a mais avisa", QDateTime(dia, QTime(10, 0), utc),
         QDateTime(dia, QTime(13, 0, 1), utc), true},
        {"servidor adiantado", QDateTime(dia, QTime(23, 0), utc),
         QDateTime(dia, QTime(19, 59, 59), utc), true},
        {"virada do dia", QDateTime(dia, QTime(23, 30), utc),
         QDateTime(dia.addDays(1), QTime(1, 0), utc), false},
        // Clocks go forward at 02:00 that night: 2 h 1 min pass, but the clocks read 3 h 1 min
        // apart, and that is what the day counts compare.
        {"noite da mudanca de horario", QDateTime(QDate(2026, 3, 8), QTime(0, 30), ny),
         QDateTime(QDate(2026, 3, 8), QTime(3, 31), ny), true},
    };
    for (const Relogio& c : casos)
        EXPECT_EQ(RelogioServidorDivergente(c.servidor, c.local), c.divergente) << c.nome;
}

} // namespace

namespace {

// One row of the mask table: a text of ten characters with blanks for the digits not typed, and
// the state the validator must return for it.
struct DataParcial {
    const char* nome;
    const char* texto;
    QValidator::State estado;
};

// The field as the mask holds it, blanks where nothing is typed: a text is refused exactly
// when no date can be completed from it.
const DataParcial kDatasParciais[] = {
    {"vazia", "  /  /    ", QValidator::Acceptable},
    {"completa", "15/03/2026", QValidator::Acceptable},
    {"29 de fevereiro em ano bissexto", "29/02/2024", QValidator::Acceptable},
    {"29 de fevereiro sem ano ainda", "29/02/    ", QValidator::Acceptable},
    {"29 de fevereiro num ano que pode ser bissexto", "29/02/202 ", QValidator::Acceptable},
    {"dia 3 pela metade", "3 /  /    ", QValidator::Acceptable},
    {"31 com o mes pela metade", "31/0 /    ", QValidator::Acceptable},
    {"29 de fevereiro em ano comum", "29/02/2025", QValidator::Invalid},
    {"2100 nao e bissexto", "29/02/2100", QValidator::Invalid},
    {"31 de fevereiro", "31/02/    ", QValidator::Invalid},
    {"30 de fevereiro", "30/02/2024", QValidator::Invalid},
    {"31 de abril", "31/04/2026", QValidator::Invalid},
    {"dia zero", "00/  /    ", QValidator::Invalid},
    {"dia quarenta e tantos", "4 /  /    ", QValidator::Invalid},
    {"mes 13", "  /13/    ", QValidator::Invalid},
    {"mes zero", "  /00/    ", QValidator::Invalid},
    {"ano zero", "01/01/0000", QValidator::Invalid},
};

// A half-typed date is expected to be Acceptable, not Intermediate. "3 " may still become 30 or
// 31, while "4 " fits no day; "29/02/202 " may end in 0, 4 or 8; 2100 is divisible by 100 but not
// by 400, so it has no 29 February.
TEST(DataMascaraTest, RecusaSoOQueNenhumaDataCompleta) {
    const DateMaskValidator validador(u"dd/MM/yyyy"_s);
    for (const DataParcial& c : kDatasParciais) {
        // validate takes its text and position by non-const reference, so each row gets its own
        // copy and a position back at 0.
        QString texto = QString::fromUtf8(c.texto);
        int pos = 0;
        EXPECT_EQ(validador.validate(texto, pos), c.estado) << c.nome;
    }
}

} // namespace
