#pragma once

#include <QDialog>
#include <QString>
#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

/// The error window and the application's handler for every failure that a form does not
/// handle itself (installed by DBSync).
///
/// Translate shows the text that the database derives for the raw message, keeping the raw
/// message as technical information; a failure marked "CTB_ONLINE" comes from the online
/// accounting instead: the inconsistencies are recorded, listed when there are any, and reset.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    ~TF_Erro() override;

    /// Creates the controls and the artwork.
    void buildLayout();

    /// The application's exception handler. Sender is not used; of E only the message is read.
    /// Database failures of the lookup or of the accounting flow propagate.
    void Translate(QObject* Sender, const std::exception& E);

    /// Closes the window with the OK result (also Enter in the memo and "Fechar").
    void SpeedButton1Click(QObject* Sender);
    /// Puts the displayed and the technical message on the clipboard.
    void Copiarinformaestcnicas1Click(QObject* Sender);

    /// The clipboard text: the headers, the memo's lines and the technical message, each
    /// item followed by CR LF.
    QString informacoesTecnicas() const;
    /// The raw message of the last failure shown.
    const QString& mensagemTecnica() const { return sMensagemTecnica; }

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// The window closes on "&OK" or Enter only: Escape is not one of its keys.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ProcessarInconsistencias();

    QString sMensagemTecnica;
};

/// The module's one error window, created at load and released by LibExit.
extern TF_Erro* F_Erro;
