#pragma once

#include "C_Form5.h"

#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QTableView;
class QToolButton;

namespace platform {
class Query;
class QueryTableModel;
} // namespace platform

/// "Inconsistências Contábeis": the accounting inconsistencies that the database recorded
/// when its online accounting rejected an operation, in a grid with a row-count footer.
///
/// Created by the error window for one listing and released afterwards.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    /// Tool bar, grid and footer; opens Q_Inconsistencia.
    void buildLayout() override;
    /// Fills sEmpresaContabil and sPeriodoContabil from the database session.
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;

    /// The name of the session's current company ("<Todas>" for code 0).
    QString sEmpresaContabil;
    /// The server's date twice: "dd/mm/yyyy a dd/mm/yyyy".
    QString sPeriodoContabil;

    /// The recorded inconsistencies on "Data_Base", by date and kind.
    std::unique_ptr<platform::Query> Q_Inconsistencia;
    /// The grid's view of Q_Inconsistencia.
    platform::QueryTableModel* DS_Inconsistencia = nullptr;
    QWidget* ToolButton1 = nullptr;
    QToolButton* B_Imprime = nullptr;
    QTableView* cxGrid1 = nullptr;
    QLabel* cxGrid1Footer = nullptr;

    /// Shows the query's current result in the grid and the footer (after it was reopened).
    void atualizarGrade();

    /// The statement of Q_Inconsistencia, line by line.
    static QStringList sqlInconsistencia();
};

/// The listing of the current inconsistency flow; nullptr outside it.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
