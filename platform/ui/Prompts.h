#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace platform {

/// Every message box, file dialog, printer dialog and modal exec() of the module goes through
/// here, so tests can answer them and see what was shown.
///
/// Titles and button captions follow LanguageDispatcher::uiLanguage(): "Informação", "Aviso",
/// "Erro", "Confirmação", "&Sim" / "&Não", "OK" in Portuguese; Spanish and English alike.
///
/// Scripted mode (entered by setScript(), enqueue() or setModalHook(); left by reset()): no
/// prompt waits for a person. A message box or file/printer dialog takes the first queued
/// answer, else the script's, else the default (accepted, no file). A modal dialog is shown and,
/// once its event loop runs, the modal hook sees it; if it is still open afterwards it is closed
/// with the next answer (accepted or rejected).
class Prompts {
public:
    enum class Kind {
        Information,
        Warning,
        Error,
        Confirmation,
        OpenFile,
        SaveFile,
        Printer,
        Modal
    };

    /// What was shown; for a modal dialog the title is its window title and the text its
    /// object name.
    struct Shown {
        Kind kind;
        QString title;
        QString text;
    };
    /// What a script is asked to answer.
    struct Request {
        Kind kind;
        QString title;
        QString text;
        QString directory;            ///< file dialogs: starting folder or proposed file; the
                                      ///< printer dialog: the file it proposes to print to
        QString filter;               ///< file dialogs: name filter
        QWidget* widget = nullptr;    ///< modal dialogs: the dialog
        bool confirmOverwrite = true; ///< save dialogs: the dialog asks before replacing a file
    };
    struct Answer {
        bool accepted = true; ///< Yes / OK / Open / Save / Print; false: No / Cancel
        QString fileName;     ///< file dialogs; the printer dialog: print to this (PDF) file
    };
    using Script = std::function<Answer(const Request&)>;
    using ModalHook = std::function<void(QDialog*)>;

    static void information(const QString& text);
    static void warning(const QString& text);
    static void error(const QString& text);
    /// Yes/No question; true for Yes.
    static bool confirm(const QString& text);

    /// A form's own title and button captions for a message box; empty ones keep the defaults.
    struct BoxTexts {
        QString title;
        QString yes;
        QString no;
        QString ok;
        bool yesNo = false; ///< Yes and No buttons whatever the kind (a warning that asks)
    };
    /// A message box of that kind with the given texts; with Yes/No buttons (Confirmation, or
    /// texts.yesNo) true means Yes.
    static bool message(Kind kind, const QString& text, const BoxTexts& texts);

    /// The chosen file, empty when cancelled.
    static QString openFileName(const QString& caption, const QString& directory,
                                const QString& filter);
    /// The file to save to, empty when cancelled. Without confirmOverwrite the dialog does not
    /// ask about an existing file (for callers that ask in their own words later).
    static QString saveFileName(const QString& caption, const QString& proposed,
                                const QString& filter, bool confirmOverwrite = true);
    /// The printer dialog; true when the user chose to print. `allowPrintToFile` offers
    /// printing to a (PDF) file besides the printers.
    ///
    /// `proposedFile` is the file the dialog offers when the user picks printing to a file
    /// (Qt's own proposal, "print.pdf" in the working folder, otherwise); proposing it does not
    /// make printing to a file the dialog's first choice: a printer that exists stays selected.
    static bool printerDialog(QPrinter& printer, const QString& caption = QString(),
                              bool allowPrintToFile = true,
                              const QString& proposedFile = QString());
    /// The printer dialog that printerDialog() runs, built but not shown; the printer is left
    /// as it was given.
    static std::unique_ptr<QPrintDialog> makePrinterDialog(QPrinter& printer,
                                                           const QString& caption,
                                                           bool allowPrintToFile,
                                                           const QString& proposedFile);

    /// Runs a dialog modally; returns its result code.
    static int exec(QDialog* dialog);

    /// Moves a window that is about to show to the middle of the window the user is in (the
    /// active window, else the modal window in front; the screen when none shows), inside
    /// that screen's free area. Message boxes and the file and printer dialogs do this as
    /// they show: they belong to the hidden application window, which stands at the screen's
    /// corner.
    static void centreOverActiveWindow(QWidget* window);

    // ---- scripting for tests ----
    static void setScript(Script script);
    static void enqueue(const Answer& answer);
    static void setModalHook(ModalHook hook);
    static bool scripted();
    /// Back to real dialogs; clears the script, the queue, the hook and the log.
    static void reset();
    /// What was shown while scripted (nothing is recorded for real dialogs).
    static const QList<Shown>& log();
    static void clearLog();

    /// Title of a kind of prompt in a language (1 Portuguese, 2 Spanish, 3 English; others 1).
    static QString title(Kind kind, int language);
    /// Caption of the Yes, No and OK buttons in a language.
    static QString yesCaption(int language);
    static QString noCaption(int language);
    static QString okCaption(int language);

private:
    static Answer answer(const Request& request);
    static bool messageBox(Kind kind, const QString& text);
    static bool messageBox(Kind kind, const QString& text, const BoxTexts& texts);
    static void record(const Shown& shown);
};

} // namespace platform
