// The export dialog's browse button: at most one question about an existing file, asked by the
// export in the module's words, and a first proposal in the user's documents folder.
#include "tests/support/ScopedHome.h"
#include "tests/support/UiTestSupport.h"

#include "framework/U_RelatorioExportar.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;

namespace {

struct Caso {
    const char* name;
    int format;
    const char* typed; ///< the path box before the click
    bool documents;    ///< the proposal is the documents folder
};

const Caso kCasos[] = {
    {"ExcelEmptyPath", 0, "", true},
    {"PdfEmptyPath", 1, "", true},
    {"PdfTypedPath", 1, "/tmp/devolucoes", false},
};

class ExportarNavegarTest : public ::testing::TestWithParam<Caso> {};

TEST_P(ExportarNavegarTest, TheFileDialogAsksNoOverwriteQuestionOfItsOwn) {
    ScopedUiState ui;
    // A fresh account without a documents folder: the one proposed must exist.
    testsupport::ScopedHome home;
    const Caso& c = GetParam();
    QList<Prompts::Request> pedidos;
    Prompts::setScript([&](const Prompts::Request& r) {
        pedidos << r;
        return Prompts::Answer{false, {}};
    });
    std::unique_ptr<TF_RelatorioExportar> dialog(
        Application::instance().createForm<TF_RelatorioExportar>());
    dialog->cxComboFormaExportar->setCurrentIndex(c.format);
    dialog->caminho->setText(QString::fromUtf8(c.typed));
    dialog->b_arquivo->click();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.at(0).kind, Prompts::Kind::SaveFile);
    EXPECT_FALSE(pedidos.at(0).confirmOverwrite)
        << "the PDF export asks itself; a second question would come from the file dialog";
    const QString esperado = c.documents ? home.documents() : QString::fromUtf8(c.typed);
    EXPECT_EQ(pedidos.at(0).directory, esperado);
    EXPECT_EQ(QFileInfo(home.documents()).isDir(), c.documents)
        << "made when proposed, and only then";
    dialog->runFormDestroy();
}

TEST(ExportarPosicaoTest, CentredOnTheScreenWithASizeableBorder) {
    ScopedUiState ui;
    std::unique_ptr<TF_RelatorioExportar> dialog(
        Application::instance().createForm<TF_RelatorioExportar>());
    dialog->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the window frame's width: the frame is placed before the manager draws it.
    EXPECT_LE((dialog->geometry().center() - screen.center()).manhattanLength(), 6)
        << dialog->geometry().x() << "," << dialog->geometry().y() << " " << dialog->width() << "x"
        << dialog->height() << " in " << screen.width() << "x" << screen.height();
    EXPECT_NE(dialog->minimumSize(), dialog->maximumSize()) << "its base forms' sizeable border";
    dialog->hide();
    dialog->runFormDestroy();
}

INSTANTIATE_TEST_SUITE_P(Table, ExportarNavegarTest, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
