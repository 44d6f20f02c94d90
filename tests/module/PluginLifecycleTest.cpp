// The plug-in as the host sees it: loaded with QLibrary, driven through its C entry points,
// unloaded, and loaded again in the same process.
#include "module/VeltaModuleApi.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLibrary>
#include <QProcess>
#include <QWidget>

using namespace Qt::StringLiterals;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// Loads the built module with QLibrary, resolves its entry points by name and calls them with the
// driver of a test database. A form call needs a DBSync that succeeded, and LibExit comes before
// unload so that no window outlives the code behind it. Failures arrive as exceptions, and their
// text can be read through the last-error entry point. The library shares this process's
// QApplication, so its windows are found from outside by object name; topLevelWidgets lists hidden
// ones too, and the count below includes them. A separate helper program covers the process that
// has no QApplication.
int reportWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QLatin1String("F_RDevolucaoProdutoDestino");
    return n;
}

// Empty on purpose of loading: the tests control when the library comes and goes, so the skip
// check and the database sit in their bodies.
class PluginLifecycleTest : public ::testing::TestWithParam<Backend> {};

TEST_P(PluginLifecycleTest, LoadUseUnloadTwice) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    // Declared outside the loop, so the same host connection lives through both load cycles.
    TestDatabase host(GetParam());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QLibrary lib(QStringLiteral(VELTA_MODULE_PATH));
        ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
        auto dbSync = reinterpret_cast<VeltaDBSyncFn>(lib.resolve(veltaapi::kDBSync));
        auto exForm = reinterpret_cast<VeltaExFormFn>(lib.resolve(veltaapi::kExForm));
        auto libExit = reinterpret_cast<VeltaLibExitFn>(lib.resolve(veltaapi::kLibExit));
        // resolve returns null for a symbol it cannot find, and calling through that would crash.
        ASSERT_TRUE(dbSync && exForm && libExit);
        // An internal C++ function, asked for by its mangled symbol name.
        EXPECT_EQ(lib.resolve("_ZN11veltamodule7StartUpEv"), nullptr)
            << "only the entry points are exported";

        dbSync(nullptr, host.db().driver(), nullptr);
        exForm(nullptr, 0x100); // only the low byte counts: not modal
        exForm(nullptr, 0);
        // Both calls had a low byte of 0, so neither blocked and both windows are still there.
        EXPECT_EQ(reportWindows(), 2);
        libExit();
        // The windows must be gone before unload, since their code is in the library.
        EXPECT_EQ(reportWindows(), 0);
        // QLibrary's destructor does not unload, and unload fails while another QLibrary still
        // uses the same file, so a test that leaves it loaded would disturb the next one.
        EXPECT_TRUE(lib.unload());
        EXPECT_TRUE(host.db().isOpen());
    }
}

// The dialogs are built by the start-up block while the library loads. Anything they read
// from another file's namespace-scope objects may not be initialised yet at that point; the
// comparison boxes were once empty in the loaded library only, never in a unit test.
TEST(PluginLoadOrder, DialogsBuiltAtLoadHaveTheirComparisons) {
    QLibrary lib(QStringLiteral(VELTA_MODULE_PATH));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto libExit = reinterpret_cast<VeltaLibExitFn>(lib.resolve(veltaapi::kLibExit));
    ASSERT_TRUE(libExit);
    // Order is part of the expectation: the first dialog starts with Contendo, the other two with
    // Iniciado.
    const struct {
        const char* dialog;
        QStringList comparisons;
    } rows[] = {
        {"F_PesquisaGlobal2",
         {u"Contendo"_s, u"Iniciado"_s, u"Finalizado"_s, u"="_s, u"<"_s, u"<="_s, u">"_s, u">="_s,
          u"<>"_s}},
        {"F_PesquisaGlobal5",
         {u"Iniciado"_s, u"Finalizado"_s, u"Contendo"_s, u"="_s, u"<"_s, u"<="_s, u">"_s, u">="_s,
          u"<>"_s}},
        {"F_PesquisaGlobal5Report",
         {u"Iniciado"_s, u"Finalizado"_s, u"Contendo"_s, u"="_s, u"<"_s, u"<="_s, u">"_s, u">="_s,
          u"<>"_s}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        QWidget* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(row.dialog))
                dialog = w;
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
        ASSERT_NE(box, nullptr);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // Joined into one string, a missing, extra or misplaced entry shows up with both full
        // lists in the message.
        EXPECT_EQ(items.join(u'|').toStdString(), row.comparisons.join(u'|').toStdString());
        // An empty box would report -1 here; 0 means the first comparison is preselected.
        EXPECT_EQ(box->currentIndex(), 0);
    }
    // DBSync was not called, so this releases what loading alone has built.
    libExit();
    EXPECT_TRUE(lib.unload());
}

TEST_P(PluginLifecycleTest, ACHostReadsTheLastFailureText) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    TestDatabase host(GetParam());
    QLibrary lib(QStringLiteral(VELTA_MODULE_PATH));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto dbSync = reinterpret_cast<VeltaDBSyncFn>(lib.resolve(veltaapi::kDBSync));
    auto exForm = reinterpret_cast<VeltaExFormFn>(lib.resolve(veltaapi::kExForm));
    auto libExit = reinterpret_cast<VeltaLibExitFn>(lib.resolve(veltaapi::kLibExit));
    auto lastError = reinterpret_cast<VeltaLastErrorFn>(lib.resolve(veltaapi::kLastError));
    ASSERT_TRUE(dbSync && exForm && libExit && lastError);
    // The exception tells that the call failed; the reason is then read separately as plain text,
    // which a C caller can use.
    EXPECT_ANY_THROW(exForm(nullptr, 0));
    EXPECT_TRUE(QString::fromUtf8(lastError()).contains(QStringLiteral("before DBSync")))
        << lastError();
    dbSync(nullptr, host.db().driver(), nullptr);
    // A call that succeeds clears the text of the earlier failure.
    EXPECT_STREQ(lastError(), "");
    libExit();
    libExit();
    // The library is still loaded, but after LibExit it takes no new DBSync; the two rounds above
    // show that unloading and loading again gives a fresh start.
    EXPECT_ANY_THROW(dbSync(nullptr, host.db().driver(), nullptr));
    EXPECT_TRUE(QString::fromUtf8(lastError()).contains(QStringLiteral("after LibExit")));
    EXPECT_EQ(reportWindows(), 0);
    EXPECT_TRUE(lib.unload());
}

TEST_P(PluginLifecycleTest, DBSyncRefusesAHandleThatIsNotAConnectionsDriver) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    TestDatabase host(GetParam());
    QLibrary lib(QStringLiteral(VELTA_MODULE_PATH));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto dbSync = reinterpret_cast<VeltaDBSyncFn>(lib.resolve(veltaapi::kDBSync));
    auto libExit = reinterpret_cast<VeltaLibExitFn>(lib.resolve(veltaapi::kLibExit));
    auto lastError = reinterpret_cast<VeltaLastErrorFn>(lib.resolve(veltaapi::kLastError));
    ASSERT_TRUE(dbSync && libExit && lastError);
    QObject notADriver;
    long long notAnObject = 42;
    // Three wrong handles: a QObject that is no driver, a number that is no object, and an address
    // 8 bytes past the start of the real driver. Using them as a driver would be undefined
    // behaviour, so they must be refused before that.
    for (void* handle : {static_cast<void*>(&notADriver), static_cast<void*>(&notAnObject),
                         static_cast<void*>(reinterpret_cast<char*>(host.db().driver()) + 8)}) {
        EXPECT_ANY_THROW(dbSync(nullptr, handle, nullptr));
        EXPECT_TRUE(QString::fromUtf8(lastError()).contains(QStringLiteral("not the driver")))
            << lastError();
    }
    // Null gets its own message, distinct from the one for a wrong pointer.
    EXPECT_ANY_THROW(dbSync(nullptr, nullptr, nullptr));
    EXPECT_TRUE(QString::fromUtf8(lastError()).contains(QStringLiteral("no connection handle")))
        << lastError();
    // The four refusals must not have spoiled the module for a good handle.
    dbSync(nullptr, host.db().driver(), nullptr);
    EXPECT_STREQ(lastError(), "") << "the host's own driver is taken";
    libExit();
    EXPECT_TRUE(lib.unload());
}

// Needs a process of its own, because Qt allows one application object per process and this one
// already has a QApplication.
TEST(PluginLoadTest, LoadedWithoutAQApplicationTheModuleRefusesInWords) {
    QProcess p;
    p.start(QStringLiteral(VELTA_LOAD_WITHOUT_APPLICATION), {QStringLiteral(VELTA_MODULE_PATH)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "no abort: " << err.toStdString();
    // The helper returns 0 when the call was refused, 1 when it was accepted and 2 when it could
    // not make the check, for example because loading failed.
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("before the host created its QApplication")))
        << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, PluginLifecycleTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
