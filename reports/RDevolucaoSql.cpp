#include "RDevolucaoSql.h"

#include "platform/db/DbError.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace RDevolucaoSql {

namespace {

/// The value behind each break text, as the text's own CASE branch takes it.
QString chaveDaQuebra(QChar quebra) {
    switch (quebra.unicode()) {
    case u'D':
        return u"F.DATA_MOVIMENTO ORDEM_QUEBRA,"_s;
    case u'M':
        return u"B.CODIGO_MOTIVO_DEVOLUCAO_VENDA ORDEM_QUEBRA,"_s;
    case u'C':
        return u"F.CODIGO_CLIENTE ORDEM_QUEBRA,"_s;
    default:
        return u"F.CODIGO_PRODUTO ORDEM_QUEBRA,"_s;
    }
}

} // namespace

QStringList statement(const QString& name, QChar quebra) {
    QFile file(u":/reports/sql/"_s + name + u".sql"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::DbError(u"The report statement %1 is missing"_s.arg(name));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The file ends with a line break, which ends the last line rather than starting one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const qsizetype chave = lines.indexOf(u"/* Chave da quebra */"_s);
    if (chave < 0)
        throw platform::DbError(u"The report statement %1 has no break key line"_s.arg(name));
    lines[chave] = chaveDaQuebra(quebra);
    return lines;
}

QStringList analitico(QChar quebra) {
    return statement(u"Q_Analitico"_s, quebra);
}

QStringList sintetico(QChar quebra) {
    return statement(u"Q_Sintetico"_s, quebra);
}

const QStringList& colunasDeOrdem() {
    static const QStringList colunas{u"ORDEM_EMPRESA"_s, u"ORDEM_QUEBRA"_s};
    return colunas;
}

} // namespace RDevolucaoSql
