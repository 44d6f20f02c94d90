// Opening an exported file: the launcher gets the path as one argument; the warning when
// nothing could open it, whether the launcher is missing or reports a failure.
#include "tests/support/UiTestSupport.h"

#include "framework/C_Print_Form5.h"
#include "framework/ExportedFileOpener.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;

namespace {

// Compared whole with the logged prompt, so even the line break must match.
const QString kNaoAbriu =
    QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\nVerifique se "
                   "algum destes softwares estão instalado!");

struct LauncherCase {
    const char* name;
    const char* launcher;
    bool warns;
    const char* why;
};

// The first two programs ignore the file argument and exit with 0 and 1, so each row picks its
// outcome by exit status alone; the third path must not exist.
const LauncherCase kLaunchers[] = {
    {"Succeeds", "/bin/true", false, "the default application started"},
    {"ReportsFailure", "/bin/false", true, "no application for the file type"},
    {"Missing", "/nonexistent/xdg-open", true, "nothing to start"},
};

class OpenExportedFileTest : public ::testing::TestWithParam<LauncherCase> {};

} // namespace

TEST_P(OpenExportedFileTest, WarningOnlyWhenNothingOpensTheFile) {
    ScopedUiState ui;
    std::unique_ptr<TF_Print_Form5> form(Application::instance().createForm<TF_Print_Form5>());
    const QString previous = ExportedFileOpener::launcher();
    ExportedFileOpener::setLauncher(QString::fromUtf8(GetParam().launcher));
    form->AbrirArquivoExportado(QStringLiteral("/tmp/x.xlsx"));
    // Waiting delivers each process's end before the log is read; only processes parented
    // somewhere under the application object are found.
    for (QProcess* p : qApp->findChildren<QProcess*>())
        p->waitForFinished();
    // Restored ahead of the checks, because a failing ASSERT returns at once and would leave the
    // launcher set for later tests.
    ExportedFileOpener::setLauncher(previous);
    if (!GetParam().warns) {
        EXPECT_TRUE(Prompts::log().isEmpty()) << GetParam().why;
        return;
    }
    // ASSERT, since at(0) below needs an entry.
    ASSERT_EQ(Prompts::log().size(), 1) << GetParam().why;
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Warning);
    EXPECT_EQ(Prompts::log().at(0).title, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(Prompts::log().at(0).text, kNaoAbriu);
}

// Names become test suffixes, as in .../Missing, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, OpenExportedFileTest, ::testing::ValuesIn(kLaunchers),
                         [](const auto& info) { return std::string(info.param.name); });
