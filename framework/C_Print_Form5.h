#pragma once

#include "platform/ui/Prompts.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QFrame;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace platform {
class Query;
class Report;
class TranslationTable;
class Workbook;
} // namespace platform

/// Base of the module's report windows: the tool bar (view, print and exit; export and send
/// hidden), Enter moving to the next field, the caption table in three languages, and the
/// guarded view and print buttons: the click handlers a descendant binds to B_Visualiza and
/// B_Imprime are captured by FormCreate and run behind a guard that first commits the field
/// being edited and refuses a second start while one runs.
///
/// Created through platform::Application::createForm(): construct, buildLayout() (a descendant
/// binds its handlers there, after the base), then the FormCreate chain.
class TF_Print_Form5 : public QDialog {
    Q_OBJECT
public:
    /// A click handler: the button clicked arrives as Sender.
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TF_Print_Form5(QWidget* owner = nullptr);
    ~TF_Print_Form5() override;

    /// Creates the components and binds the base's own click handlers. Descendants call the
    /// base first, then add their components and bind their handlers with setOnClick().
    virtual void buildLayout();

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Exportar = nullptr;
    QToolButton* B_Envia = nullptr;
    QToolButton* B_Sair = nullptr;
    QWidget* ToolButton1 = nullptr;
    platform::TranslationTable* siLang_F_Print_Form5 = nullptr;
    /// The spreadsheet writer of exportar_excel2; its sheets accumulate over the exports made
    /// with this form object.
    std::unique_ptr<platform::Workbook> XLS;

    /// The form's top-to-bottom layout: the tool-bar strip first; descendants add below.
    QVBoxLayout* formLayout() const { return m_layout; }

    /// Binds the click handler of a button (replacing the one bound before).
    void setOnClick(QToolButton* button, TNotifyEvent handler);
    /// The handler bound to a button now (empty when none).
    TNotifyEvent onClick(QToolButton* button) const;

    /// Captures the handlers bound to B_Visualiza and B_Imprime and binds the guarded wrappers
    /// in their place. Descendants call the base first.
    virtual void FormCreate(QObject* Sender);
    /// Enter in a grid moves to its next column (wrapping to 0) and the grid still gets it; in a
    /// multi-line box it stays; anywhere else it is swallowed and the focus moves on.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void FormShow(QObject* Sender);
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    /// Close the form.
    virtual void B_SairClick(QObject* Sender);
    virtual void ToolButton6Click(QObject* Sender);
    /// Runs the printer dialog; its answer is not used.
    virtual void B_ConfiguraClick(QObject* Sender);

    /// The guarded view and print clicks: the focused field's leave handling runs first (an
    /// abort there ends the click), a second start while one runs ends silently, then the
    /// captured handler runs with Sender; the guard is cleared however it ends. Failures
    /// propagate to the caller (the handler boundary).
    void ExecutaVisualiza(QObject* Sender);
    void ExecutaImprime(QObject* Sender);
    /// True while a guarded handler runs.
    bool botaoClicado() const { return BotaoClicado; }

    /// Shows the report in a new preview window (F_Preview) and returns when it closes; the
    /// window is released afterwards, also when it failed. The report's device is not changed.
    void Preview(QObject* Sender, platform::Report* Report);
    /// Opens the export dialog (TF_RelatorioExportar) for a query, a report and a column count,
    /// modally, and releases it when it closes.
    void exportar_relatorio(platform::Query* Q_Registro, platform::Report* ppRelatorio,
                            int NumeroTotalColunas);
    /// Prints the report to the PDF file caminho (asking before replacing a file; No ends
    /// quietly), then reports success. The report's data set is read from its first row (run
    /// again when already read). The report keeps the PDF device afterwards. Failures
    /// propagate to the application's error handling; no partial file is left under caminho.
    void exportar_pdf(platform::Report* ppRelatorio, const QString& caminho);

    /// Writes every column and row of an open query to the spreadsheet file caminho: the data
    /// sheet "Relatório" first, then the empty sheets appended by this object's exports so far;
    /// a header row of display labels; cells by the rule of every export (QuerySheetWriter).
    /// The rows are read from the first, the query run again when it was already read. Replaces
    /// the file without asking, then offers to open it. Any failure (closed query, bad path,
    /// full disk) shows the export's error message instead (then the cause of a failed write);
    /// no file is left half written.
    void exportar_excel2(platform::Query* Q_Registro, const QString& caminho);
    /// The spreadsheet export with column widths: the leading NumeroTotalColunas fields (0: all)
    /// of the query, cells as exportar_excel2 writes them (no labels when there are no rows).
    /// Asks before replacing a file; failures propagate to the application's error handling.
    void exportar_excel(platform::Query* Q_Registro, const QString& caminho,
                        int NumeroTotalColunas);
    /// Opens a written file in the desktop's default application; warns when nothing can.
    void AbrirArquivoExportado(const QString& caminho);

    /// The standard message boxes' title and buttons of this form, in its current language.
    platform::Prompts::BoxTexts textosCaixa(platform::Prompts::Kind kind) const;
    /// The same for a language (1 Portuguese, 2 Spanish, 3 English; others as 1).
    static platform::Prompts::BoxTexts textosCaixa(platform::Prompts::Kind kind, int language);
    /// The form's language: its translation component's, 1 when it has no dispatcher.
    int idioma() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// The report window has no Escape shortcut: a stray Escape must not throw away the filters
    /// typed so far, so the dialog's own Escape-rejects is switched off.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void executaGuardado(const TNotifyEvent& handler, QObject* Sender);
    void dispatchClick(QToolButton* button);
    void buildTranslations();
    void escreverPlanilha(platform::Query* query, const QString& caminho);
    bool confirmarSobrescrita(const QString& caminho);

    bool BotaoClicado = false;
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;
    QHash<QToolButton*, TNotifyEvent> m_onClick;
    QVBoxLayout* m_layout = nullptr;
    bool m_placed = false;
};

/// The print form object of the export dialog currently open, nullptr when none.
extern TF_Print_Form5* F_Print_Form5;
