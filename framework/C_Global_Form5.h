#pragma once

#include <QDialog>

class QFrame;
class QToolBar;
class QVBoxLayout;

/// Root of the framework's form chain: the window frame and the white tool-bar strip across
/// the top. No behaviour of its own.
///
/// Forms are made by platform::Application::createForm(): construct, buildLayout(), then the
/// FormCreate chain. The components below exist once buildLayout() has run.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr);
    ~TF_Global_Form5() override;

    /// Creates the components. Descendants call the base first, then add their own.
    virtual void buildLayout();

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel_Separator_1 = nullptr;

    /// The form's top-to-bottom layout: the strip first; descendants add their client area.
    QVBoxLayout* formLayout() const { return m_layout; }

protected:
    /// Centred on the screen as it first shows; with a single border it keeps its size.
    void showEvent(QShowEvent* event) override;
    /// Descendants with a sizeable border say so in their constructor.
    void setSizeableBorder(bool on) { m_sizeable = on; }

private:
    QVBoxLayout* m_layout = nullptr;
    bool m_sizeable = false;
    bool m_placed = false;
};
