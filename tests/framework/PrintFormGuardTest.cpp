// The print form's contract for the view and print buttons: the descendant's handlers captured
// at creation, the focused field's leave handling first, one start at a time, the guard always
// cleared; and the form's texts in its three languages.
#include "tests/support/UiTestSupport.h"

#include "framework/C_Print_Form5.h"
#include "platform/ui/FieldEvents.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/SilentAbort.h"
#include "platform/ui/TranslationTable.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using frameworktest::ScopedUiState;
using frameworktest::showActive;
using platform::Application;

namespace {

/// A report form as the module writes them: one handler bound to both buttons.
class RelatorioTeste : public TF_Print_Form5 {
public:
    using TF_Print_Form5::TF_Print_Form5;
    // Null until buildLayout runs; afterwards a child of the form, which deletes it, as with
    // outro.
    QLineEdit* campo = nullptr;
    QLineEdit* outro = nullptr;
    // The form and the tests' own lambdas append here, so the order of the strings shows which
    // handling ran first.
    QStringList events;
    // Gets one entry for each run that got past the base handler, including a run whose acao then
    // throws.
    QList<QObject*> senders;
    // Optional body of the report action. It runs last, after the event and the sender are
    // recorded, and an empty function is skipped.
    std::function<void(QObject*)> acao;

    // The base layout is built first, so the title and the handlers set here come after the base's
    // and stand.
    void buildLayout() override {
        TF_Print_Form5::buildLayout();
        setObjectName(QStringLiteral("F_RelatorioTeste"));
        setWindowTitle(QStringLiteral("Relatório de teste"));
        campo = new QLineEdit(this);
        outro = new QLineEdit(this);
        formLayout()->addWidget(campo);
        formLayout()->addWidget(outro);
        // Both buttons lead to the same method; only the sender passed on tells it which one was
        // clicked.
        setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
        setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
    }
    // An exception out of the base call leaves events and senders untouched, so an empty senders
    // list means that no report action started.
    void B_VisualizaClick(QObject* Sender) override {
        TF_Print_Form5::B_VisualizaClick(Sender);
        events << QStringLiteral("relatorio");
        senders << Sender;
        if (acao)
            acao(Sender);
    }
};

struct Fixture {
    // Declared before form, so it is set up before the form exists and torn down after the form is
    // destroyed.
    ScopedUiState ui;
    std::unique_ptr<RelatorioTeste> form{Application::instance().createForm<RelatorioTeste>()};
    QStringList failures;
    Fixture() {
        // Errors that reach the application are kept as text instead of being shown, so a test can
        // compare the exact messages and their number.
        Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { failures << QString::fromUtf8(e.what()); });
        // The window is shown and made active before the focus is set; the exit tests depend on
        // campo being the field that a click leaves.
        showActive(form.get());
        form->campo->setFocus();
    }
};

} // namespace

TEST(PrintFormGuardTest, OneHandlerOnBothButtonsSeesTheButtonClicked) {
    Fixture f;
    f.form->B_Visualiza->click();
    f.form->B_Imprime->click();
    // Two entries in click order. The second also shows that the first click released the guard,
    // since a guard still held would have refused it.
    EXPECT_EQ(f.form->senders, (QList<QObject*>{f.form->B_Visualiza, f.form->B_Imprime}));
    EXPECT_FALSE(f.form->botaoClicado());
}

TEST(PrintFormGuardTest, ButtonsWithoutADescendantHandlerRunTheBaseOnes) {
    ScopedUiState ui;
    std::unique_ptr<TF_Print_Form5> form(Application::instance().createForm<TF_Print_Form5>());
    // No descendant has bound anything here, so a handler found on the button can only be the base
    // form's own.
    ASSERT_TRUE(form->onClick(form->B_Visualiza));
    form->B_Visualiza->click();
    form->B_Imprime->click();
    EXPECT_FALSE(form->botaoClicado());
}

TEST(PrintFormGuardTest, TheFocusedFieldsExitHandlingRunsFirst) {
    Fixture f;
    platform::FieldEvents::of(f.form->campo).OnExit = [&](QObject*) {
        f.form->events << QStringLiteral("saida");
    };
    // Calling click() from code moves no focus in Qt, so the exit handling observed here has to
    // come from the form's own click path.
    f.form->B_Visualiza->click();
    EXPECT_EQ(f.form->events, (QStringList{QStringLiteral("saida"), QStringLiteral("relatorio")}));
    EXPECT_EQ(f.form->focusWidget(), nullptr) << "the form's active control becomes none";
}

TEST(PrintFormGuardTest, AnAbortInTheExitHandlingEndsTheClickAndLeavesNoGuard) {
    Fixture f;
    int exits = 0;
    platform::FieldEvents::of(f.form->campo).OnExit = [&](QObject*) {
        // Only the first exit aborts. The counter lets the same handler pass on the second click,
        // which must then reach the report action.
        if (++exits == 1)
            platform::abortSilently();
    };
    f.form->B_Visualiza->click();
    EXPECT_TRUE(f.form->senders.isEmpty()) << "no report action started";
    EXPECT_FALSE(f.form->botaoClicado());
    EXPECT_TRUE(f.failures.isEmpty()) << "a silent abort shows nothing";
    EXPECT_EQ(f.form->focusWidget(), f.form->campo) << "the field keeps the focus";

    // The focus is still in campo, so this click leaves the field again: exits goes from 1 to 2,
    // nothing is thrown, and the action runs with B_Imprime as its sender.
    f.form->B_Imprime->click();
    EXPECT_EQ(f.form->senders, QList<QObject*>{f.form->B_Imprime}) << "the next click runs";
}

TEST(PrintFormGuardTest, AnErrorInTheExitHandlingReachesTheErrorWindowAndNoReportRuns) {
    Fixture f;
    // Unlike the silent abort above, an ordinary exception must arrive at the exception handler
    // exactly once, with its text unchanged, while still stopping the report.
    platform::FieldEvents::of(f.form->campo).OnExit = [](QObject*) {
        throw std::runtime_error("lookup failed");
    };
    f.form->B_Visualiza->click();
    EXPECT_TRUE(f.form->senders.isEmpty());
    EXPECT_EQ(f.failures, QStringList{QStringLiteral("lookup failed")});
    EXPECT_FALSE(f.form->botaoClicado());
}

TEST(PrintFormGuardTest, ASecondStartWhileOneRunsIsRefusedSilently) {
    Fixture f;
    // Runs inside the first click, so the guard is held from its first line to its last and both
    // further clicks are nested in it.
    f.form->acao = [&](QObject*) {
        EXPECT_TRUE(f.form->botaoClicado());
        // A click that arrives through the message loop while the handler waits (a modal
        // preview), and one made directly.
        QEventLoop loop;
        // Both calls are queued with no delay, the click ahead of the quit, so the click is
        // delivered while loop.exec() still holds the outer handler. With the quit first, the loop
        // could end before the click was tried.
        QTimer::singleShot(0, f.form.get(), [&] { f.form->B_Imprime->click(); });
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        f.form->B_Visualiza->click();
        f.form->events << QStringLiteral("fim");
    };
    f.form->B_Visualiza->click();
    // A nested click that got through would add another "relatorio" before "fim"; one of each
    // means both were refused.
    EXPECT_EQ(f.form->events, (QStringList{QStringLiteral("relatorio"), QStringLiteral("fim")}));
    EXPECT_TRUE(f.failures.isEmpty());
    EXPECT_FALSE(f.form->botaoClicado());
}

// Three runs on one form: an error, a silent abort and a normal end. Each later click can only run
// if the one before it released the guard.
TEST(PrintFormGuardTest, TheGuardIsClearedWhenTheHandlerFails) {
    Fixture f;
    f.form->acao = [](QObject*) { throw std::runtime_error("ORA-00942"); };
    f.form->B_Visualiza->click();
    EXPECT_EQ(f.failures, QStringList{QStringLiteral("ORA-00942")});
    EXPECT_FALSE(f.form->botaoClicado());

    f.form->acao = [](QObject*) { platform::abortSilently(); };
    f.form->B_Imprime->click();
    // The single entry is the error from the first click; the abort added none.
    EXPECT_EQ(f.failures.size(), 1) << "a silent abort shows nothing";
    EXPECT_FALSE(f.form->botaoClicado());

    f.form->acao = nullptr;
    f.form->B_Visualiza->click();
    // All three runs count, because the sender is recorded before acao has a chance to throw.
    EXPECT_EQ(f.form->senders.size(), 3);
}

TEST(PrintFormGuardTest, EnterMovesToTheNextFieldAndIsNotTyped) {
    Fixture f;
    QTest::keyClick(f.form->campo, Qt::Key_Return);
    // outro is created right after campo, and Qt's default tab order follows creation, which makes
    // it the next field.
    EXPECT_EQ(f.form->focusWidget(), f.form->outro);
    EXPECT_TRUE(f.form->campo->text().isEmpty());
}

TEST(PrintFormGuardTest, ExitClosesTheForm) {
    Fixture f;
    ASSERT_TRUE(f.form->isVisible());
    f.form->B_Sair->click();
    EXPECT_FALSE(f.form->isVisible());
}

TEST(PrintFormLayoutTest, ToolBarButtonsInOrderExportAndSendHidden) {
    ScopedUiState ui;
    std::unique_ptr<TF_Print_Form5> form(Application::instance().createForm<TF_Print_Form5>());
    QStringList visible;
    QStringList hidden;
    // Walks the actions in tool bar order. The action's flag is read rather than the button's,
    // because a widget in a window that is not on screen reports itself as invisible.
    for (QAction* a : form->ToolBar1->actions()) {
        QWidget* w = form->ToolBar1->widgetForAction(a);
        (a->isVisible() ? visible : hidden) << w->objectName();
    }
    EXPECT_EQ(visible, (QStringList{QStringLiteral("B_Visualiza"), QStringLiteral("B_Imprime"),
                                    QStringLiteral("B_Sair"), QStringLiteral("ToolButton1")}));
    EXPECT_EQ(hidden, (QStringList{QStringLiteral("B_Exportar"), QStringLiteral("B_Envia")}));
    // With no dispatcher attached the form shows its Portuguese texts; this title is also the one
    // in the language 1 row of kCaptions.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(form->B_Visualiza->toolTip(), QStringLiteral("Exibir o relatório em vídeo"));
}

namespace {

// One row of expected texts for a language. The strings are UTF-8, and an ampersand marks the
// shortcut letter of a button.
struct CaptionCase {
    int language;
    const char* caption;
    const char* view;
    const char* print;
    const char* exit;
    const char* exitHint;
};

// Languages are 1 Portuguese, 2 Spanish and 3 English. The print caption is the same in the first
// two, so the other columns have to tell them apart.
const CaptionCase kCaptions[] = {
    {1, "Relatorio", "&Visualiza", "&Imprime", "&Sair", "Fechar a janela"},
    {2, "Reporte", "&Ver", "&Imprime", "&Salir", "Cierre la ventana"},
    {3, "Report", "&View", "&Print", "E&xit", "Close the window"},
};

class PrintFormLanguageTest : public ::testing::TestWithParam<CaptionCase> {};

} // namespace

TEST_P(PrintFormLanguageTest, CaptionsAndHintsFollowTheDispatcher) {
    ScopedUiState ui;
    const CaptionCase& c = GetParam();
    // Declared before the form so that it outlives it, as the form is given a pointer to it.
    platform::LanguageDispatcher dispatcher;
    std::unique_ptr<TF_Print_Form5> form(Application::instance().createForm<TF_Print_Form5>());
    form->siLang_F_Print_Form5->setDispatcher(&dispatcher);
    // The language changes after the form is built and attached, so the texts checked below must
    // come from updating an existing form.
    dispatcher.setActiveLanguage(c.language);
    EXPECT_EQ(form->idioma(), c.language);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(form->B_Visualiza->text(), QString::fromUtf8(c.view));
    EXPECT_EQ(form->B_Imprime->text(), QString::fromUtf8(c.print));
    EXPECT_EQ(form->B_Sair->text(), QString::fromUtf8(c.exit));
    EXPECT_EQ(form->B_Sair->toolTip(), QString::fromUtf8(c.exitHint));
    // The hint is kept in two places, the tool tip and the dynamic property "hint", and both must
    // follow the language.
    EXPECT_EQ(form->B_Sair->property("hint").toString(), QString::fromUtf8(c.exitHint));
}

INSTANTIATE_TEST_SUITE_P(Table, PrintFormLanguageTest, ::testing::ValuesIn(kCaptions),
                         [](const auto& info) {
                             return "Language" + std::to_string(info.param.language);
                         });

// The descendant sets its title in buildLayout. A switch to language 3 must leave that title alone
// and still translate the inherited buttons.
TEST(PrintFormLanguageTest, ADescendantKeepsItsOwnCaption) {
    ScopedUiState ui;
    platform::LanguageDispatcher dispatcher;
    std::unique_ptr<RelatorioTeste> form(Application::instance().createForm<RelatorioTeste>());
    form->siLang_F_Print_Form5->setDispatcher(&dispatcher);
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Relatório de teste"));
    EXPECT_EQ(form->B_Visualiza->text(), QStringLiteral("&View"));
}

namespace {

using Kind = platform::Prompts::Kind;

// Expected title and Yes caption for one kind of box in one language; the No and OK captions do
// not vary and are checked as constants.
struct BoxCase {
    const char* name;
    Kind kind;
    int language;
    const char* title;
    const char* yes;
};

// The language 1 rows expect English words, just as language 3 does; only language 2 has its own
// titles and Yes caption.
const BoxCase kBoxes[] = {
    {"WarningPortuguese", Kind::Warning, 1, "Warning", "&Yes"},
    {"WarningSpanish", Kind::Warning, 2, "Advertencia", "&Sí"},
    {"ErrorEnglish", Kind::Error, 3, "Error", "&Yes"},
    {"InformationPortuguese", Kind::Information, 1, "Information", "&Yes"},
    {"InformationSpanish", Kind::Information, 2, "Información", "&Sí"},
    {"ConfirmEnglish", Kind::Confirmation, 3, "Confirm", "&Yes"},
    {"ConfirmSpanish", Kind::Confirmation, 2, "Confirmar", "&Sí"},
};

class PrintFormBoxTextsTest : public ::testing::TestWithParam<BoxCase> {};

} // namespace

TEST_P(PrintFormBoxTextsTest, TitlesAndButtonsOfTheForm) {
    const BoxCase& c = GetParam();
    // Called on the class, so the texts are tested without creating a form or any UI state.
    const auto t = TF_Print_Form5::textosCaixa(c.kind, c.language);
    EXPECT_EQ(t.title, QString::fromUtf8(c.title));
    EXPECT_EQ(t.yes, QString::fromUtf8(c.yes));
    EXPECT_EQ(t.no, QStringLiteral("&No"));
    EXPECT_EQ(t.ok, QStringLiteral("OK"));
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PrintFormBoxTextsTest, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });
