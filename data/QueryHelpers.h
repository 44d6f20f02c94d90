#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

/// Query helpers shared by the module's windows. Each runs its own query on "Data_Base" and
/// lets database errors reach the caller (LogotipoEmpresa excepted).

/// The company's registered name with a-z in upper case; "<Todas>" for codes <= 0 (no query);
/// empty when no such company exists.
QString NomeEmpresa(double codigo);
/// The current company's logo; a null image when there is none or anything fails.
QImage LogotipoEmpresa();
/// The database user of the session.
QString UsuarioBanco();
/// SELECT campo FROM tabela WHERE chave = :1 [AND (condicao)]; Null when no row matches.
/// tabela, campo, chave and condicao are the caller's constants, never user input.
QVariant BuscaValor(const QString& tabela, const QString& campo, const QString& chave,
                    const QString& condicao, const QVariant& valor);
/// The SQL lines BuscaValor runs (one line, or two with a condition).
QStringList BuscaValorSql(const QString& tabela, const QString& campo, const QString& chave,
                          const QString& condicao);
/// The session's current company code (an int variant).
QVariant EmpresaAtual();
/// The database server's local date and time, to the second.
QDateTime DataHoraServidor();
/// Reads the connection parameters the host left in the session table, as name=value lines
/// each followed by a line break, and deletes those rows.
QString LerParametrosSessao();
/// The same lines as a list (no line breaks), read and deleted the same way.
QStringList ParametrosSessao();
