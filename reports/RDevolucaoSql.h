#pragma once

#include <QString>
#include <QStringList>

/// The statements of the returns-by-destination report, line by line, in the host's Oracle
/// dialect. Each is kept once, verbatim, in the report's resource file (reports/sql/), which
/// the report window and the tests both load. Both take the same twelve parameters: QUEBRA
/// (text), the nine codes (numbers, 0 = no restriction) and DATA_INICIAL / DATA_FINAL (dates).
namespace RDevolucaoSql {

/// Every returned item (Q_Analitico).
QStringList analitico();
/// Items summed per date, customer, agent, product, unit value and reason (Q_Sintetico).
QStringList sintetico();

/// The lines of the statement kept under the name (for example "Q_Analitico"), without line
/// ends. Throws platform::DbError when the resource file is missing.
QStringList statement(const QString& name);

} // namespace RDevolucaoSql
