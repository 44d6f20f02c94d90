#pragma once

#include "SearchDialogBase.h"

class QToolButton;

/// The search dialog the report form calls: runs the caller's SELECT wrapped as a derived
/// table, lets the user filter it by a word on one column and sort it by a column title, and
/// returns one column of the chosen row. A column named ROWID is never shown nor offered.
///
/// One instance lives for the module; the case buttons, the word and (after a pgSingle call)
/// the column list keep their state from one call to the next.
class TF_PesquisaGlobal5 : public SearchDialogBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);

    QToolButton* B_Localiza = nullptr;

    /// Shows the dialog modally over the caller's SELECT (no trailing semicolon).
    /// ResultField: 1-based column whose value is returned (with the column's own type).
    /// DefaultField: 1-based column preselected for searching, counting a ROWID column.
    /// DefaultOperator: 1-based comparison (1 "Iniciado", 2 "Finalizado", 3 "Contendo", 4 "=" ...).
    /// OrderField: result column to order by, empty for the database's order.
    /// Returns the value on OK, Null on cancel or for an empty list. A statement the database
    /// rejects throws before the dialog shows.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString& OrderField);

    /// Replaces the filter line, reopens; one hit confirms the dialog, two or more put the
    /// cursor on the first row and end with a silent abort, none leaves the grid empty.
    void B_LocalizaClick(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void FormShow(QObject* Sender);
    void QueryAfterOpen();

    /// The comparison items, in the order DefaultOperator counts them.
    /// The comparison box's items, in this dialog's order. A function, not a static list:
    /// the start-up block builds dialogs while the library's statics may be uninitialised.
    static QStringList comparisons();

protected:
    void afterOpen() override { QueryAfterOpen(); }
    void runSearch() override;
    void showEvent(QShowEvent* event) override;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
