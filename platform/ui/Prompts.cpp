/*
 * Routes message boxes, file and printer dialogs and modal dialogs either to a real dialog or,
 * once scripting is on, to prepared answers. An entry point settles the title, records the prompt
 * and then branches on scripted(). The script, hook, queue, log and scripted flag sit in one
 * static state shared by the whole process, so answers left over from one caller go to the next
 * until reset() is called.
 */
#include "Prompts.h"

#include "Application.h"
#include "LanguageDispatcher.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QQueue>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

namespace platform {

namespace {

// Kept as one struct so that reset() can restore everything by assigning a fresh one. The scripted
// flag is separate from the queue and the script: running out of queued answers does not bring
// real dialogs back.
struct State {
    Prompts::Script script;
    Prompts::ModalHook hook;
    QQueue<Prompts::Answer> queue;
    QList<Prompts::Shown> log;
    bool scripted = false;
};

State& state() {
    static State s;
    return s;
}

// Language numbers start at 1 and the text arrays at 0: 3 gives 2, while 0 or 4 falls back to 0,
// so the index stays inside the three texts of pick().
int languageIndex(int language) {
    return language >= 1 && language <= 3 ? language - 1 : 0;
}

QString pick(int language, const char* pt, const char* es, const char* en) {
    const char* texts[] = {pt, es, en};
    return QString::fromUtf8(texts[languageIndex(language)]);
}

QWidget* dialogParent() {
    return Application::instance().mainWindow();
}

/// The window a prompt belongs over: the active one, else the modal one in front; nullptr
/// when neither shows (the hidden application window never counts).
QWidget* promptAnchor(const QWidget* prompt) {
    const QWidget* hidden = Application::instance().mainWindow();
    for (QWidget* w : {QApplication::activeWindow(), QApplication::activeModalWidget()}) {
        // Reduced to the top-level window first, because the prompt and the hidden window it is
        // compared with are top-level too.
        if (w)
            w = w->window();
        // The prompt may already be the active window while it shows; without this test it would
        // be centred over itself.
        if (w && w != prompt && w != hidden && w->isVisible())
            return w;
    }
    return nullptr;
}

/// A prompt owned by the hidden application window would open where that window stands, at
/// the screen's corner: it opens centred over the window the user is in instead (the screen's
/// middle when none shows), kept on that screen.
template <class Dialog> class Centred : public Dialog {
public:
    using Dialog::Dialog;

protected:
    // Centring needs the window's size, so the base class handles the event first. A spontaneous
    // event comes from the window system, for instance when a minimised window is restored, and
    // must not pull back a prompt the user has moved.
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        if (!event->spontaneous())
            Prompts::centreOverActiveWindow(this);
    }
};

QMessageBox::Icon iconOf(Prompts::Kind kind) {
    switch (kind) {
    case Prompts::Kind::Warning:
        return QMessageBox::Warning;
    case Prompts::Kind::Error:
        return QMessageBox::Critical;
    case Prompts::Kind::Confirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

} // namespace

QString Prompts::title(Kind kind, int language) {
    switch (kind) {
    case Kind::Information:
        return pick(language, "Informação", "Información", "Information");
    case Kind::Warning:
        return pick(language, "Aviso", "Advertencia", "Warning");
    case Kind::Error:
        return pick(language, "Erro", "Error", "Error");
    case Kind::Confirmation:
        return pick(language, "Confirmação", "Confirmación", "Confirm");
    case Kind::OpenFile:
        return pick(language, "Abrir", "Abrir", "Open");
    case Kind::SaveFile:
        return pick(language, "Salvar como", "Guardar como", "Save As");
    case Kind::Printer:
        return pick(language, "Imprimir", "Imprimir", "Print");
    // A modal dialog brings its own window title, so there is none to look up.
    case Kind::Modal:
        break;
    }
    return {};
}

QString Prompts::yesCaption(int language) {
    return pick(language, "&Sim", "&Sí", "&Yes");
}
QString Prompts::noCaption(int language) {
    return pick(language, "&Não", "&No", "&No");
}
QString Prompts::okCaption(int language) {
    return pick(language, "OK", "OK", "OK");
}

// Each call uses up one queued answer, so answers must be queued in the order the prompts will ask
// for them. The script is consulted only while the queue is empty.
Prompts::Answer Prompts::answer(const Request& request) {
    State& s = state();
    if (!s.queue.isEmpty())
        return s.queue.dequeue();
    if (s.script)
        return s.script(request);
    return Answer{};
}

bool Prompts::messageBox(Kind kind, const QString& text) {
    return messageBox(kind, text, BoxTexts{});
}

bool Prompts::messageBox(Kind kind, const QString& text, const BoxTexts& texts) {
    const int lang = LanguageDispatcher::uiLanguage();
    const QString caption = texts.title.isEmpty() ? title(kind, lang) : texts.title;
    record(Shown{kind, caption, text});
    if (scripted())
        return answer(Request{kind, caption, text, {}, {}, nullptr}).accepted;

    // Built without standard buttons, since the buttons added below carry captions in the chosen
    // language or the form's own.
    Centred<QMessageBox> box(iconOf(kind), caption, text, QMessageBox::NoButton, dialogParent());
    if (kind == Kind::Confirmation || texts.yesNo) {
        QPushButton* yes =
            box.addButton(texts.yes.isEmpty() ? yesCaption(lang) : texts.yes, QMessageBox::YesRole);
        box.addButton(texts.no.isEmpty() ? noCaption(lang) : texts.no, QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        // With custom buttons the result of exec() does not tell which one was pressed, so the
        // clicked button is compared. Closing the box without pressing Yes counts as No.
        return box.clickedButton() == yes;
    }
    box.addButton(texts.ok.isEmpty() ? okCaption(lang) : texts.ok, QMessageBox::AcceptRole);
    box.exec();
    // A real box with just an OK button reports true however it is closed; in scripted mode the
    // answer's accepted flag is returned for this kind too.
    return true;
}

void Prompts::information(const QString& text) {
    messageBox(Kind::Information, text);
}
void Prompts::warning(const QString& text) {
    messageBox(Kind::Warning, text);
}
void Prompts::error(const QString& text) {
    messageBox(Kind::Error, text);
}
bool Prompts::confirm(const QString& text) {
    return messageBox(Kind::Confirmation, text);
}
bool Prompts::message(Kind kind, const QString& text, const BoxTexts& texts) {
    return messageBox(kind, text, texts);
}

QString Prompts::openFileName(const QString& caption, const QString& directory,
                              const QString& filter) {
    const QString t =
        caption.isEmpty() ? title(Kind::OpenFile, LanguageDispatcher::uiLanguage()) : caption;
    // For the file dialogs the text of the record is the starting folder or the proposed file, not
    // a message.
    record(Shown{Kind::OpenFile, t, directory});
    if (scripted()) {
        const Answer a = answer(Request{Kind::OpenFile, t, {}, directory, filter, nullptr});
        // An accepted answer without a file name gives an empty string, which the caller reads as
        // a cancel. The default answer is of that sort, so a test that wants a file must supply
        // its name.
        return a.accepted ? a.fileName : QString();
    }
    Centred<QFileDialog> dialog(dialogParent(), t, directory, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString Prompts::saveFileName(const QString& caption, const QString& proposed,
                              const QString& filter, bool confirmOverwrite) {
    const QString t =
        caption.isEmpty() ? title(Kind::SaveFile, LanguageDispatcher::uiLanguage()) : caption;
    record(Shown{Kind::SaveFile, t, proposed});
    if (scripted()) {
        Request request{Kind::SaveFile, t, {}, proposed, filter, nullptr};
        // Handed on so that a script can check whether the real dialog would have asked about
        // replacing a file.
        request.confirmOverwrite = confirmOverwrite;
        const Answer a = answer(request);
        return a.accepted ? a.fileName : QString();
    }
    Centred<QFileDialog> dialog(dialogParent(), t, proposed, filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's option is worded the other way round, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

std::unique_ptr<QPrintDialog> Prompts::makePrinterDialog(QPrinter& printer, const QString& caption,
                                                         bool allowPrintToFile,
                                                         const QString& proposedFile) {
    // The dialog takes the file it proposes from the printer as it is built. A file name also
    // switches the printer to PDF, which the dialog would then select instead of the printer:
    // the name is lent for the building only, and the printer given back as it came.
    const bool propose =
        allowPrintToFile && !proposedFile.isEmpty() && printer.outputFileName().isEmpty();
    // Saved before the name is lent, since setting a name can change the format. A name is lent
    // only to a printer that has none, so clearing it later loses nothing.
    const QPrinter::OutputFormat format = printer.outputFormat();
    if (propose)
        printer.setOutputFileName(proposedFile);
    std::unique_ptr<QPrintDialog> dialog =
        std::make_unique<Centred<QPrintDialog>>(&printer, dialogParent());
    if (propose) {
        // The name is cleared before the format is restored, because clearing it can change the
        // format as well; in the other order the saved format could be lost.
        printer.setOutputFileName(QString());
        printer.setOutputFormat(format);
    }
    dialog->setWindowTitle(caption);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, allowPrintToFile);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog;
}

bool Prompts::printerDialog(QPrinter& printer, const QString& caption, bool allowPrintToFile,
                            const QString& proposedFile) {
    const QString t =
        caption.isEmpty() ? title(Kind::Printer, LanguageDispatcher::uiLanguage()) : caption;
    record(Shown{Kind::Printer, t, printer.printerName()});
    if (scripted()) {
        Request request{Kind::Printer, t, printer.printerName(), {}, {}, nullptr};
        // The script sees the proposed file only where printing to a file is allowed, as the user
        // would.
        request.directory = allowPrintToFile ? proposedFile : QString();
        const Answer a = answer(request);
        // A file name answers "print to file", as choosing it in the dialog would.
        if (a.accepted && !a.fileName.isEmpty()) {
            // The format is set explicitly so that the output is PDF whatever the ending of the
            // file name.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(a.fileName);
        }
        return a.accepted;
    }
    const std::unique_ptr<QPrintDialog> dialog =
        makePrinterDialog(printer, t, allowPrintToFile, proposedFile);
    return dialog->exec() == QDialog::Accepted;
}

void Prompts::centreOverActiveWindow(QWidget* window) {
    const QWidget* over = promptAnchor(window);
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window manager frames the prompt as it frames the window below it.
    const QRect outer = over ? over->frameGeometry() : screen->availableGeometry();
    // The difference between the framed and the bare size is the space taken by borders and title
    // bar: a window of 800x600 framed as 816x639 gives 16x39. A prompt of 300x150 is then placed
    // as a rectangle of 316x189.
    const QSize frame = over ? outer.size() - over->size() : QSize();
    QRect r(QPoint(0, 0), window->size() + frame);
    r.moveCenter(outer.center());
    const QRect room = screen->availableGeometry();
    // QRect's right() is the last pixel inside, hence the +1: in a room from 0 to 1919 a window
    // 400 wide may start at 1520 at the latest. The outer max wins when the window is wider than
    // the room, so its left edge, and below its top edge, stays visible.
    r.moveLeft(std::max(room.left(), std::min(r.left(), room.right() - r.width() + 1)));
    r.moveTop(std::max(room.top(), std::min(r.top(), room.bottom() - r.height() + 1)));
    // For a top-level window move() places the corner of the frame, which is why the rectangle
    // includes the frame.
    window->move(r.topLeft());
}

int Prompts::exec(QDialog* dialog) {
    record(Shown{Kind::Modal, dialog->windowTitle(), dialog->objectName()});
    if (!scripted())
        return dialog->exec();

    // Runs inside the dialog's own event loop, i.e. once the dialog is showing.
    QPointer<QDialog> guard(dialog);
    // Queued before exec() starts its loop, as nothing after exec() runs until the dialog closes.
    // With the dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [guard] {
        if (!guard || !guard->isVisible())
            return;
        // A copy, because the hook may call setModalHook() or reset() and so replace the stored
        // function while it is running.
        const ModalHook hook = state().hook;
        if (hook) {
            // Makes the dialog the active window for the hook, so that code depending on focus,
            // and promptAnchor() for a nested prompt, finds it.
            QApplication::setActiveWindow(guard);
            // An exception must not travel through Qt's event loop. After a failure the code below
            // still closes the dialog, so exec() returns and does not wait for a person.
            try {
                hook(guard);
            } catch (...) {
                qWarning("A modal hook failed; the dialog is closed");
            }
        }
        // Tested again because the hook may have closed or deleted the dialog. Prompts the hook
        // opened have taken their answers from the same queue before this one.
        if (guard && guard->isVisible()) {
            const Answer a = answer(Request{
                Kind::Modal, guard->windowTitle(), guard->objectName(), {}, {}, guard.data()});
            guard->done(a.accepted ? QDialog::Accepted : QDialog::Rejected);
        }
    });
    return dialog->exec();
}

// Scripted mode starts even when an empty script is given; prompts then get the default answer
// once the queue is empty.
void Prompts::setScript(Script script) {
    state().script = std::move(script);
    state().scripted = true;
}

void Prompts::enqueue(const Answer& answer) {
    state().queue.enqueue(answer);
    state().scripted = true;
}

void Prompts::setModalHook(ModalHook hook) {
    state().hook = std::move(hook);
    state().scripted = true;
}

void Prompts::record(const Shown& shown) {
    // Only tests read the record; in production it would grow for as long as the module runs.
    if (state().scripted)
        state().log.append(shown);
}

bool Prompts::scripted() {
    return state().scripted;
}

void Prompts::reset() {
    state() = State{};
}

// Refers to the live list: later prompts extend it, and clearLog() or reset() empties it, so a
// caller who needs a snapshot must copy it.
const QList<Prompts::Shown>& Prompts::log() {
    return state().log;
}

// Leaves scripted mode, the queued answers, the script and the hook in place, unlike reset().
void Prompts::clearLog() {
    state().log.clear();
}

} // namespace platform
