// The application object, the handler boundary, cursor guards, language tables and the
// deferred unit start and stop.
#include "tests/support/UiTestSupport.h"

#include "platform/db/DbError.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/FieldEvents.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/SilentAbort.h"
#include "platform/ui/TranslationTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;

namespace {

// Drives the process-wide Application object and the helpers around it. A failure thrown inside
// runHandler or connectHandler ends in the installed exception handler or, without one, in an
// error box that the tests read back from the prompts log. The form tests write each lifecycle
// step into the shared g_steps list and compare the whole order, so they clear it first. Since the
// Application instance outlives each test, the tests that install a handler or read the log open a
// ScopedUiState before anything else. The last tests cover the cursor stack, the beep counter, the
// language tables and the field exit events.
struct Received {
    QObject* sender = nullptr;
    QString message;
    int calls = 0;
};

// The handler holds r by reference, so r must live for as long as a failure can still be
// delivered. The text is copied out because the exception is only valid during the call.
void installRecorder(Received& r) {
    Application::instance().setExceptionHandler([&r](QObject* s, const std::exception& e) {
        r.sender = s;
        r.message = QString::fromUtf8(e.what());
        ++r.calls;
    });
}

} // namespace

TEST(ApplicationTest, SilentAbortNeverReachesTheHandler) {
    ScopedUiState ui;
    Received r;
    installRecorder(r);
    // The abort ends inside runHandler: it counts neither as a failure for the handler nor as a
    // message for the user.
    platform::runHandler(nullptr, [] { platform::abortSilently(); });
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(Prompts::log().isEmpty());
}

TEST(ApplicationTest, OtherFailuresReachTheHandlerWithTheirSender) {
    ScopedUiState ui;
    Received r;
    installRecorder(r);
    QObject sender;
    platform::runHandler(&sender, [] { throw platform::DbError(QStringLiteral("ORA-00001: x")); });
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.sender, &sender);
    EXPECT_EQ(r.message, QStringLiteral("ORA-00001: x"));
}

TEST(ApplicationTest, NonStandardExceptionsReachTheHandlerToo) {
    ScopedUiState ui;
    Received r;
    installRecorder(r);
    // An int does not derive from std::exception, yet the handler takes one, so the boundary has
    // to supply an exception object itself. Only the call is checked, not the text it carries.
    platform::runHandler(nullptr, [] { throw 42; });
    EXPECT_EQ(r.calls, 1);
}

TEST(ApplicationTest, WithoutHandlerAPlainErrorBoxShowsTheMessage) {
    ScopedUiState ui;
    platform::runHandler(nullptr, [] { throw std::runtime_error("Falhou"); });
    // An assertion rather than an expectation, because at(0) below needs an entry to read.
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Error);
    EXPECT_EQ(Prompts::log().at(0).title, QStringLiteral("Erro"));
    EXPECT_EQ(Prompts::log().at(0).text, QStringLiteral("Falhou"));
}

TEST(ApplicationTest, AHandlerThatThrowsShowsTheOriginalErrorAndItsOwnNothingEscapes) {
    ScopedUiState ui;
    Application::instance().setExceptionHandler([](QObject*, const std::exception&) {
        throw platform::DbError(QStringLiteral("lookup failed"));
    });
    // Two failures end in one box: the original text comes first, then a blank line and the
    // handler's own message. Here "first" is followed by the sentence that ends in "lookup
    // failed".
    platform::runHandler(nullptr, [] { throw std::runtime_error("first"); });
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).text,
              QStringLiteral("first\n\nNão foi possível obter a mensagem deste erro: "
                             "lookup failed"));
}

TEST(ApplicationTest, AHandlerThatAbortsSilentlyShowsNothing) {
    ScopedUiState ui;
    Application::instance().setExceptionHandler(
        [](QObject*, const std::exception&) { platform::abortSilently(); });
    // An abort thrown by the handler differs from any other exception it throws: there is no
    // fallback box, not even for the original "first".
    platform::runHandler(nullptr, [] { throw std::runtime_error("first"); });
    EXPECT_TRUE(Prompts::log().isEmpty());
}

TEST(ApplicationTest, ConnectHandlerRoutesAFailureInASlotAndTheConnectionStaysUsable) {
    ScopedUiState ui;
    Received r;
    installRecorder(r);
    QPushButton button;
    int runs = 0;
    // The slot throws on every click, and the exception must not travel back through Qt's signal
    // emission. Two clicks that give two runs and two handler calls show that the first failure
    // did not cut the connection.
    platform::connectHandler(&button, &QPushButton::clicked, &button, [&](bool) {
        ++runs;
        throw std::runtime_error("slot failed");
    });
    button.click();
    button.click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(r.calls, 2);
    EXPECT_EQ(r.sender, &button);
}

TEST(ApplicationTest, ConnectHandlerAcceptsAFunctorWithoutTheSignalArguments) {
    ScopedUiState ui;
    QPushButton button;
    int runs = 0;
    // The clicked signal carries a bool that this functor does not take, so connectHandler has to
    // drop the argument.
    platform::connectHandler(&button, &QPushButton::clicked, &button, [&] { ++runs; });
    button.click();
    EXPECT_EQ(runs, 1);
}

namespace {

// Shared by all probes and kept between tests, so a test has to clear it before it compares an
// order.
QStringList g_steps;

// A minimal form that logs its lifecycle. The label stays null until buildLayout has run, which
// lets FormCreate detect a wrong order.
class ProbeBase : public QWidget {
public:
    explicit ProbeBase(int tag = 0) : m_tag(tag) { g_steps << QStringLiteral("construct"); }
    // Has to be called from outside the constructor: a virtual call made there would reach only
    // this version and skip the derived layout.
    virtual void buildLayout() {
        label = new QLabel(this);
        g_steps << QStringLiteral("layout");
    }
    virtual void FormCreate(QObject* sender) {
        // A foreign sender or a missing layout is logged as "bad", which makes the comparison of
        // the steps fail.
        g_steps << (sender == this && label ? QStringLiteral("create base")
                                            : QStringLiteral("bad"));
    }
    virtual void FormDestroy(QObject*) { g_steps << QStringLiteral("destroy"); }
    void runFormDestroy() { FormDestroy(this); }
    QLabel* label = nullptr;
    int m_tag;
};

class ProbeDerived : public ProbeBase {
public:
    using ProbeBase::ProbeBase;
    void buildLayout() override {
        // The base goes first, so that its widgets exist before the derived ones are added;
        // FormCreate below follows the same order.
        ProbeBase::buildLayout();
        extra = new QLabel(this);
        g_steps << QStringLiteral("layout derived");
    }
    void FormCreate(QObject* sender) override {
        ProbeBase::FormCreate(sender);
        g_steps << (extra ? QStringLiteral("create derived") : QStringLiteral("bad"));
    }
    QLabel* extra = nullptr;
};

class FailingProbe : public ProbeBase {
public:
    // Static because the object is already gone when the test looks. It keeps its value, so the
    // test resets it before creating the form.
    static inline bool destroyed = false;
    ~FailingProbe() override { destroyed = true; }
    void FormCreate(QObject*) override { throw std::runtime_error("create failed"); }
};

} // namespace

TEST(ApplicationTest, CreateFormBuildsTheLayoutThenRunsTheCreateChainBaseFirst) {
    ScopedUiState ui;
    g_steps.clear();
    // The argument 7 is passed on to the constructor and shows up in m_tag. The pointer is
    // declared after ui, so the form is deleted before ui ends.
    std::unique_ptr<ProbeDerived> form(Application::instance().createForm<ProbeDerived>(7));
    EXPECT_EQ(form->m_tag, 7);
    EXPECT_EQ(g_steps, (QStringList{QStringLiteral("construct"), QStringLiteral("layout"),
                                    QStringLiteral("layout derived"), QStringLiteral("create base"),
                                    QStringLiteral("create derived")}));
}

TEST(ApplicationTest, CreateFormParentsTheFormToTheApplicationWindow) {
    ScopedUiState ui;
    Application::instance().ensureMainWindow();
    QWidget* main = Application::instance().mainWindow();
    ASSERT_NE(main, nullptr);
    Application::instance().ensureMainWindow();
    EXPECT_EQ(Application::instance().mainWindow(), main) << "created once";
    // The form has both a parent and a unique_ptr. That works because a QObject deleted first
    // removes itself from its parent's children.
    std::unique_ptr<ProbeDerived> form(Application::instance().createForm<ProbeDerived>());
    EXPECT_EQ(form->parentWidget(), main);
    EXPECT_TRUE(form->isWindow()) << "a window of its own, owned by the application window";
}

TEST(ApplicationTest, AFailedCreationDestroysTheHalfMadeFormAndPropagates) {
    ScopedUiState ui;
    FailingProbe::destroyed = false;
    // FormCreate throws after the object has been constructed, so the caller never gets a pointer
    // and createForm has to delete the form itself.
    EXPECT_THROW(Application::instance().createForm<FailingProbe>(), std::runtime_error);
    EXPECT_TRUE(FailingProbe::destroyed);
}

TEST(ApplicationTest, ReleaseDestroysOnlyOnceTheCurrentEventHasFinished) {
    ScopedUiState ui;
    QPointer<QWidget> form = new QWidget;
    Application::instance().release(form);
    EXPECT_FALSE(form.isNull()) << "still alive inside the current event";
    // No event loop runs in the test, so the pending deletion happens only when it is flushed
    // here.
    ScopedUiState::flushDeferredDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(ApplicationTest, DestroyFormRunsTheDestroyChainFirst) {
    ScopedUiState ui;
    g_steps.clear();
    auto* form = Application::instance().createForm<ProbeDerived>();
    // Drops the five steps logged by the creation, so that only what destroyForm causes is left to
    // compare.
    g_steps.clear();
    Application::instance().destroyForm(form);
    EXPECT_EQ(g_steps, QStringList{QStringLiteral("destroy")});
}

TEST(ApplicationTest, ShutdownDestroysTheAdoptedObjectsStillAlive) {
    ScopedUiState ui;
    Application& app = Application::instance();
    // A QPointer turns null when its object is deleted, which is how the test sees the effect of
    // shutdown.
    QPointer<QObject> a = new QObject;
    QPointer<QObject> b = new QObject;
    app.adopt(a);
    app.adopt(b);
    delete b.data(); // released explicitly, as LibExit does
    app.shutdown();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(app.mainWindow(), nullptr);
}

// The unit functions hold log by reference, so they must have run their last time before the test
// returns. Stopping in reverse lets a unit still rely on those started before it: B finishes
// before A.
TEST(ApplicationTest, UnitsStartInOrderAndStopInReverseOnce) {
    Application& app = Application::instance();
    QStringList log;
    app.registerUnit([&] { log << QStringLiteral("init A"); },
                     [&] { log << QStringLiteral("fin A"); });
    app.registerUnit([&] { log << QStringLiteral("init B"); },
                     [&] { log << QStringLiteral("fin B"); });
    app.startUnits();
    EXPECT_TRUE(app.unitsStarted());
    app.stopUnits();
    EXPECT_FALSE(app.unitsStarted());
    app.stopUnits(); // the list is gone: nothing runs twice
    EXPECT_EQ(log, (QStringList{QStringLiteral("init A"), QStringLiteral("init B"),
                                QStringLiteral("fin B"), QStringLiteral("fin A")}));
}

TEST(ApplicationTest, StopWithoutStartRunsNoFinalisation) {
    Application& app = Application::instance();
    int fins = 0;
    app.registerUnit({}, [&] { ++fins; });
    // The start function never ran, so its counterpart must not run either.
    app.stopUnits();
    EXPECT_EQ(fins, 0);
}

TEST(CursorGuardTest, RestoredAlsoWhenTheGuardedCodeThrows) {
    // The checks read the top of Qt's override cursor stack, so it has to be empty at the start
    // for the final null to mean anything.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        platform::SqlWaitCursor wait;
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        {
            platform::HourglassCursor hourglass;
            // The inner guard stacks its cursor on the outer one, and leaving the block uncovers
            // the busy cursor again.
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        // Unwinding destroys the outer guard before the catch block is entered.
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(MessageBeepTest, EveryBeepIsCounted) {
    ScopedUiState ui;
    platform::messageBeep();
    platform::messageBeep();
    // The exact count holds only if the counter starts this test at zero.
    EXPECT_EQ(platform::messageBeepCount(), 2);
}

TEST(LanguageTest, ATableAppliesTheActiveLanguageAtOnceAndOnEveryChange) {
    platform::LanguageDispatcher dispatcher;
    EXPECT_EQ(dispatcher.langNames(),
              (QStringList{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                           QStringLiteral("English")}));
    QWidget form;
    form.setObjectName(QStringLiteral("F_Form"));
    auto* label = new QLabel(QStringLiteral("Empresa"), &form);
    label->setObjectName(QStringLiteral("lblEmpresa"));
    auto* table = new platform::TranslationTable(&form);
    // The texts stand in the order of the language names, and languages count from 1: language 2
    // picks the second text, "Compañía".
    table->add(QStringLiteral("lblEmpresa"), "text",
               {QStringLiteral("Empresa"), QStringLiteral("Compañía"), QStringLiteral("Company")});
    table->add(QStringLiteral("F_Form"), "windowTitle",
               {QStringLiteral("Relatório"), QStringLiteral("Informe"), QString()});

    dispatcher.setActiveLanguage(2);
    // The language was already 2 before the table was attached, so the text can only come from
    // attaching and not from a change.
    table->setDispatcher(&dispatcher);
    EXPECT_EQ(label->text(), QStringLiteral("Compañía"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Informe"));

    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(label->text(), QStringLiteral("Company"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Informe")) << "no English text: unchanged";

    dispatcher.setActiveLanguage(7); // no range check: nothing to apply
    EXPECT_EQ(dispatcher.activeLanguage(), 7);
    EXPECT_EQ(label->text(), QStringLiteral("Company"));

    dispatcher.setActiveLanguage(1);
    EXPECT_EQ(label->text(), QStringLiteral("Empresa"));
    // The static value follows the last language set on a dispatcher, here 1.
    EXPECT_EQ(platform::LanguageDispatcher::uiLanguage(), 1);
}

TEST(FieldEventsTest, LeaveNowRunsTheExitOnceAndAnAbortKeepsTheFocus) {
    ScopedUiState ui;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    // A widget gets the keyboard focus only in an active window, so the window is shown before
    // setFocus.
    frameworktest::showActive(&window);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    int exits = 0;
    bool refuse = true;
    // An abort raised in OnExit works as a veto: leaveFocusedControl returns false and the field
    // keeps the focus. The refuse flag switches the veto off for the second attempt.
    platform::FieldEvents::of(field).OnExit = [&](QObject*) {
        ++exits;
        if (refuse)
            platform::abortSilently();
    };
    EXPECT_FALSE(platform::leaveFocusedControl(&window));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(exits, 1);

    refuse = false;
    EXPECT_TRUE(platform::leaveFocusedControl(&window));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(exits, 2) << "the focus-out after leaveNow() does not run the exit again";

    field->setFocus();
    other->setFocus();
    EXPECT_EQ(exits, 3) << "an ordinary focus change runs it";
}
