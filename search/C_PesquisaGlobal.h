#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;

namespace platform {
class Query;
class QueryTableModel;
} // namespace platform

/// The older search dialog: the caller writes the whole statement into Query (with the bind
/// parameter WordSearch compared with LIKE when the word search is used), sets ResultField and
/// WordSearch, and calls Open(). Besides the chosen value it keeps every column of the chosen
/// row for GetResults(). A title click sorts by that column, ascending then descending.
class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal() override;

    /// The caller's statement; reads forward only, the grid keeps what it has read.
    std::unique_ptr<platform::Query> Query;
    /// 1-based column whose value Open() returns.
    int ResultField = 1;
    /// Shows the word-search panel and binds WordSearch.
    bool WordSearch = false;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioConteudo = nullptr;
    QRadioButton* RadioIniciado = nullptr;
    QRadioButton* RadioFinalizado = nullptr;
    QLineEdit* Word_Search = nullptr;
    QPushButton* B_Pesquisa = nullptr;
    QTableView* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Pesquisar2 = nullptr;

    /// Shows the dialog modally. On OK: the value of column ResultField of the row under the
    /// grid cursor (Null for an empty list), and every column of that row kept for
    /// GetResults(). On cancel: Null, the kept values stay. The query is closed either way.
    QVariant Open();
    /// Column index (from 1) of the row kept by the last confirmed call; throws
    /// std::out_of_range outside 1..number of columns.
    QVariant GetResults(int index) const;

    void FormShow(QObject* Sender);
    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    /// Binds the word (by the chosen mode) and reopens the query.
    void B_PesquisaClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void DBGrid1TitleClick(int Column);
    void Pesquisar1Click(QObject* Sender);
    void Pesquisar2Click(QObject* Sender);
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);

    /// Sorts the query behind grid by one of its columns on the server: ascending, or
    /// descending when it is already sorted ascending by that column. When the sorted statement
    /// fails, shows "Erro no filtro!", puts the old statement back, reopens it and ends
    /// quietly. Does nothing for a grid that does not show a query.
    void OrdenaPorColuna(QTableView* Grid, int Column);
    /// The statement text OrdenaPorColuna runs: text is the current statement ending with a
    /// line break, column the clicked column's name.
    static QString textoOrdenado(const QString& text, const QString& column);

    platform::QueryTableModel* model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindWord();
    void openQuery();
    void closeQuery();

    platform::QueryTableModel* m_model = nullptr;
    QList<QVariant> Results;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
