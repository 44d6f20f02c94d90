#pragma once

#include <QString>
#include <QStringList>

/// The statements of the returns-by-destination report, line by line, in the host's Oracle
/// dialect. Each is kept once, verbatim, in the report's resource file (reports/sql/), which
/// the report window and the tests both load. Both take the same twelve parameters: QUEBRA
/// (text), the nine codes (numbers, 0 = no restriction) and DATA_INICIAL / DATA_FINAL (dates).
///
/// The break text QUEBRA is ordered by the value behind it (the date, the numeric code), not
/// as text: each statement carries that value as ORDEM_QUEBRA, and the company's code as
/// ORDEM_EMPRESA, and orders by them before the texts. The value is a plain column of the
/// chosen break, so that an index can supply the order; the line holding it is the one line
/// that differs between the breaks.
namespace RDevolucaoSql {

/// Every returned item (Q_Analitico) for the break quebra ('D' date, 'C' customer, 'M' return
/// reason, anything else product, as the statement's break text reads it).
QStringList analitico(QChar quebra);
/// Items summed per date, customer, agent, product, unit value and reason (Q_Sintetico).
QStringList sintetico(QChar quebra);

/// The columns that only order the rows: neither printed nor exported.
const QStringList& colunasDeOrdem();

/// The lines of the statement kept under the name (for example "Q_Analitico"), without line
/// ends, with the break's order key in place of the line "/* Chave da quebra */". Throws
/// platform::DbError when the resource file or that line is missing.
QStringList statement(const QString& name, QChar quebra);

} // namespace RDevolucaoSql
