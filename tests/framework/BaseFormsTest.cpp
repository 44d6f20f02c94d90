// Keyboard behaviour and life cycle of the base forms.
#include "tests/support/UiTestSupport.h"

#include "framework/C_Consult_Form5.h"
#include "framework/C_Form5.h"
#include "framework/NumEdit.h"
#include "framework/ToolBarStrip.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using frameworktest::ScopedUiState;
using frameworktest::showActive;
using platform::Application;

namespace {

/// Counts the Enter keys that reach it.
class CountingGrid : public QTableView {
public:
    using QTableView::QTableView;
    // Stays 0 if the form swallows Enter before the grid sees it.
    int enters = 0;

protected:
    // Counts first and then hands the key to QTableView, so the grid behaves as a plain one. Only
    // Key_Return counts; the Enter of the numeric pad is a different key code.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return)
            ++enters;
        QTableView::keyPressEvent(e);
    }
};

// A form with one control of each kind that Enter treats differently, which also records its
// life-cycle hooks in the order they run.
class FieldsForm : public TF_Single_Form5 {
public:
    using TF_Single_Form5::TF_Single_Form5;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QPlainTextEdit* notes = nullptr;
    CountingGrid* grid = nullptr;
    QStandardItemModel* model = nullptr;
    QStringList events;
    // Static because it is read after the form has been destroyed. It adds up over all forms of
    // the process, so a test sets it to 0 before counting.
    static inline int destroyHooks = 0;

    // Qt's tab order follows the order of creation, so Enter in first goes on to second; keep the
    // two next to each other. The base layout is built before the fields are added to
    // formLayout().
    void buildLayout() override {
        TF_Single_Form5::buildLayout();
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        notes = new QPlainTextEdit(this);
        grid = new CountingGrid(this);
        // Four columns make column 3 the last one, which the wrapping case of the grid test relies
        // on.
        model = new QStandardItemModel(3, 4, this);
        grid->setModel(model);
        // The casts give the braced list one element type; with four different pointer types the
        // loop would not compile.
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                           static_cast<QWidget*>(notes), static_cast<QWidget*>(grid)})
            formLayout()->addWidget(w);
    }
    // B_Sair tells whether the controls were there when the create hook ran, which is the order
    // forms may rely on.
    void FormCreate(QObject* Sender) override {
        TF_Single_Form5::FormCreate(Sender);
        events << (B_Sair ? QStringLiteral("create with layout") : QStringLiteral("create"));
    }
    void FormShow(QObject* Sender) override {
        TF_Single_Form5::FormShow(Sender);
        events << QStringLiteral("show");
    }
    void FormDestroy(QObject* Sender) override {
        TF_Single_Form5::FormDestroy(Sender);
        events << QStringLiteral("destroy");
        ++destroyHooks;
    }
    // Recorded before the base handler, which closes the form. The sender's name tells the button
    // from another source, and so the sender must not be null.
    void B_SairClick(QObject* Sender) override {
        events << QStringLiteral("sair:") + Sender->objectName();
        TF_Single_Form5::B_SairClick(Sender);
    }
};

// Builds and shows one form for a test. ui is declared first and thus destroyed last, so the form
// goes while the UI state is still set up.
struct FormUnderTest {
    ScopedUiState ui;
    std::unique_ptr<FieldsForm> form{Application::instance().createForm<FieldsForm>()};
    FormUnderTest() { showActive(form.get()); }
};

} // namespace

TEST(BaseFormsTest, TheStripCarriesTheExitButton) {
    FormUnderTest t;
    FieldsForm& f = *t.form;
    EXPECT_EQ(f.objectName(), QStringLiteral("F_Single_Form5"));
    EXPECT_EQ(f.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(f.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(f.ToolBar1->widgetForAction(f.ToolBar1->actions().constFirst()), f.B_Sair)
        << "at the left of the tool bar";
    EXPECT_TRUE(f.B_Sair->font().bold());
    EXPECT_EQ(f.B_Sair->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_EQ(f.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(f.Sair1->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(f.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    // The exact list also shows that each hook ran once, and create before show.
    EXPECT_EQ(f.events,
              (QStringList{QStringLiteral("create with layout"), QStringLiteral("show")}));
}

// The form takes the key and moves the focus; the unchanged text shows that the field was not
// altered on the way.
TEST(BaseFormsTest, EnterInASingleLineFieldMovesOnAndInsertsNothing) {
    FormUnderTest t;
    t.form->first->setFocus();
    t.form->first->setText(QStringLiteral("abc"));
    QTest::keyClick(t.form->first, Qt::Key_Return);
    EXPECT_TRUE(t.form->second->hasFocus());
    EXPECT_EQ(t.form->first->text(), QStringLiteral("abc"));
}

TEST(BaseFormsTest, OtherKeysPassUnchanged) {
    FormUnderTest t;
    t.form->first->setFocus();
    QTest::keyClicks(t.form->first, QStringLiteral("xy"));
    EXPECT_EQ(t.form->first->text(), QStringLiteral("xy"));
    EXPECT_TRUE(t.form->first->hasFocus());
}

// Here Enter belongs to the control: the focus stays and the text gets a line feed, so the form
// must tell multi-line boxes from single-line ones.
TEST(BaseFormsTest, EnterInAMultiLineBoxStartsANewLine) {
    FormUnderTest t;
    t.form->notes->setFocus();
    QTest::keyClicks(t.form->notes, QStringLiteral("a"));
    QTest::keyClick(t.form->notes, Qt::Key_Return);
    QTest::keyClicks(t.form->notes, QStringLiteral("b"));
    EXPECT_EQ(t.form->notes->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(t.form->notes->hasFocus());
}

namespace {

// The start column, and the column expected after one Enter.
struct GridCase {
    const char* name;
    int column;
    int expected;
};

// With the four columns 0 to 3, the step is +1 except in the last column, where 3 goes back to 0.
const GridCase kGrid[] = {
    {"FirstToSecond", 0, 1},
    {"MiddleMovesRight", 2, 3},
    {"LastWrapsToFirst", 3, 0},
};

class GridEnterTest : public ::testing::TestWithParam<GridCase> {};

} // namespace

TEST_P(GridEnterTest, EnterMovesTheGridColumnAndStillReachesTheGrid) {
    FormUnderTest t;
    CountingGrid* grid = t.form->grid;
    grid->setFocus();
    // The middle one of three rows, so a move up or down by mistake would show in the row check.
    grid->setCurrentIndex(t.form->model->index(1, GetParam().column));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), GetParam().expected);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // Exactly 1: the form moves the column and lets the key through, and it is not delivered
    // twice.
    EXPECT_EQ(grid->enters, 1) << "not consumed by the form";
    EXPECT_TRUE(grid->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Table, GridEnterTest, ::testing::ValuesIn(kGrid),
                         [](const auto& info) { return std::string(info.param.name); });

// The way is the Escape shortcut of Sair1, then B_Sair's click, then B_SairClick and the close. A
// form that overrides B_SairClick thus catches the key as well as the button.
TEST(BaseFormsTest, EscapeClosesThroughTheExitButtonsHandler) {
    FormUnderTest t;
    t.form->first->setFocus();
    QTest::keyClick(t.form->first, Qt::Key_Escape);
    EXPECT_FALSE(t.form->isVisible());
    EXPECT_TRUE(t.form->events.contains(QStringLiteral("sair:B_Sair")))
        << "Sair1Click clicks B_Sair, so its handler runs";
}

TEST(BaseFormsTest, EscapeInAModalFormEndsItsModalLoop) {
    ScopedUiState ui;
    std::unique_ptr<FieldsForm> form(Application::instance().createForm<FieldsForm>());
    // The hook runs once the dialog is up in exec() and plays the user. An ASSERT inside it leaves
    // the hook only, not the test.
    platform::Prompts::setModalHook([&](QDialog* d) {
        ASSERT_EQ(d, form.get());
        form->first->setFocus();
        QTest::keyClick(form->first, Qt::Key_Escape);
    });
    platform::Prompts::enqueue({true, {}}); // would accept if Escape had not closed it
    // Rejected can come only from Escape, as the queued answer would have given Accepted.
    EXPECT_EQ(platform::Prompts::exec(form.get()), QDialog::Rejected);
    EXPECT_TRUE(form->events.contains(QStringLiteral("sair:B_Sair")));
}

TEST(BaseFormsTest, ReleasedFormRunsItsDestroyHook) {
    ScopedUiState ui;
    // A QPointer turns null by itself when the form is deleted, which makes the deletion visible
    // without touching freed memory.
    QPointer<FieldsForm> form = Application::instance().createForm<FieldsForm>();
    FieldsForm::destroyHooks = 0;
    // release() only schedules the deletion, so a form may release itself from its own handler.
    // The pending deletes have to be flushed before the hook count changes.
    Application::instance().release(form);
    EXPECT_EQ(FieldsForm::destroyHooks, 0) << "not before the event has finished";
    ScopedUiState::flushDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(FieldsForm::destroyHooks, 1);
}

// ---- consultation form ----------------------------------------------------------------------

namespace {

// A consultation form whose code field checks itself on leaving, to show how that check and the
// search follow each other.
class SearchForm : public TF_Consult_Form5 {
public:
    using TF_Consult_Form5::TF_Consult_Form5;
    TNumEdit* dbeCodigo = nullptr;
    QLineEdit* other = nullptr;
    QStringList log;

    void buildLayout() override {
        TF_Consult_Form5::buildLayout();
        dbeCodigo = new TNumEdit(this);
        dbeCodigo->setObjectName(QStringLiteral("dbeCodigo"));
        dbeCodigo->setDecimals(0);
        other = new QLineEdit(this);
        formLayout()->addWidget(dbeCodigo);
        formLayout()->addWidget(other);
        // The value is logged before the check, so a refused 13 still leaves "exit 13". The abort
        // then ends the handler without a second message.
        dbeCodigo->OnExit = [this](QObject*) {
            log << QStringLiteral("exit %1").arg(dbeCodigo->Value());
            if (dbeCodigo->Value() == 13) {
                platform::Prompts::warning(QStringLiteral("Código não encontrado"));
                platform::abortSilently();
            }
        };
    }
    // Logged after the base handler, so the entry also says that the base handler returned
    // normally.
    void B_LocalizaClick(QObject* Sender) override {
        TF_Consult_Form5::B_LocalizaClick(Sender);
        log << QStringLiteral("search");
    }
};

} // namespace

TEST(ConsultFormTest, TheConsultationStrip) {
    ScopedUiState ui;
    std::unique_ptr<SearchForm> f(Application::instance().createForm<SearchForm>());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("F_Consult_Form5"));
    EXPECT_EQ(f->B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_EQ(f->B_Localiza->text(), QStringLiteral("&Localizar"));
    // The text is not lost: it is kept in the "hint" property, while the tooltip stays empty.
    EXPECT_TRUE(f->B_Localiza->toolTip().isEmpty()) << "its hint is not shown";
    EXPECT_EQ(f->B_Localiza->property("hint").toString(), QStringLiteral("Localiza um registro"));
    EXPECT_EQ(f->b_detalhe->text(), QStringLiteral("&Detalhes"));
    EXPECT_EQ(f->b_imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(f->b_grafico->text(), QStringLiteral("&Gráfico"));
    QStringList order;
    for (QAction* a : f->ToolBar1->actions()) {
        // Visibility is asked of the action, since the form is never shown here and its widgets
        // would all count as invisible.
        if (QWidget* w = f->ToolBar1->widgetForAction(a); w && a->isVisible())
            order << w->objectName();
    }
    // Only the first five are compared; what follows them is left open, apart from the hidden
    // button checked next.
    EXPECT_EQ(order.mid(0, 5),
              (QStringList{QStringLiteral("B_Sair"), QStringLiteral("ToolButton1"),
                           QStringLiteral("B_Localiza"), QStringLiteral("b_detalhe"),
                           QStringLiteral("b_imprime")}));
    EXPECT_FALSE(order.contains(QStringLiteral("b_grafico"))) << "hidden";
}

TEST(ConsultFormTest, SearchRunsAfterTheFieldsExitHandling) {
    ScopedUiState ui;
    std::unique_ptr<SearchForm> f(Application::instance().createForm<SearchForm>());
    showActive(f.get());
    f->dbeCodigo->setFocus();
    f->dbeCodigo->setValue(7);
    // click() does not move the focus as a mouse press may, so the "exit 7" entry comes from the
    // form's own handling of the search and not from Qt.
    f->B_Localiza->click();
    EXPECT_EQ(f->log, (QStringList{QStringLiteral("exit 7"), QStringLiteral("search")}));
    EXPECT_EQ(f->focusWidget(), nullptr) << "the form's active control becomes none";
}

TEST(ConsultFormTest, AnAbortInTheExitHandlingStopsTheSearch) {
    ScopedUiState ui;
    std::unique_ptr<SearchForm> f(Application::instance().createForm<SearchForm>());
    showActive(f.get());
    f->dbeCodigo->setFocus();
    f->dbeCodigo->setValue(13);
    f->B_Localiza->click();
    // No "search" entry follows: the refusal of 13 stops the click as a whole.
    EXPECT_EQ(f->log, QStringList{QStringLiteral("exit 13")});
    EXPECT_TRUE(f->dbeCodigo->hasFocus()) << "the field keeps the focus";
    ASSERT_EQ(platform::Prompts::log().size(), 1) << "only the field's own message";
    EXPECT_EQ(platform::Prompts::log().at(0).text, QStringLiteral("Código não encontrado"));

    // A good value afterwards must work again, so the abort leaves nothing blocked. mid(1) skips
    // the "exit 13" of the first attempt.
    f->dbeCodigo->setValue(8);
    f->B_Localiza->click();
    EXPECT_EQ(f->log.mid(1), (QStringList{QStringLiteral("exit 8"), QStringLiteral("search")}));
}

TEST(ConsultFormTest, SearchWithoutAFocusedFieldJustSearches) {
    ScopedUiState ui;
    std::unique_ptr<SearchForm> f(Application::instance().createForm<SearchForm>());
    // The form is not shown and no field has the focus, so there is no exit entry and the search
    // runs straight away.
    f->B_Localiza->click();
    EXPECT_EQ(f->log, QStringList{QStringLiteral("search")});
}

namespace {

// A theme that has a button's action only as symbolic bitmaps gives that button its glyph;
// without one, the style's standard pixmap stays.
TEST(ActionIconTest, SymbolicBitmapsOfAnInstalledThemeBeforeTheStylesPixmap) {
    ScopedUiState ui;
    QTemporaryDir dir;
    // Theme name and search paths are shared by the whole process; they are saved here and put
    // back at the end.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName(QStringLiteral("TemaTeste"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("TemaTeste/24x24/actions")));
    QImage glyph(24, 24, QImage::Format_ARGB32);
    // One flat colour over the whole picture, which a file icon drawn by the style will not match
    // pixel by pixel.
    glyph.fill(QColor(0x2e, 0x34, 0x36));
    ASSERT_TRUE(glyph.save(dir.filePath(
        QStringLiteral("TemaTeste/24x24/actions/document-print-symbolic.symbolic.png"))));
    QWidget owner;
    struct Case {
        const char* name;
        bool fromTheme;
    };
    // Only document-print has a bitmap in the folder made above; document-save has to fall back to
    // the style's pixmap.
    for (const Case& c : {Case{"document-print", true}, Case{"document-save", false}}) {
        SCOPED_TRACE(c.name);
        const QIcon icon = actionIcon(&owner, c.name, QStyle::SP_FileIcon);
        ASSERT_FALSE(icon.isNull());
        // Two images of different pixel formats never compare equal, so the pixmap is brought to
        // the format of glyph first.
        const QImage shown = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown == glyph, c.fromTheme);
    }
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}

} // namespace
