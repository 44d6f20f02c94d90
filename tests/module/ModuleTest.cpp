// The module frame driven the way the host drives it: start-up, DBSync, report windows behind
// the server-clock check, LibExit.
#include "module/Module.h"
#include "data/DataModule_Library.h"
#include "framework/U_Erro.h"
#include "platform/db/Database.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/Prompts.h"
#include "reports/U_RDevolucaoProdutoDestino.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

using platform::Prompts;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// Drives the module in process as its host does and checks windows, prompts and global pointers
// after the calls. The fixture runs StartUp before a test body, and scripted prompts answer
// dialogs and keep a log that the assertions read. Session rows are written through the host's
// connection, DBSync turns them into parameters and a language, and report windows open after that
// has succeeded. The global pointers, the prompt log and the workstation clock are shared by the
// whole process, so the teardown puts them back.
const QString kClockWarning =
    QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

// The host database is created before StartUp and released after LibExit, because the module may
// be attached to its connection in between.
class ModuleTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        veltamodule::StartUp();
        Prompts::reset();
        // A default answer to whatever is asked keeps a prompt from waiting for a user during the
        // run.
        Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{}; });
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped the backend, and some tests have called LibExit
        // themselves, so the module may have nothing left to release here.
        if (veltamodule::Started())
            veltamodule::LibExit();
        Prompts::reset();
        // Takes away the fixed time set by the clock test; otherwise later tests would run with
        // that date.
        platform::setWorkstationClock({});
        host.reset();
    }
    // Writes the pairs as rows numbered from 1, so the first pair, LANGUAGE, becomes *BDE*LANGUAGE
    // with n_value 1. A failing ASSERT leaves only this helper: the test is marked as failed, but
    // its body goes on.
    void writeSession(const QList<QPair<QString, QString>>& params) {
        int n = 0;
        for (const auto& [name, value] : params) {
            QSqlQuery q(host->db());
            q.prepare(QStringLiteral(
                "INSERT INTO velta.velta_session (name, c_value, n_value) VALUES (?, ?, ?)"));
            q.addBindValue(QString(QStringLiteral("*BDE*") + name));
            q.addBindValue(value);
            q.addBindValue(++n);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    // Counts over the log since it was last cleared, so clear it first to judge a single call.
    int modalShows() const {
        int n = 0;
        for (const auto& s : Prompts::log())
            n += s.kind == Prompts::Kind::Modal;
        return n;
    }
    std::unique_ptr<TestDatabase> host;
};

TEST_P(ModuleTest, StartUpCreatesTheModuleWideObjectsWithoutTouchingTheDatabase) {
    EXPECT_NE(F_PesquisaGlobal, nullptr);
    EXPECT_NE(F_PesquisaGlobal5Report, nullptr);
    EXPECT_NE(F_Erro, nullptr);
    // ASSERT, because the next check dereferences the pointer.
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_FALSE(DataModule_Library->Database1->connected());
    EXPECT_TRUE(platform::Application::instance().unitsStarted());
}

TEST_P(ModuleTest, DBSyncAdoptsTheSessionParametersAndLanguage) {
    writeSession({{QStringLiteral("LANGUAGE"), QStringLiteral("2")},
                  {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});
    veltamodule::DBSync(host->db().driver());
    platform::Database& db = *DataModule_Library->Database1;
    EXPECT_TRUE(db.isAttached());
    // The parameters come back as NAME=value without the *BDE* prefix, in the order written above.
    EXPECT_EQ(db.params(),
              (QStringList{QStringLiteral("LANGUAGE=2"), QStringLiteral("DEFAULT COMPANY=1")}));
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 2);
    EXPECT_TRUE(platform::Application::instance().hasExceptionHandler());
    EXPECT_TRUE(host->db().isOpen());

    // The first call deleted the rows: the second finds none.
    veltamodule::DBSync(host->db().driver());
    EXPECT_TRUE(db.params().isEmpty());
    // With no LANGUAGE row the language goes back to 1 instead of keeping the 2 of the first call.
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
}

TEST_P(ModuleTest, ALanguageThatIsNotANumberGivesPortuguese) {
    writeSession({{QStringLiteral("LANGUAGE"), QStringLiteral("dois")}});
    veltamodule::DBSync(host->db().driver());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
}

TEST_P(ModuleTest, DBSyncWithABadHandleStopsAtTheFailingStep) {
    writeSession({{QStringLiteral("LANGUAGE"), QStringLiteral("3")}});
    EXPECT_ANY_THROW(veltamodule::DBSync(nullptr));
    EXPECT_FALSE(DataModule_Library->Database1->connected());
    // The waiting row asks for 3; the language is still 1 because the null handle stopped the call
    // before the row took effect.
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
}

TEST_P(ModuleTest, DBSyncWithAFailingSessionQueryReachesTheHost) {
    // Without the view the handle is still good, so the failure comes from reading the session and
    // not from the handle.
    QSqlQuery drop(host->db());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP VIEW velta.velta_session")));
    EXPECT_THROW(veltamodule::DBSync(host->db().driver()), std::exception);
    EXPECT_THROW(veltamodule::Ex_F_RDevolucaoProdutoDestino(false), std::exception)
        << "no report window before a DBSync that succeeded";
}

TEST_P(ModuleTest, CallsOutOfOrderAreErrorsOrNoOpsNeverCrashes) {
    // A window before DBSync would have no owner and outlive the library.
    EXPECT_THROW(veltamodule::Ex_F_RDevolucaoProdutoDestino(false), std::exception);
    // The refused call must not leave a window behind in the global pointer.
    EXPECT_EQ(F_RDevolucaoProdutoDestino, nullptr);
    // LibExit without DBSync, then again: releases once, then does nothing.
    veltamodule::LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    veltamodule::LibExit();
    // After LibExit the module has nothing to work with.
    EXPECT_THROW(veltamodule::DBSync(host->db().driver()), std::exception);
    EXPECT_THROW(veltamodule::Ex_F_RDevolucaoProdutoDestino(true), std::exception);
    EXPECT_TRUE(host->db().isOpen());
}

// One server clock offset in seconds, positive for ahead, and whether the window is expected to
// open.
struct ClockCase {
    const char* name;
    qint64 offsetSeconds;
    bool opens;
};

// The limit is inclusive: 10800 seconds either way opens the window, 10801 gives the warning
// instead.
TEST_P(ModuleTest, ModalWindowOpensOnlyWithinThreeHoursOfTheServerClock) {
    veltamodule::DBSync(host->db().driver());
    // Both clocks are set from this one moment, so the one-second cases do not hang on how long
    // the test takes.
    const QDateTime t0(QDate(2026, 12, 15), QTime(12, 0, 0));
    platform::setWorkstationClock([t0] { return t0; });
    const ClockCase cases[] = {
        {"same time", 0, true},
        {"exactly 3 h ahead", 3 * 3600, true},
        {"exactly 3 h behind", -3 * 3600, true},
        {"3 h and 1 s ahead", 3 * 3600 + 1, false},
        {"3 h and 1 s behind", -3 * 3600 - 1, false},
    };
    for (const ClockCase& c : cases) {
        QSqlDatabase conn = host->db();
        hostdb::setClock(conn, c.offsetSeconds, t0);
        Prompts::clearLog();
        QPointer<QWidget> seen;
        // The hook catches the dialog while the modal call runs; the QPointer turns null once it
        // is destroyed. In the refused cases it stays null.
        Prompts::setModalHook([&](QDialog* d) { seen = d; });
        veltamodule::Ex_F_RDevolucaoProdutoDestino(true);
        EXPECT_EQ(modalShows(), c.opens ? 1 : 0) << c.name;
        const bool warned = !Prompts::log().isEmpty() &&
                            Prompts::log().first().kind == Prompts::Kind::Warning &&
                            Prompts::log().first().text == kClockWarning;
        EXPECT_EQ(warned, !c.opens) << c.name;
        // A deleteLater is carried out by an event loop, and none runs here, so pending deletions
        // are delivered by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.isNull()) << c.name << ": the window is destroyed after the modal call";
        EXPECT_EQ(F_RDevolucaoProdutoDestino, nullptr) << c.name;
    }
}

TEST_P(ModuleTest, NonModalCallsGiveIndependentWindowsThatHideOnClose) {
    veltamodule::DBSync(host->db().driver());
    veltamodule::Ex_F_RDevolucaoProdutoDestino(false);
    // The global names the latest window, so the first is kept here before the second call
    // replaces it.
    QPointer<TF_RDevolucaoProdutoDestino> first = F_RDevolucaoProdutoDestino;
    veltamodule::Ex_F_RDevolucaoProdutoDestino(false);
    QPointer<TF_RDevolucaoProdutoDestino> second = F_RDevolucaoProdutoDestino;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    first->close();
    // Had closing scheduled a deletion, it would happen now and the next check would fail.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first.isNull()) << "closing hides, the window lives on";
    EXPECT_FALSE(first->isVisible());
    veltamodule::LibExit();
    EXPECT_TRUE(first.isNull() && second.isNull()) << "released with the module";
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_TRUE(host->db().isOpen()) << "the host's connection stays open";
}

INSTANTIATE_TEST_SUITE_P(Backends, ModuleTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
