// The prompts service: titles and captions per language, scripted answers, the log and the
// modal hook.
#include "tests/support/UiTestSupport.h"

#include "platform/ui/LanguageDispatcher.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using platform::Prompts;
using Kind = platform::Prompts::Kind;
using frameworktest::ScopedUiState;

namespace {

// Checks the Prompts service, whose queue of answers, script, modal hook and log are static and
// shared by all callers. Most tests open a ScopedUiState and get scripted prompts: a queued answer
// is used up first, then the script is asked, and the request is logged. The tests of real dialogs
// call Prompts::reset() instead, and must arrange for the dialog to be closed before they show it,
// since showing it blocks. The title table is checked row by row through a parameterised test.
struct TitleCase {
    const char* name;
    Kind kind;
    int language;
    const char* title;
};

// The fixture has no state of its own; each row of kTitles becomes one test.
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
    // The expected titles are UTF-8 literals with accents, hence the explicit conversion.
    EXPECT_EQ(Prompts::title(GetParam().kind, GetParam().language),
              QString::fromUtf8(GetParam().title));
}

// The row's name becomes part of the test's name, so it may hold only letters and digits and must
// not occur twice.
INSTANTIATE_TEST_SUITE_P(Titles, PromptTitleTest, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PromptsTest, ButtonCaptionsPerLanguage) {
    // The ampersand marks the shortcut letter of the button and is part of the caption.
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
    // The title is settled when the box is raised: this entry stays Spanish in the log although
    // the language changes before it is read.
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
    // Says Yes to the exact text "sim?" and No to anything else.
    Prompts::setScript([](const Prompts::Request& r) {
        return Prompts::Answer{r.text == QStringLiteral("sim?"), {}};
    });
    // Enqueued after the script is set and still used first, and only once: the same question gets
    // No and then Yes.
    Prompts::enqueue({false, {}});
    EXPECT_FALSE(Prompts::confirm(QStringLiteral("sim?"))) << "the queued No";
    EXPECT_TRUE(Prompts::confirm(QStringLiteral("sim?"))) << "then the script";
    EXPECT_FALSE(Prompts::confirm(QStringLiteral("outra?")));
}

TEST(PromptsTest, FileDialogsReturnTheScriptedFileOrNothingWhenCancelled) {
    ScopedUiState ui;
    Prompts::enqueue({true, QStringLiteral("/tmp/a.xlsx")});
    // The answer is No, so the file name that comes with it must be ignored and an empty string
    // returned.
    Prompts::enqueue({false, QStringLiteral("/tmp/ignored.pdf")});
    EXPECT_EQ(
        Prompts::saveFileName(QString(), QStringLiteral("rel.xlsx"), QStringLiteral("*.xlsx")),
        QStringLiteral("/tmp/a.xlsx"));
    EXPECT_EQ(Prompts::openFileName(QString(), QString(), QString()), QString());
    EXPECT_EQ(Prompts::log().at(0).kind, Kind::SaveFile);
    // For a save dialog the log keeps the proposed file name as the text, not the file that was
    // chosen.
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
    // A proposal needs both print to file and a path; either one missing leaves the field without
    // it.
    const Caso casos[] = {
        {"proposed", true, proposta, true},
        {"no print to file", false, proposta, false},
        {"nothing to propose", true, QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh printer for each case, so that nothing set by one dialog carries over to the
        // next.
        QPrinter printer;
        const QPrinter::OutputFormat formato = printer.outputFormat();
        const QString impressora = printer.printerName();
        std::unique_ptr<QPrintDialog> dialog = Prompts::makePrinterDialog(
            printer, QStringLiteral("Imprimir"), c.paraArquivo, c.proposta);
        // Found by the object name inside Qt's own print dialog, as is the printer list further
        // down; the test depends on those names.
        auto* arquivo = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(arquivo, nullptr);
        // Compared with the full path, not with the case's own proposal, so in the last case any
        // other text in the field passes, including an empty one.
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
        // Only with the native format is there a printer to select. The last index is count() - 1,
        // so with two printers and the file entry the current index must be 0 or 1.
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
    // With the queue used up and no script set, the answer is Yes. Both calls are logged.
    EXPECT_TRUE(Prompts::printerDialog(printer));
    EXPECT_EQ(Prompts::log().size(), 2);
}

TEST(PromptsTest, TheModalHookSeesTheShownDialogAndItsResultComesBack) {
    ScopedUiState ui;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("F_Teste"));
    dialog.setWindowTitle(QStringLiteral("Teste"));
    bool sawVisible = false;
    // The hook runs in place of a user, once the dialog is visible. done(5) hides the dialog and
    // sets the result that exec returns.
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
    // A hook that does nothing would leave the dialog waiting, so exec closes it with the queued
    // answer: No becomes Rejected, Yes becomes Accepted.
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
    // The hook is entered again from within itself: the outer dialog is noted, then the inner one
    // is run and accepted, and only then is the outer one accepted. The test on d keeps the inner
    // call from opening a further dialog.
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
    // Has to be set up before exec, which returns only when the dialog is closed; the timer fires
    // inside its loop.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    EXPECT_EQ(Prompts::exec(&dialog), QDialog::Accepted);
    EXPECT_TRUE(Prompts::log().isEmpty()) << "the record would grow for as long as the module runs";
}

namespace {

/// Where a real prompt showed and who owns it: it is closed as soon as its loop runs.
struct Placed {
    // Stays null when no modal dialog was found, which the caller tests before it looks at the
    // position.
    QRect frame;
    QWidget* owner = nullptr;
    QString kind;
};

// Runs show, which must block in an event loop while the prompt is open. The timer set beforehand
// fires in that loop, reads the prompt's place and closes it. It holds placed by reference, so it
// has to fire before this function returns.
Placed placedPrompt(const std::function<void()>& show) {
    Placed placed;
    QTimer::singleShot(0, [&placed] {
        auto* prompt = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!prompt)
            return;
        // Everything is copied before the prompt is closed, because the dialog may be destroyed as
        // soon as show returns.
        placed.frame = prompt->frameGeometry();
        placed.owner = prompt->parentWidget();
        placed.kind = QString::fromUtf8(prompt->metaObject()->className());
        // Rejected, so that the file and printer dialogs return without a choice.
        prompt->done(QDialog::Rejected);
    });
    show();
    return placed;
}

} // namespace

TEST(PromptsPlacementTest, RealPromptsOpenOverTheActiveWindowOwnedByTheApplicationWindow) {
    Prompts::reset();
    platform::Application::instance().ensureMainWindow();
    QWidget* hidden = platform::Application::instance().mainWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The module's window stands away from the screen's middle and from its corner.
    QWidget window;
    window.setGeometry(screen.left() + 200, screen.top() + 150, 420, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);

    QPrinter printer;
    const std::pair<const char*, std::function<void()>> prompts[] = {
        {"information", [] { Prompts::information(QStringLiteral("Pronto.")); }},
        {"confirmation", [] { Prompts::confirm(QStringLiteral("Continuar?")); }},
        {"save file", [] { Prompts::saveFileName(QString(), QDir::tempPath(), QString()); }},
        {"open file", [] { Prompts::openFileName(QString(), QDir::tempPath(), QString()); }},
        {"printer", [&printer] { Prompts::printerDialog(printer); }},
    };
    for (const auto& [name, show] : prompts) {
        SCOPED_TRACE(name);
        // The user is back in the window when the next prompt comes.
        QApplication::setActiveWindow(&window);
        const Placed p = placedPrompt(show);
        ASSERT_FALSE(p.frame.isNull()) << "the prompt showed";
        EXPECT_EQ(p.owner, hidden) << "still owned by the hidden application window";
        // Centred over the window, unless the screen's edge holds it back.
        QRect expected(QPoint(0, 0), p.frame.size());
        expected.moveCenter(window.frameGeometry().center());
        // Clamped to the screen. With the screen's left edge at 0 and a window frame from 200 to
        // 619, the centre is 409: a prompt 300 wide starts at 260, while one 900 wide would start
        // at -40 and is moved to 0. The + 1 is there because QRect's right() is left + width - 1.
        // The outer max lets the left edge win when the prompt is wider than the screen.
        expected.moveLeft(std::max(
            screen.left(), std::min(expected.left(), screen.right() - expected.width() + 1)));
        expected.moveTop(std::max(
            screen.top(), std::min(expected.top(), screen.bottom() - expected.height() + 1)));
        EXPECT_EQ(p.frame.topLeft(), expected.topLeft())
            << p.kind.toStdString() << " " << p.frame.width() << "x" << p.frame.height();
        EXPECT_NE(p.frame.topLeft(), screen.topLeft()) << "not in the screen's corner";
    }

    // No window of the module in front: the screen's middle.
    window.hide();
    // Without an active window there is nothing to centre over, so the prompt has to fall back to
    // the screen.
    QApplication::setActiveWindow(nullptr);
    const Placed alone = placedPrompt([] { Prompts::warning(QStringLiteral("Aviso.")); });
    // Within the frame's width: a window without a window in front has no frame to go by.
    EXPECT_LE((alone.frame.center() - screen.center()).manhattanLength(), 6);
}
