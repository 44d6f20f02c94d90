/*
 * Adds consultation features to the single-record form: four more tool-bar buttons, and sorting of
 * a grid's query by a click on a column title. A grid sorts only after bindTitleClick has been
 * called for it; its clicks then go to CliqueTitulo, which takes the query from the grid's model,
 * lets sqlOrdenadoPor rewrite the statement and opens it again. The current sort is held in the
 * SQL text alone, where a marker comment line shows the next click what to replace.
 */
#include "C_Consult_Form5.h"

#include "ToolBarStrip.h"

#include "platform/db/Query.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/SilentAbort.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {
QString kOrderByMarker() {
    return QStringLiteral("/* Clausula ORDER BY */");
}
QString kWhereMarker() {
    return QStringLiteral("/* Clausula WHERE */");
}
} // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner) : TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

// The base has to run first, because it creates ToolBar1 and B_Sair, both used from the first
// lines on.
void TF_Consult_Form5::buildLayout() {
    TF_Single_Form5::buildLayout();
    B_Sair->setProperty("hint", QStringLiteral("Fechar a janela"));
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    // In tool-bar order right after B_Sair.
    QAction* afterSair = ToolBar1->actions().value(1);
    // Each insertion below goes in front of the same action, so the items stand in the order of
    // these calls. Were there no action at index 1, value() would give nullptr and Qt would append
    // the items at the end instead.
    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFixedSize(8, 26);
    styleToolBarStrip(ToolButton1);
    ToolBar1->insertWidget(afterSair, ToolButton1);

    B_Localiza =
        addSpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                       QStringLiteral("Localiza um registro"), false,
                       style()->standardIcon(QStyle::SP_FileDialogContentsView), afterSair);
    b_detalhe = addSpeedButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                               QStringLiteral("Exibir detalhes do item selecionado"), true,
                               style()->standardIcon(QStyle::SP_FileDialogDetailedView), afterSair);
    b_imprime = addSpeedButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir os dados da consulta"), true,
                               style()->standardIcon(QStyle::SP_FileIcon), afterSair);
    b_grafico = addSpeedButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                               QStringLiteral("Exibir o gráfico da consulta"), true,
                               style()->standardIcon(QStyle::SP_FileDialogInfoView), afterSair);
    // A widget placed in a QToolBar is shown and hidden through its action, so the button's action
    // has to be looked up; calling hide() on b_grafico would not last.
    for (QAction* a : ToolBar1->actions()) {
        if (ToolBar1->widgetForAction(a) == b_grafico)
            a->setVisible(false);
    }

    platform::connectHandler(B_Localiza, &QToolButton::clicked, this,
                             [this] { B_LocalizaClick(B_Localiza); });
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) {
    if (!commitFocusedField())
        platform::abortSilently();
}

QStringList TF_Consult_Form5::sqlOrdenadoPor(const QStringList& sql, const QString& fieldName) {
    QStringList lines = sql;
    qsizetype marker = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(kOrderByMarker()))
            marker = i;
    }
    // Whatever follows the last marker is lost, so a statement that carries the marker must have
    // nothing but its sort after it.
    if (marker >= 0)
        lines.erase(lines.begin() + marker, lines.end());
    else
        lines.append(kWhereMarker());
    // Inside a quoted SQL identifier a double quote is written twice: the field a"b gives ORDER BY
    // "a""b".
    QString quoted = fieldName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    lines.append(kOrderByMarker());
    lines.append(QStringLiteral("ORDER BY \"") + quoted + QLatin1Char('"'));
    return lines;
}

void TF_Consult_Form5::CliqueTitulo(QTableView* Grid, int Column) {
    platform::HourglassCursor hourglass;
    auto* model = Grid ? qobject_cast<platform::QueryTableModel*>(Grid->model()) : nullptr;
    if (!model || !model->query())
        return;
    // The name is read while the query is still open, and a column without one leaves the
    // statement and the rows untouched.
    const QString field = model->fieldName(Column);
    if (field.isEmpty())
        return;
    platform::Query& query = *model->query();
    // Changing the text closes the query; the grid forgets its rows until it reopens.
    query.setSql(sqlOrdenadoPor(query.sql(), field));
    // Refreshed twice: here so that the grid lets go of the rows of the closed query, and after
    // open() so that it shows the sorted ones. If open() throws, the grid is not left showing old
    // rows.
    model->refresh();
    query.open();
    model->refresh();
}

// The grid must not be null. Its model is looked up at each click, so it may be set or replaced
// after this call.
void TF_Consult_Form5::bindTitleClick(QTableView* grid) {
    grid->horizontalHeader()->setSectionsClickable(true);
    platform::connectHandler(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                             [this, grid](int section) { CliqueTitulo(grid, section); });
}
