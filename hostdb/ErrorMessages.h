#pragma once

#include <QList>
#include <QString>

/// The table behind velta.pkg_erro.mensagem_erro: raw database messages of both backends
/// (and of Oracle, whose codes the host's own texts still carry) to readable Portuguese.
namespace hostdb::detail {

struct ErrorMapping {
    int order;       ///< first matching row wins
    QString pattern; ///< case-insensitive regular expression valid for PCRE and PostgreSQL
    QString message; ///< the readable text; null: the pattern's first capture of the raw text
};

/// The rows createSchema stores in VELTA.ERRO_MENSAGEM.
const QList<ErrorMapping>& errorMappings();

/// What mensagem_erro returns for raw under the given rows (the SQLite implementation; the
/// PostgreSQL function does the same in PL/pgSQL).
QString readableMessage(const QString& raw, const QList<ErrorMapping>& rows);

} // namespace hostdb::detail
