#pragma once

#include "pgStyle.h"

#include <QString>
#include <QVariant>

/// The call parameters of the report-parameter search, filled by the caller before every call.
struct TParametrosPesquisa {
    /// The caller's complete SELECT: in multi-selection a numeric SEL column first, then at
    /// most nine data columns, then (optionally) the active-flag column.
    QString Sql;
    /// 1-based column whose values are returned, not counting SEL.
    QVariant ResultField = 1;
    /// 1-based entry of the column list preselected for searching (no SEL, no active flag).
    QVariant DefaultField = 2;
    /// 1-based comparison: "Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>".
    QVariant DefaultOperator = 3;
    /// Upper-case name of the active-flag column (1 active, 0 inactive); empty for none.
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};
