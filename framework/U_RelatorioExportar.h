#pragma once

#include "C_Consult_Form5.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TF_Print_Form5;

namespace platform {
class Query;
class Report;
} // namespace platform

/// The export dialog: a format ("Excel" or "PDF") and a target path; "&Salvar" writes the
/// query's rows to a spreadsheet or prints the report to a PDF file. The exports run on a hidden
/// print form object that lives as long as the dialog, so the spreadsheet exports of one showing
/// share one workbook (each adds an empty sheet).
///
/// Created through platform::Application::createForm(), given its three fields, shown modally
/// and destroyed through Application::destroyForm() (which releases the hidden print form).
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    void buildLayout() override;

    /// Rows of the spreadsheet export; not owned.
    platform::Query* Q_Registro = nullptr;
    /// Report of the PDF export; not owned.
    platform::Report* ppRelatorio = nullptr;
    /// Stored for the opener; the dialog does not use it.
    int NumeroTotalColunas = 0;

    QLabel* Label1 = nullptr;
    QComboBox* cxComboFormaExportar = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* caminho = nullptr;
    QToolButton* b_arquivo = nullptr;

    /// Base creation, then the hidden print form (also the module-wide F_Print_Form5).
    void FormCreate(QObject* Sender) override;
    /// Base show, then the first format, "Excel".
    void FormShow(QObject* Sender) override;
    /// Base destruction, then the hidden print form is released.
    void FormDestroy(QObject* Sender) override;
    /// The save dialog; a confirmed name goes to the path box. For "Excel" a name without
    /// extension gets ".xlsx"; for "PDF" a trailing ".pdf" is dropped, since the PDF export
    /// appends it.
    virtual void b_arquivoClick(QObject* Sender);
    /// Save: commits the field being edited, refuses an empty path (message, focus to the path
    /// box), then "Excel" runs exportar_excel2 with the path as typed and "PDF" runs
    /// exportar_pdf with ".pdf" appended to it.
    void B_LocalizaClick(QObject* Sender) override;

    /// The dialog's print form object, nullptr before FormCreate and after FormDestroy.
    TF_Print_Form5* printForm() const { return m_printForm; }

private:
    TF_Print_Form5* m_printForm = nullptr;
};

/// The export dialog currently open, nullptr when none.
extern TF_RelatorioExportar* F_RelatorioExportar;
