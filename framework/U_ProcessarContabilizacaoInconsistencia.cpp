/*
 * Shows the recorded accounting inconsistencies in a read-only grid with a row count under it, and
 * prints the same rows as a report. Two queries share one statement: the first stays open behind
 * the grid's model, the second is opened just for the length of a print. buildLayout() creates the
 * tool bar, grid, footer and report, then opens the grid's query and calls atualizarGrade() to
 * fill the display. FormCreate() prepares the company and period texts, which the report's
 * before-print handler copies into the page header.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "ToolBarStrip.h"

#include "data/DataModule_Library.h"
#include "data/QueryHelpers.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/QueryTableModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// One grid column. Its place in kColumns is also its column number in the model and the grid.
struct GridColumn {
    const char* field;
    const char* caption;
    int width; ///< 0: the rest of the grid
};

// The entry without a width has to stay last, because the header stretches its last section.
// DESCRICAO is the shortened alias made by sqlInconsistencia(); the report reads the full
// DESCRICAO_ERRO instead.
const GridColumn kColumns[] = {
    {"CODIGO_EMPRESA", "Empresa", 76},
    {"DATA", "Data", 74},
    {"CHAVE", "Chave", 69},
    {"ESPECIE", "Espécie", 126},
    {"DOCUMENTO", "Documento", 146},
    {"DESCRICAO", "Descrição", 0},
};

} // namespace

// Sets window properties only. The widgets, queries and report stay null until buildLayout() runs,
// so atualizarGrade() and B_ImprimeClick() must not be called before it.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(885, 560);
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The grid and its model read the query: they go first.
    delete cxGrid1;
    // Both objects are children of this window, and Qt would delete them in the base destructor,
    // after the unique_ptr members and so after the query. A child deleted by hand leaves its
    // parent's list, so it is not deleted twice.
    delete DS_Inconsistencia;
}

// Used by both queries, so paper and grid follow the same order. i.* carries the whole
// descricao_erro for the report, while descricao holds its first 250 characters for the one-line
// grid rows.
QStringList TF_ProcessarContabilizacaoInconsistencia::sqlInconsistencia() {
    return {QStringLiteral("select i.*,"),
            QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
            QStringLiteral("  from velta_fis.inconsistencia_contabilizacao i"),
            QStringLiteral("order by i.data,"),
            QStringLiteral("         i.especie"),
            QStringLiteral(" ")};
}

void TF_ProcessarContabilizacaoInconsistencia::buildLayout() {
    TF_Single_Form5::buildLayout();

    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFixedSize(8, 26);
    styleToolBarStrip(ToolButton1);
    // Both new items are placed before what is now the second action, which puts the spacer ahead
    // of the print button. value(1) gives null if there is no second action, and insertWidget()
    // then appends.
    QAction* afterSair = ToolBar1->actions().value(1);
    ToolBar1->insertWidget(afterSair, ToolButton1);
    B_Imprime = addSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"), true,
                               style()->standardIcon(QStyle::SP_FileIcon), afterSair);
    platform::connectHandler(B_Imprime, &QToolButton::clicked, this,
                             [this] { B_ImprimeClick(B_Imprime); });

    Q_Inconsistencia = std::make_unique<platform::Query>(TDataModule_Library::DatabaseName());
    Q_Inconsistencia->setSql(sqlInconsistencia());

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setAlternatingRowColors(true);
    // The column widths are set for an 8-point face; a date must fit its column.
    QFont gridFont = cxGrid1->font();
    gridFont.setPointSize(8);
    cxGrid1->setFont(gridFont);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Gives the description, width 0 in kColumns, whatever the five fixed columns leave over.
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    QList<platform::QueryTableModel::Column> columns;
    for (const GridColumn& c : kColumns)
        columns.append({QString::fromLatin1(c.field), QString::fromUtf8(c.caption)});

    // The model works on a plain pointer; the window keeps ownership of the query through its
    // unique_ptr.
    DS_Inconsistencia = new platform::QueryTableModel(Q_Inconsistencia.get(), this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->setColumns(columns);
    cxGrid1->setModel(DS_Inconsistencia);

    // One text line per row: the description is cut, as in the grid of the original.
    cxGrid1->setWordWrap(false);
    cxGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Taken from the grid's font, so this must come after setFont(). With a font height of 13
    // pixels the rows are 17 high and the footer below is 21.
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 4);

    // The footer row is part of the grid: its cell keeps to the first column's place and width.
    auto* footerRow = new QFrame(this);
    footerRow->setObjectName(QStringLiteral("cxGrid1FooterRow"));
    footerRow->setFrameShape(QFrame::StyledPanel);
    cxGrid1FooterRow = footerRow;
    cxGrid1FooterRow->setFixedHeight(cxGrid1->fontMetrics().height() + 8);
    cxGrid1FooterRow->setBackgroundRole(QPalette::Button);
    cxGrid1FooterRow->setAutoFillBackground(true);
    // Put in no layout on purpose: placeFooter() sets its geometry by hand to follow the first
    // column.
    cxGrid1Footer = new QLabel(cxGrid1FooterRow);
    cxGrid1Footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    cxGrid1Footer->setFont(gridFont);
    cxGrid1Footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxGrid1Footer->setIndent(3);

    auto* gridBox = new QVBoxLayout;
    gridBox->setSpacing(0);
    gridBox->setContentsMargins(0, 0, 0, 0);
    gridBox->addWidget(cxGrid1, 1);
    gridBox->addWidget(cxGrid1FooterRow);
    formLayout()->addLayout(gridBox, 1);

    // Connected only now because placeFooter() uses the footer row and its label without checking
    // them. The three signals cover a resized column, sideways scrolling and a changed header
    // geometry.
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TF_ProcessarContabilizacaoInconsistencia::placeFooter);
    connect(cxGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TF_ProcessarContabilizacaoInconsistencia::placeFooter);
    connect(cxGrid1->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &TF_ProcessarContabilizacaoInconsistencia::placeFooter);

    buildRelatorio();

    Q_Inconsistencia->open();
    atualizarGrade();
}

// Sets the fixed widths again on each call, so a width the user dragged for one of those columns
// is lost.
void TF_ProcessarContabilizacaoInconsistencia::atualizarGrade() {
    DS_Inconsistencia->refresh();
    int i = 0;
    for (const GridColumn& c : kColumns) {
        if (c.width > 0)
            cxGrid1->setColumnWidth(i, c.width);
        ++i;
    }
    // A closed query counts as 0 rows and is not asked for its count.
    const int rows = Q_Inconsistencia->active() ? Q_Inconsistencia->recordCount() : 0;
    cxGrid1Footer->setText(QStringLiteral("Total:") +
                           platform::FormatSettings::instance().formatNumber(rows, 0));
    // Needed even though the header's signals are connected: setting a width that a column already
    // has emits no resize.
    placeFooter();
}

// The section position is relative to the viewport and already includes scrolling; the frame width
// converts it to the grid's outer edge. With a 1-pixel frame and the grid scrolled by 30, x is 1 -
// 30 = -29, so the label slides out on the left together with its column.
void TF_ProcessarContabilizacaoInconsistencia::placeFooter() {
    const int x = cxGrid1->frameWidth() + cxGrid1->horizontalHeader()->sectionViewportPosition(0);
    cxGrid1Footer->setGeometry(x, 0, cxGrid1->columnWidth(0), cxGrid1FooterRow->height());
}

// Lays out the page header, detail and footer, with positions in millimetres, then attaches the
// report's own query without opening it.
void TF_ProcessarContabilizacaoInconsistencia::buildRelatorio() {
    using platform::ReportElement;
    using platform::ReportFont;
    Relatorio = std::make_unique<platform::Report>();
    Relatorio->setObjectName(QStringLiteral("Relatorio"));
    Relatorio->setPaperSizeMm(QSizeF(210.079, 296.863));
    Relatorio->setOrientation(QPageLayout::Portrait);
    Relatorio->setMarginsMm(QMarginsF(6.35, 6.35, 6.35, 19.05));
    Relatorio->setAllowPrintToFile(true);
    Relatorio->setBeforePrint([this] { RelatorioBeforePrint(Relatorio.get()); });

    const ReportFont italic9 = ReportFont::arial(9, false, true);
    auto* h = Relatorio->pageHeader();
    h->setHeight(38.1);
    h->addLabel(QStringLiteral("ppLabel1"),
                QStringLiteral("Relação Inconsistências Contabilização"),
                QRectF(99.748, 11.377, 97.102, 0), ReportFont::arial(14, true), Qt::AlignRight);
    h->addLine(QStringLiteral("ppLine1"), 0.265, 18.256, 202.142, 0.75);
    h->addLabel(QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), QRectF(0.794, 20.638, 0, 0),
                italic9);
    // Created empty, like pplbPeriodo below; the pointers are kept so that RelatorioBeforePrint()
    // can fill in the texts.
    pplbEmpresa = h->addLabel(QStringLiteral("pplbEmpresa"), QString(),
                              QRectF(15.610, 20.638, 113.242, 0), italic9);
    h->addLabel(QStringLiteral("ppLabel3"), QStringLiteral("Período:"), QRectF(2.117, 25.400, 0, 0),
                italic9);
    pplbPeriodo = h->addLabel(QStringLiteral("pplbPeriodo"), QString(),
                              QRectF(15.610, 25.400, 67.733, 0), italic9);
    h->addLine(QStringLiteral("ppLine2"), 0, 32.808, 202.142, 0.75);
    // Headings have their own positions, apart from the data columns below. "Chave" starts at
    // 40.217 because its values are right-aligned and end at 30.956 + 17.463 = 48.419. The row at
    // 33.338 sits between the rules at 32.808 and 37.306.
    const struct {
        const char* text;
        double left;
    } headings[] = {{"Empresa", 0.794},  {"Data", 13.229},      {"Chave", 40.217},
                    {"Espécie", 49.477}, {"Documento", 86.519}, {"Descrição", 107.950}};
    // ppLabel1 to ppLabel3 are taken above, so the six headings become ppLabel4 to ppLabel9 and
    // the footer goes on with ppLabel10.
    int n = 4;
    for (const auto& c : headings)
        h->addLabel(QStringLiteral("ppLabel%1").arg(n++), QString::fromUtf8(c.text),
                    QRectF(c.left, 33.338, 0, 0), ReportFont::arial(8));
    h->addLine(QStringLiteral("ppLine3"), 0, 37.306, 202.142, 0.75);

    auto* d = Relatorio->detail();
    d->setHeight(3.704);
    d->setStretch(true);
    const ReportFont arial8 = ReportFont::arial(8);
    // Each left plus width must stay short of the next left, or texts overlap: DOCUMENTO ends at
    // 86.519 + 20.638 = 107.157, just before the description at 107.950.
    const struct {
        const char* field;
        double left;
        double width;
        Qt::Alignment align;
    } columns[] = {{"CODIGO_EMPRESA", 0.529, 11.113, Qt::AlignRight},
                   {"DATA", 13.229, 16.933, Qt::AlignLeft},
                   {"CHAVE", 30.956, 17.463, Qt::AlignRight},
                   {"ESPECIE", 49.213, 35.983, Qt::AlignLeft},
                   {"DOCUMENTO", 86.519, 20.638, Qt::AlignLeft},
                   {"DESCRICAO_ERRO", 107.950, 85.461, Qt::AlignLeft}};
    n = 1;
    for (const auto& c : columns)
        d->addDataText(QStringLiteral("ppDBText%1").arg(n++), QString::fromLatin1(c.field),
                       QRectF(c.left, 0, c.width, 0), arial8, c.align);
    // ppDBText6 is the sixth entry of columns, the full error text; reordering the table would
    // move the wrapping to another field. Wrapping works together with the stretching detail band,
    // which starts at 3.704 high.
    d->element(QStringLiteral("ppDBText6"))->setWordWrap(true);

    auto* f = Relatorio->pageFooter();
    f->setHeight(5.027);
    const ReportFont arial9 = ReportFont::arial(9);
    f->addLine(QStringLiteral("ppLine4"), 0, 0, Relatorio->printableWidthMm(), 0.75);
    f->addLabel(QStringLiteral("ppLabel10"), QStringLiteral("Velta - Sistemas Corporativos - RB"),
                QRectF(0, 0.529, 0, 0), arial9);
    f->addLabel(QStringLiteral("ppLabel11"), QStringLiteral("Emissão:"),
                QRectF(138.377, 0.529, 0, 0), arial9);
    f->addSystemVariable(QStringLiteral("ppSystemVariable1"), ReportElement::Variable::PrintDate,
                         QRectF(153.723, 0.529, 0, 0), arial9);
    f->addLabel(QStringLiteral("ppLabel12"), QStringLiteral("Pag.:"), QRectF(178.859, 0.529, 0, 0),
                arial9);
    f->addSystemVariable(QStringLiteral("ppSystemVariable2"), ReportElement::Variable::PageNumber,
                         QRectF(194.998, 0.529, 0, 0), arial9, Qt::AlignRight);

    Q_Relatorio = std::make_unique<platform::Query>(TDataModule_Library::DatabaseName());
    Q_Relatorio->setSql(sqlInconsistencia());
    // The rows are read once from first to last and cannot be rewound, which is why
    // B_ImprimeClick() reopens the query for each print.
    Q_Relatorio->setForwardOnly(true);
    Relatorio->setDataSet(Q_Relatorio.get());
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*) {
    // The grid keeps its own position: the report reads the same rows once more, forward.
    Q_Relatorio->close();
    // Runs the statement again, so the paper shows the rows as they are at the click, even if the
    // grid was loaded earlier.
    Q_Relatorio->open();
    Relatorio->setDeviceType(platform::Report::printerDevice());
    Relatorio->setShowPrintDialog(true);
    try {
        Relatorio->print();
    } catch (...) {
        // Ends the read after a failed print too, then passes the same exception on to the caller.
        Q_Relatorio->close();
        throw;
    }
    Q_Relatorio->close();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject*) {
    pplbEmpresa->setText(sEmpresaContabil);
    pplbPeriodo->setText(sPeriodoContabil);
}

// Both texts are fixed here, once. The period is the server's date at creation, not at printing,
// with the same day at both ends, such as "05/03/2024 a 05/03/2024".
void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const QString& fmt = platform::FormatSettings::instance().shortDateFormat();
    const QString inicio = DataHoraServidor().toString(fmt);
    const QString fim = DataHoraServidor().toString(fmt);
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

// Adds no reload of its own: the rows shown are those read by buildLayout().
void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* Sender) {
    TF_Single_Form5::FormShow(Sender);
}
