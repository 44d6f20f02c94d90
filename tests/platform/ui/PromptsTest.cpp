// The prompts service: titles and captions per language, scripted answers, the log and the
// modal hook.
#include "tests/support/UiTestSupport.h"

#include "platform/ui/LanguageDispatcher.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

using platform::Prompts;
using Kind = platform::Prompts::Kind;
using frameworktest::ScopedUiState;

namespace {

struct TitleCase {
    const char* name;
    Kind kind;
    int language;
    const char* title;
};

class PromptTitleTest : public ::testing::TestWithParam<TitleCase> {};

const TitleCase kTitles[] = {
    {"InformationPortuguese", Kind::Information, 1, "Informação"},
    {"WarningPortuguese", Kind::Warning, 1, "Aviso"},
    {"ErrorPortuguese", Kind::Error, 1, "Erro"},
    {"ConfirmationPortuguese", Kind::Confirmation, 1, "Confirmação"},
    {"InformationSpanish", Kind::Information, 2, "Información"},
    {"ConfirmationSpanish", Kind::Confirmation, 2, "Confirmación"},
    {"WarningEnglish", Kind::Warning, 3, "Warning"},
    // No range check on the language: anything else reads as Portuguese.
    {"ErrorOutOfRangeLanguage", Kind::Error, 9, "Erro"},
};

} // namespace

TEST_P(PromptTitleTest, TitleComesFromTheLanguageTable) {
    EXPECT_EQ(Prompts::title(GetParam().kind, GetParam().language),
              QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Titles, PromptTitleTest, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PromptsTest, ButtonCaptionsPerLanguage) {
    EXPECT_EQ(Prompts::yesCaption(1), QStringLiteral("&Sim"));
    EXPECT_EQ(Prompts::noCaption(1), QStringLiteral("&Não"));
    EXPECT_EQ(Prompts::okCaption(1), QStringLiteral("OK"));
    EXPECT_EQ(Prompts::yesCaption(2), QStringLiteral("&Sí"));
    EXPECT_EQ(Prompts::yesCaption(3), QStringLiteral("&Yes"));
}

TEST(PromptsTest, MessageBoxesAreLoggedWithTheActiveLanguagesTitle) {
    ScopedUiState ui;
    platform::LanguageDispatcher dispatcher;
    dispatcher.setActiveLanguage(2);
    Prompts::warning(QStringLiteral("Cuidado"));
    dispatcher.setActiveLanguage(1);
    Prompts::information(QStringLiteral("Pronto"));
    ASSERT_EQ(Prompts::log().size(), 2);
    EXPECT_EQ(Prompts::log().at(0).title, QStringLiteral("Advertencia"));
    EXPECT_EQ(Prompts::log().at(0).text, QStringLiteral("Cuidado"));
    EXPECT_EQ(Prompts::log().at(1).kind, Kind::Information);
    EXPECT_EQ(Prompts::log().at(1).title, QStringLiteral("Informação"));
}

TEST(PromptsTest, QueuedAnswersComeBeforeTheScript) {
    ScopedUiState ui;
    Prompts::setScript([](const Prompts::Request& r) {
        return Prompts::Answer{r.text == QStringLiteral("sim?"), {}};
    });
    Prompts::enqueue({false, {}});
    EXPECT_FALSE(Prompts::confirm(QStringLiteral("sim?"))) << "the queued No";
    EXPECT_TRUE(Prompts::confirm(QStringLiteral("sim?"))) << "then the script";
    EXPECT_FALSE(Prompts::confirm(QStringLiteral("outra?")));
}

TEST(PromptsTest, FileDialogsReturnTheScriptedFileOrNothingWhenCancelled) {
    ScopedUiState ui;
    Prompts::enqueue({true, QStringLiteral("/tmp/a.xlsx")});
    Prompts::enqueue({false, QStringLiteral("/tmp/ignored.pdf")});
    EXPECT_EQ(
        Prompts::saveFileName(QString(), QStringLiteral("rel.xlsx"), QStringLiteral("*.xlsx")),
        QStringLiteral("/tmp/a.xlsx"));
    EXPECT_EQ(Prompts::openFileName(QString(), QString(), QString()), QString());
    EXPECT_EQ(Prompts::log().at(0).kind, Kind::SaveFile);
    EXPECT_EQ(Prompts::log().at(0).text, QStringLiteral("rel.xlsx"));
}

TEST(PromptsTest, PrinterDialogProposesAFileButKeepsThePrinterFirst) {
    ScopedUiState ui;
    const QString proposta = QStringLiteral("/home/u/Documentos/Report.pdf");
    struct Caso {
        const char* nome;
        bool paraArquivo;
        QString proposta;
        bool proposto;
    };
    const Caso casos[] = {
        {"proposed", true, proposta, true},
        {"no print to file", false, proposta, false},
        {"nothing to propose", true, QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QPrinter printer;
        const QPrinter::OutputFormat formato = printer.outputFormat();
        const QString impressora = printer.printerName();
        std::unique_ptr<QPrintDialog> dialog = Prompts::makePrinterDialog(
            printer, QStringLiteral("Imprimir"), c.paraArquivo, c.proposta);
        auto* arquivo = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(arquivo, nullptr);
        EXPECT_EQ(arquivo->text() == proposta, c.proposto) << arquivo->text().toStdString();
        // The printer goes on printing to what it printed to: nothing is chosen for the user.
        EXPECT_EQ(printer.outputFileName(), QString());
        EXPECT_EQ(printer.outputFormat(), formato);
        EXPECT_EQ(printer.printerName(), impressora);
        // Shown, the dialog selects a real printer where there is one; "print to file" is the
        // last entry of its list.
        dialog->show();
        auto* impressoras = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(impressoras, nullptr);
        if (formato == QPrinter::NativeFormat) {
            EXPECT_LT(impressoras->currentIndex(), impressoras->count() - 1);
        }
        dialog->hide();
    }
}

TEST(PromptsTest, PrinterDialogIsScriptable) {
    ScopedUiState ui;
    QPrinter printer;
    Prompts::enqueue({false, {}});
    EXPECT_FALSE(Prompts::printerDialog(printer));
    EXPECT_TRUE(Prompts::printerDialog(printer));
    EXPECT_EQ(Prompts::log().size(), 2);
}

TEST(PromptsTest, TheModalHookSeesTheShownDialogAndItsResultComesBack) {
    ScopedUiState ui;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("F_Teste"));
    dialog.setWindowTitle(QStringLiteral("Teste"));
    bool sawVisible = false;
    Prompts::setModalHook([&](QDialog* d) {
        sawVisible = d == &dialog && d->isVisible();
        d->done(5);
    });
    EXPECT_EQ(Prompts::exec(&dialog), 5);
    EXPECT_TRUE(sawVisible);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Kind::Modal);
    EXPECT_EQ(Prompts::log().at(0).title, QStringLiteral("Teste"));
    EXPECT_EQ(Prompts::log().at(0).text, QStringLiteral("F_Teste"));
}

TEST(PromptsTest, ADialogTheHookLeavesOpenIsClosedWithTheNextAnswer) {
    ScopedUiState ui;
    QDialog dialog;
    Prompts::setModalHook([](QDialog*) {});
    Prompts::enqueue({false, {}});
    EXPECT_EQ(Prompts::exec(&dialog), QDialog::Rejected);
    Prompts::enqueue({true, {}});
    EXPECT_EQ(Prompts::exec(&dialog), QDialog::Accepted);
}

TEST(PromptsTest, NestedModalDialogsEachReachTheHook) {
    ScopedUiState ui;
    QDialog outer;
    outer.setObjectName(QStringLiteral("outer"));
    QDialog inner(&outer);
    inner.setObjectName(QStringLiteral("inner"));
    QStringList seen;
    int innerResult = -1;
    Prompts::setModalHook([&](QDialog* d) {
        seen << d->objectName();
        if (d == &outer)
            innerResult = Prompts::exec(&inner);
        d->accept();
    });
    EXPECT_EQ(Prompts::exec(&outer), QDialog::Accepted);
    EXPECT_EQ(innerResult, QDialog::Accepted);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
}

TEST(PromptsTest, RealDialogsAreNotRecorded) {
    Prompts::reset();
    ASSERT_FALSE(Prompts::scripted());
    // A real modal dialog, closed by an event posted before its loop runs.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("real"));
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    EXPECT_EQ(Prompts::exec(&dialog), QDialog::Accepted);
    EXPECT_TRUE(Prompts::log().isEmpty()) << "the record would grow for as long as the module runs";
}
