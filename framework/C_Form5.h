#pragma once

#include "C_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

/// The single-record form: the exit button "&Sair" (also on Escape through the context menu's
/// `Sair1`), Enter moving to the next field as Tab does, and the life-cycle hooks.
///
/// Key preview: the form sees every key typed into one of its controls before the control
/// does (FormKeyPress). Every handler runs behind the handler boundary.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr);
    ~TF_Single_Form5() override;

    void buildLayout() override;

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    /// Closes the form.
    virtual void B_SairClick(QObject* Sender);
    /// Clicks B_Sair, so whatever handles B_Sair's click handles Escape too.
    virtual void Sair1Click(QObject* Sender);
    /// Lets pending paint work run so the windows behind repaint before the form finishes.
    virtual void FormCreate(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);
    /// Enter: a grid moves to its next column (wrapping to 0) and still gets the key; a
    /// multi-line box gets it; anywhere else it is swallowed and the focus moves on as with Tab.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void FormShow(QObject* Sender);

    /// Takes the focus away from the control that has it, running that control's leave
    /// handling first. False when the handling kept the focus (a refused value, an abort).
    virtual bool commitFocusedField();

    /// Runs the FormDestroy chain once, whichever way the form is destroyed.
    void runFormDestroy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_destroyRun = false;
};
