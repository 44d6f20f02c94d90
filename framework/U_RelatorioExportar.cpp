/*
 * Asks for a format and a path, then exports the current data as a spreadsheet or the report as a
 * PDF. The work is done by a hidden print form that FormCreate() makes and FormDestroy() releases,
 * so an export is possible only between the two. The inherited B_Localiza button becomes the save
 * button, and its click handler starts the export. For a PDF the path box holds the name without
 * its extension, which is added at export.
 */
#include "U_RelatorioExportar.h"

#include "C_Print_Form5.h"
#include "ToolBarStrip.h"

#include "platform/ui/Application.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/UserFolders.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

namespace {
QString kSemCaminho() {
    return QStringLiteral(
        "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
}
} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner) : TF_Consult_Form5(owner) {
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    // Called while this object is still whole: once the base destructor runs, virtual calls no
    // longer reach this class's FormDestroy().
    runFormDestroy();
    // Leaves the global alone if it already points to another dialog.
    if (F_RelatorioExportar == this)
        F_RelatorioExportar = nullptr;
}

void TF_RelatorioExportar::buildLayout() {
    TF_Consult_Form5::buildLayout();
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setIcon(actionIcon(this, "document-save", QStyle::SP_DialogSaveButton));
    B_Localiza->setProperty("hint", QStringLiteral("Salvar"));
    // Hides the two inherited buttons through their actions, because a tool bar controls the
    // visibility of its widgets by action; hiding the widget itself would not be reliable.
    for (QAction* a : ToolBar1->actions()) {
        QWidget* w = ToolBar1->widgetForAction(a);
        if (w == b_detalhe || w == b_imprime)
            a->setVisible(false);
    }

    auto* client = new QWidget(this);
    auto* grid = new QGridLayout(client);
    Label1 = new QLabel(QStringLiteral("Formato"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxComboFormaExportar = new QComboBox(client);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    // The order matters: b_arquivoClick() and B_LocalizaClick() take index 0 as the spreadsheet
    // and anything else as PDF.
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setFixedWidth(219);
    Label11 = new QLabel(QStringLiteral("Caminho"), client);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caminho = new QLineEdit(client);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setFixedWidth(331);
    b_arquivo = new QToolButton(client);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setFocusPolicy(Qt::NoFocus);
    b_arquivo->setFixedSize(20, 22);
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cxComboFormaExportar, 0, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(Label11, 1, 0);
    grid->addWidget(caminho, 1, 1);
    grid->addWidget(b_arquivo, 1, 2, Qt::AlignLeft);
    // Column 3 and row 2 are empty and take up the spare space, which keeps the fields together at
    // the top left.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
    formLayout()->addWidget(client, 1);
    setTabOrder(cxComboFormaExportar, caminho);

    platform::connectHandler(b_arquivo, &QToolButton::clicked, this,
                             [this] { b_arquivoClick(b_arquivo); });
}

void TF_RelatorioExportar::FormCreate(QObject* Sender) {
    TF_Consult_Form5::FormCreate(Sender);
    m_printForm = platform::Application::instance().createForm<TF_Print_Form5>();
    m_printForm->hide();
    // Replaces whatever the global held before; FormDestroy() sets it to null and does not restore
    // the earlier value.
    F_Print_Form5 = m_printForm;
}

void TF_RelatorioExportar::FormShow(QObject* Sender) {
    TF_Consult_Form5::FormShow(Sender);
    // Each showing starts again with Excel; the path is not reset here.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject* Sender) {
    TF_Consult_Form5::FormDestroy(Sender);
    TF_Print_Form5* form = m_printForm;
    // The member and the global are cleared before the form is destroyed, so neither is left
    // pointing to a deleted form. The global is cleared only if it still names this dialog's form.
    m_printForm = nullptr;
    if (F_Print_Form5 == form)
        F_Print_Form5 = nullptr;
    platform::Application::instance().destroyForm(form);
}

void TF_RelatorioExportar::b_arquivoClick(QObject*) {
    // No question here: the export itself asks, once and in the module's words, before it
    // replaces a PDF (a spreadsheet is replaced without asking).
    const QString proposto =
        caminho->text().isEmpty() ? platform::documentsFolder() : caminho->text();
    QString name = platform::Prompts::saveFileName(QString(), proposto, QString(), false);
    // An empty name means nothing was chosen, and the path already in the box stays.
    if (name.isEmpty())
        return;
    const QString suffix = QFileInfo(name).suffix();
    if (cxComboFormaExportar->currentIndex() == 0) {
        // "vendas" becomes "vendas.xlsx", while a name that already has a suffix, such as
        // "vendas.xls", is kept.
        if (suffix.isEmpty())
            name += QStringLiteral(".xlsx");
    } else if (suffix.compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0) {
        // Removes the four characters of ".pdf" in any letter case, since B_LocalizaClick()
        // appends them: "vendas.PDF" is shown as "vendas" and exported as "vendas.pdf". Without
        // this the file would be named "vendas.PDF.pdf".
        name.chop(4);
    }
    caminho->setText(name);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender) {
    TF_Consult_Form5::B_LocalizaClick(Sender);
    // With no path nothing is exported; the user is told and the cursor goes to the empty box.
    if (caminho->text().isEmpty()) {
        platform::Prompts::information(kSemCaminho());
        caminho->setFocus();
        return;
    }
    // The two formats have different sources: the spreadsheet is made from Q_Registro, the PDF
    // from ppRelatorio.
    if (cxComboFormaExportar->currentIndex() == 0)
        m_printForm->exportar_excel2(Q_Registro, caminho->text());
    else
        m_printForm->exportar_pdf(ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
}
