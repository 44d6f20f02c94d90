#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class PageThumbnails;
class TNumEdit;

namespace platform {
class PageViewer;
class Report;
} // namespace platform

/// "Visualização": the module's preview of a report, maximised, with printing, page
/// navigation, zoom, a status line and keyboard scrolling from the page box.
///
/// The report is laid out into the viewer when the page box first receives the focus after the
/// window is shown, once per showing; the first page is on screen while the rest is laid out.
/// Made by platform::Application::createForm(); shown by Execute().
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;

    /// Creates the components.
    void buildLayout();

    /// Attaches `Report` to the viewer and shows the window modally; returns when it closes.
    /// The caller owns the report and releases the window afterwards.
    void Execute(platform::Report* Report);
    /// A preview window of its own for one report, gone when it closes: what a report printed
    /// to the screen without a viewer shows (installed with Report::setScreenPresenter()).
    static void ShowReport(platform::Report& Report);
    /// Shows the pages of a report archive (platform::ReportArchive) modally, without a report
    /// or its data; returns when the window closes. A file that cannot be read whole is
    /// refused (ReportError) before the window shows.
    void ExecuteArchive(const QString& path);

    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QWidget* ToolButton7 = nullptr;
    QWidget* Panel4 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    platform::PageViewer* ppViewer1 = nullptr;
    /// The small pages beside the viewer; a click goes to the page.
    PageThumbnails* Miniaturas = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* L_Status = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Irparapgina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;

    void FormShow(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void NumEdit1Enter(QObject* Sender);
    void NumEdit1Exit(QObject* Sender);
    void NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void AdrockComboBox1Change(QObject* Sender);
    void ppViewer1PageChange(QObject* Sender);
    void ppViewer1StatusChange(QObject* Sender);

    /// The report has been laid out into the viewer during this showing.
    bool executed() const { return Executed; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Executed = false;
    bool m_archive = false;
    bool m_closing = false;
};

/// The preview window of the report being shown; nullptr when none.
extern TF_Preview* F_Preview;
