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
class Report;
class ReportElement;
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
    /// Prints Relatorio on the printer (through the printer dialog).
    void B_ImprimeClick(QObject* Sender);
    /// Puts the header texts into the report's labels.
    void RelatorioBeforePrint(QObject* Sender);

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
    /// The grid's footer row; its cell lies under the "Empresa" column.
    QWidget* cxGrid1FooterRow = nullptr;
    QLabel* cxGrid1Footer = nullptr;

    /// The printed listing, A4 portrait, over Q_Relatorio.
    std::unique_ptr<platform::Report> Relatorio;
    /// The rows of Q_Inconsistencia read once more, forward, for printing.
    std::unique_ptr<platform::Query> Q_Relatorio;
    platform::ReportElement* pplbEmpresa = nullptr;
    platform::ReportElement* pplbPeriodo = nullptr;

    /// Shows the query's current result in the grid and the footer (after it was reopened).
    void atualizarGrade();

    /// The statement of Q_Inconsistencia, line by line.
    static QStringList sqlInconsistencia();

private:
    void buildRelatorio();
    /// Keeps the footer cell under the first column as it is resized or scrolled.
    void placeFooter();
};

/// The listing of the current inconsistency flow; nullptr outside it.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
