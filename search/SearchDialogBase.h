#pragma once

#include "SearchStatement.h"
#include "pgStyle.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QVariant>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QRadioButton;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

namespace platform {
class Query;
class QueryTableModel;
} // namespace platform

/// What the search dialogs share: a query on "Data_Base" shown in a grid that reads rows as it
/// scrolls, the word-search controls (column, comparison, word, case buttons), the tool
/// buttons, the two context menus and the keys. The dialogs lay these out themselves.
///
/// The query reads forward only: the grid keeps the rows it has read, so a search over a big
/// table costs the rows on screen, not the table.
class SearchDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit SearchDialogBase(QWidget* owner = nullptr);
    ~SearchDialogBase() override;

    /// Style of the running call: 1 with the word-search panel, 0 without.
    int Tag = 0;

    std::unique_ptr<platform::Query> Query;
    QTableView* DBGrid1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    /// The predicate that follows the column expression in the filter line for the comparison
    /// item operador, with valor bound to the query as its parameter (never spliced into the
    /// text). See SearchPredicate::build().
    QString Predicado(const QString& operador, const QString& valor);

    /// The grid's model; rows read so far.
    platform::QueryTableModel* model() const { return m_model; }
    /// Rows read so far (at least two whenever the result has two or more).
    int rowsRead() const;

    /// End and Ctrl+End in the grid: reads the rest of the result in batches while the window
    /// stays responsive (a progress window with Cancel shows when it takes long), then puts
    /// the cursor on the last row. Only the rows around the view and a bounded cache stay in
    /// memory. Cancel stops on the last row read so far.
    void goToLastRow();
    /// True while goToLastRow() is still reading.
    bool readingOn() const;
    /// Rows of the result whose values the grid keeps in memory at most (whole batches).
    static constexpr int cachedRowLimit = 16 * 256;

    // Handlers the dialogs share (named as their layouts name them).
    /// The modal result OK.
    void B_OKClick(QObject* Sender);
    /// The modal result Cancel.
    void B_CancelaClick(QObject* Sender);
    /// Presses B_OK.
    void DBGrid1DblClick(QObject* Sender);
    /// Orders by the clicked column (always ascending), keeping the filter.
    void DBGrid1TitleClick(int Column);
    /// Key code 13 runs the dialog's search.
    void Word_SearchKeyDown(QObject* Sender, int Key);
    /// F3: the dialog's search.
    void Pesquisar1Click(QObject* Sender);
    /// Enter on the form's menu: presses B_OK.
    void OK1Click(QObject* Sender);
    /// Escape: presses B_Cancela.
    void Cancela1Click(QObject* Sender);
    /// Enter in Word_Search: the search, then the focus to the grid (also when several hits
    /// end the search quietly), so Down and Enter go on in the list.
    void Localizar1Click(QObject* Sender);

protected:
    /// Puts model under the grid (the dialog owns it).
    void setGridModel(platform::QueryTableModel* model);
    /// Adds the comparison items in the dialog's order.
    void setComparisons(const QStringList& items);

    /// The case mode of the checked case button.
    SearchStatement::CaseMode caseMode() const;
    /// Steps of a search up to the changed statement: the filter line of the chosen column,
    /// case mode and comparison replaces the previous one. The query is closed, the grid empty.
    void replaceFilter();
    /// Opens the query, shows its first rows with the grid cursor on the first row and runs
    /// afterOpen(). A failure leaves the grid empty and propagates.
    void openQuery();
    /// Closes the query and empties the grid.
    void closeQuery();
    /// Sizes the grid's columns to the rows on screen within the grid's width: narrow columns
    /// whole, the widest cut to a common cap when all do not fit, room left to the last.
    void fitColumns();
    /// Value of a result column on the row under the grid cursor; Null when the grid is empty
    /// or there is no result (a search the database refused). Throws std::out_of_range for a
    /// column the result does not have.
    QVariant currentValue(int column) const;
    /// Moves the grid cursor to a row.
    void setCurrentRow(int row);

    virtual void afterOpen() {}
    /// After each opening, once afterOpen() ran: fitColumns() unless the dialog has its own rule.
    virtual void sizeColumns() { fitColumns(); }
    /// The dialog's search button (B_Localiza or B_Pesquisa), run by Enter in Word_Search, F3
    /// and Localizar1.
    virtual void runSearch() = 0;

    /// Closes the query when a call ends, however it ends.
    struct QueryCloser {
        SearchDialogBase* form;
        ~QueryCloser() { form->closeQuery(); }
    };
    /// Open's statement set-up: the caller's SELECT wrapped with the two marker lines (and the
    /// ordering line when orderField is given), then opened. Throws as openQuery().
    void openWrapped(const QString& sql, const QString& orderField);

    /// The two context menus: Pesquisar1 (F3, with searchCaption), a separator when asked,
    /// OK1 (Enter), Cancela1 (Escape); Localizar1 (Enter) on Word_Search; then their keys.
    void buildMenus(const QString& searchCaption, bool separatorAfterSearch);
    /// Word-search panel: column, comparison and word on the first row, the case buttons in a
    /// row below or in a column beside (over two rows). Returns the panel's grid for a dialog's
    /// own additions.
    enum class CaseButtons { Below, Beside };
    QGridLayout* layOutWordPanel(CaseButtons where = CaseButtons::Below);
    /// Tool bar, word-search panel, the grid taking the rest, then `below` when given.
    void layOutForm(QWidget* below = nullptr);

public:
    /// The same for any search form (the older dialog has no common base).
    static void layOutSearchForm(QWidget* form, QWidget* toolBar, QWidget* panel, QWidget* grid,
                                 QWidget* below = nullptr);

protected:
    /// Double click confirms; a title click orders by that column.
    void wireGridClicks();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

    /// Word_Search, its context menu and the shortcuts of both menus.
    void wireKeysAndMenus();
    /// The white tool bar at the top with B_OK and B_Cancela.
    void buildToolBar();
    /// The search button "&Localizar" ("Localiza um registro") after B_OK and B_Cancela,
    /// disabled until a word is typed.
    QToolButton* addLocalizaButton();
    /// Shows or hides a button of ToolBar1 (the bar shows its actions, not the widgets).
    void setToolButtonVisible(QToolButton* button, bool visible);
    /// An action of a context menu: caption, keys, and the handler behind the boundary.
    QAction* addMenuAction(QMenu* menu, const QString& name, const QString& caption,
                           const QList<QKeySequence>& keys, std::function<void()> handler);

private:
    void readOnBatch();
    void stopReadingOn();
    void showLastRow();

    platform::QueryTableModel* m_model = nullptr;
    QTimer* m_readOn = nullptr;
    QProgressDialog* m_progress = nullptr;
    QElapsedTimer m_readingFor;
};
