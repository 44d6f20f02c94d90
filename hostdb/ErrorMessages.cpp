#include "ErrorMessages.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

const QList<ErrorMapping>& errorMappings() {
    // Order matters: an application text ("ORA-20xxx: ...") is shown as written whatever it
    // mentions, and the specific constraint texts come before the generic "does not exist".
    static const QList<ErrorMapping> rows{
        {10, u"ORA-20[0-9]{3}: *([^\\n]*)"_s, QString()},
        {20, u"ORA-01979|missing or invalid password for role"_s,
         u"Senha inválida para a permissão (role) do banco de dados. Verifique a senha "
         "configurada para o sistema."_s},
        {30, u"duplicate key value violates unique constraint|UNIQUE constraint failed|ORA-00001"_s,
         u"Registro já cadastrado. Verifique os dados informados."_s},
        {40, u"is still referenced from table|ORA-02292"_s,
         u"Este registro não pode ser excluído ou alterado porque é utilizado por outros "
         "cadastros."_s},
        {50, u"violates foreign key constraint|FOREIGN KEY constraint failed|ORA-02291"_s,
         u"Registro relacionado não encontrado. Verifique os códigos informados."_s},
        {60, u"violates not-null constraint|NOT NULL constraint failed|ORA-01400|ORA-01407"_s,
         u"Campo obrigatório não informado. Preencha todos os campos obrigatórios."_s},
        {70, u"violates check constraint|CHECK constraint failed|ORA-02290"_s,
         u"Valor não permitido para o campo. Verifique os dados informados."_s},
        {80, u"value too long for type|string or blob too big|ORA-12899|ORA-01401"_s,
         u"Valor maior que o tamanho permitido para o campo. Reduza o texto informado."_s},
        {90, u"numeric field overflow|ORA-01438"_s,
         u"Valor numérico maior que o permitido para o campo. Verifique os valores informados."_s},
        {100, u"division by zero|ORA-01476"_s,
         u"Divisão por zero. Verifique os valores informados."_s},
        {110, u"no such table|relation \"[^\"]*\" does not exist|ORA-00942"_s,
         u"Tabela ou visão não encontrada no banco de dados. Contate o suporte técnico."_s},
        {120, u"no such column|no such function|does not exist|ORA-00904|ORA-06550"_s,
         u"Coluna ou rotina não encontrada no banco de dados. Contate o suporte técnico."_s},
        {130,
         u"permission denied|attempt to write a readonly database|access permission denied|"
         "ORA-01031|ORA-01045"_s,
         u"Usuário sem permissão para executar esta operação. Contate o administrador do "
         "sistema."_s},
        {140,
         u"database is locked|database table is locked|could not obtain lock|deadlock detected|"
         "lock timeout|ORA-00054|ORA-00060"_s,
         u"Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente."_s},
        {150, u"canceling statement due to|^interrupted|ORA-01013"_s,
         u"A operação foi cancelada antes de terminar. Tente novamente."_s},
        {160,
         u"server closed the connection|no connection to the server|terminating connection|"
         "connection to server[^\\n]*failed|could not connect to server|connection not open|"
         "database not open|is not connected|driver not loaded|unable to open database file|"
         "ORA-03113|ORA-03114|ORA-03135|ORA-12541"_s,
         u"A conexão com o banco de dados foi perdida ou encerrada. Verifique a rede e entre "
         "novamente no sistema."_s},
        {170,
         u"invalid input syntax for type|datatype mismatch|date/time field value out of range|"
         "ORA-01722|ORA-01843|ORA-01858|ORA-01861"_s,
         u"Número ou data em formato inválido. Verifique os valores informados."_s},
        // The module's own data layer: statements its Oracle-to-backend translation refuses
        // (platform::UnsupportedSql) and misuse of a query object.
        {175,
         u"not supported|unterminated (comment|string literal)|unbalanced parentheses|"
         "differs between engines|pseudo-column|hierarchical query|MERGE statement|"
         "database link \\(@\\)|named argument \\(=>\\)|PL/SQL assignment|"
         "name with more than three parts|empty argument in a function call|operand of \\|\\||"
         "TO_NUMBER with a format|block of statements returns no rows|empty SQL statement"_s,
         u"Comando SQL não suportado pela base de dados em uso. Contate o suporte técnico."_s},
        {176,
         u"parameter '[^']*' not found|field '[^']*' not found|field index [0-9]+ out of range|"
         "not allowed on a forward-only query"_s,
         u"Erro interno do módulo ao acessar os dados. Contate o suporte técnico."_s},
        {180, u"syntax error|ORA-00900|ORA-00933|ORA-00936"_s,
         u"Erro de sintaxe no comando enviado ao banco de dados. Contate o suporte técnico."_s},
    };
    return rows;
}

QString readableMessage(const QString& raw, const QList<ErrorMapping>& rows) {
    for (const ErrorMapping& row : rows) {
        const QRegularExpression re(row.pattern, QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = re.match(raw);
        if (!match.hasMatch())
            continue;
        return row.message.isNull() ? match.captured(1).trimmed() : row.message;
    }
    return raw;
}

} // namespace hostdb::detail
