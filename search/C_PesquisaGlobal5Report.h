#pragma once

#include "SearchDialogBase.h"
#include "TParametrosPesquisa.h"

#include <QStringList>
#include <optional>

class QCheckBox;
class QToolButton;
class SelecaoQueryModel;

/// The search dialog for report parameters: the scheme of TF_PesquisaGlobal5, with several
/// rows ticked and returned at once, a filter on the rows' active flag ("Ativos", "Inativos";
/// inactive rows red), and the call described by parametrosPesquisa instead of arguments.
/// Ticks live only in the dialog's copy of the rows; nothing is written to the database.
class TF_PesquisaGlobal5Report : public SearchDialogBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    QTableView* cxGrid1 = nullptr;
    QToolButton* B_Localiza = nullptr;
    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;

    /// Shows the dialog over parametrosPesquisa, after its first search (which may confirm it
    /// at once). On OK: the text of column ResultField of every ticked row in query order (in
    /// multi-selection; of the only row when the result has one), or of the row under the
    /// cursor; then the parameters are reset. On cancel: no list. A failure of its own steps
    /// is not shown: the parameters are reset and the result is no list, or the list as far
    /// as it was filled.
    std::optional<QStringList> Open();

    /// Puts every field of parametrosPesquisa back to its default.
    void ReiniciaParametros();
    /// Closes the query and writes the unfiltered statement.
    void PreparaConsulta();

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    /// Any close but OK resets the parameters; the close itself is never refused.
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    /// Searches from the unfiltered statement with the word filter and the active-flag line;
    /// one hit confirms, several end quietly on the first row, none leaves the grid empty.
    void B_LocalizaClick(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void chkAtivosClick(QObject* Sender);
    void chkInativosClick(QObject* Sender);
    void cxGrid1DBTableView1DblClick(QObject* Sender);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);

    void done(int r) override;

    /// The comparison box's items, in this dialog's order. A function, not a static list:
    /// the start-up block builds dialogs while the library's statics may be uninitialised.
    static QStringList comparisons();
    /// Result columns the grid can bind: the check column, nine data columns, the flag.
    static constexpr int gridColumns = 11;

protected:
    void runSearch() override;
    /// Its columns follow its own rule (applyColumns, from afterOpen).
    void sizeColumns() override {}
    void afterOpen() override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Tick { All, None, Invert };
    void setTicks(Tick how);
    void bindColumns();
    void applyColumns();
    void fillResult(QStringList& out);

    SelecaoQueryModel* m_selecao = nullptr;
    int m_closeResult = QDialog::Rejected;
    int m_activeColumn = -1; ///< model column of the active flag, hidden
    int m_entries = -1;      ///< column-list entries that decide the sizing; -1 before binding
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
