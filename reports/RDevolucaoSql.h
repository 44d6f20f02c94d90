#pragma once

#include <QStringList>

/// The statements of the returns-by-destination report, line by line, in the host's Oracle
/// dialect. Both take the same twelve parameters: QUEBRA (text), the nine codes (numbers,
/// 0 = no restriction) and DATA_INICIAL / DATA_FINAL (dates).
namespace RDevolucaoSql {

/// Every returned item (Q_Analitico).
QStringList analitico();
/// Items summed per date, customer, agent, product, unit value and reason (Q_Sintetico).
QStringList sintetico();

} // namespace RDevolucaoSql
