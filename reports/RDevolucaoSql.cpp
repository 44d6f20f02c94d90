#include "RDevolucaoSql.h"

#include "platform/db/DbError.h"

#include <QFile>

namespace RDevolucaoSql {

QStringList statement(const QString& name) {
    QFile file(QStringLiteral(":/reports/sql/") + name + QStringLiteral(".sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::DbError(QStringLiteral("The report statement %1 is missing").arg(name));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The file ends with a line break, which ends the last line rather than starting one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList analitico() {
    return statement(QStringLiteral("Q_Analitico"));
}

QStringList sintetico() {
    return statement(QStringLiteral("Q_Sintetico"));
}

} // namespace RDevolucaoSql
