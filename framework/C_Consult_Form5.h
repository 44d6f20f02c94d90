#pragma once

#include "C_Form5.h"

#include <QStringList>

class QTableView;
class QToolButton;

/// The consultation form: a search button that first commits the field being edited, and
/// grid title clicks that re-sort the grid's query on the database server.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr);
    ~TF_Consult_Form5() override;

    void buildLayout() override;

    QWidget* ToolButton1 = nullptr;
    QToolButton* B_Localiza = nullptr;
    QToolButton* b_detalhe = nullptr;
    QToolButton* b_imprime = nullptr;
    QToolButton* b_grafico = nullptr;

    /// Takes the focus away from the field being edited, so its exit validation and lookup run
    /// before the search. When that handling refuses or aborts, this aborts silently, and a
    /// descendant that called it first does not search.
    virtual void B_LocalizaClick(QObject* Sender);

    /// Title click of a grid over a platform::QueryTableModel: sorts the query by the clicked
    /// column on the server (hourglass cursor meanwhile) and shows the re-opened result.
    virtual void CliqueTitulo(QTableView* Grid, int Column);
    /// Sends the title clicks of grid to CliqueTitulo.
    void bindTitleClick(QTableView* grid);

    /// The statement lines with the sort replaced: everything from the last
    /// "/* Clausula ORDER BY */" line on is dropped (or "/* Clausula WHERE */" appended when
    /// there is none), then the ORDER BY marker and `ORDER BY "field"` are appended.
    static QStringList sqlOrdenadoPor(const QStringList& sql, const QString& fieldName);
};
