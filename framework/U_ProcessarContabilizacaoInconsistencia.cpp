#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "ToolBarStrip.h"

#include "data/DataModule_Library.h"
#include "data/QueryHelpers.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

struct GridColumn {
    const char* field;
    const char* caption;
    int width; ///< 0: the rest of the grid
};

const GridColumn kColumns[] = {
    {"CODIGO_EMPRESA", "Empresa", 76},
    {"DATA", "Data", 74},
    {"CHAVE", "Chave", 69},
    {"ESPECIE", "Espécie", 126},
    {"DOCUMENTO", "Documento", 146},
    {"DESCRICAO", "Descrição", 0},
};

} // namespace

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
    delete DS_Inconsistencia;
}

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
    QAction* afterSair = ToolBar1->actions().value(1);
    ToolBar1->insertWidget(afterSair, ToolButton1);
    // Printing comes with the report engine; until then the button stays inert.
    B_Imprime = addSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"), true,
                               style()->standardIcon(QStyle::SP_FileIcon), afterSair);
    B_Imprime->setEnabled(false);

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
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    QList<platform::QueryTableModel::Column> columns;
    for (const GridColumn& c : kColumns)
        columns.append({QString::fromLatin1(c.field), QString::fromUtf8(c.caption)});

    DS_Inconsistencia = new platform::QueryTableModel(Q_Inconsistencia.get(), this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->setColumns(columns);
    cxGrid1->setModel(DS_Inconsistencia);

    cxGrid1Footer = new QLabel(this);
    cxGrid1Footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    cxGrid1Footer->setFixedWidth(kColumns[0].width);
    cxGrid1Footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(cxGrid1->frameWidth(), 2, 0, 2);
    footer->addWidget(cxGrid1Footer);
    footer->addStretch();

    formLayout()->addWidget(cxGrid1, 1);
    formLayout()->addLayout(footer);

    Q_Inconsistencia->open();
    atualizarGrade();
}

void TF_ProcessarContabilizacaoInconsistencia::atualizarGrade() {
    DS_Inconsistencia->refresh();
    int i = 0;
    for (const GridColumn& c : kColumns) {
        if (c.width > 0)
            cxGrid1->setColumnWidth(i, c.width);
        ++i;
    }
    const int rows = Q_Inconsistencia->active() ? Q_Inconsistencia->recordCount() : 0;
    cxGrid1Footer->setText(QStringLiteral("Total:") +
                           platform::FormatSettings::instance().formatNumber(rows, 0));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const QString& fmt = platform::FormatSettings::instance().shortDateFormat();
    const QString inicio = DataHoraServidor().toString(fmt);
    const QString fim = DataHoraServidor().toString(fmt);
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* Sender) {
    TF_Single_Form5::FormShow(Sender);
}
