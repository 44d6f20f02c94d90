#include "SchemaModel.h"

#include "platform/db/DbError.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

namespace {

using T = ColumnType;

QList<TableDef> buildTables() {
    return {
        // VELTA: session table, the package data and the return-occurrence items.
        // The session table's rows; VELTA_SESSION itself is a view that shows each database
        // session its own rows only (see Schema.cpp), as the host's session table does.
        {u"velta"_s,
         u"VELTA_SESSION_ROWS"_s,
         {{u"NAME"_s, T::Text},
          {u"C_VALUE"_s, T::Text},
          {u"N_VALUE"_s, T::Number},
          {u"SESSAO"_s, T::Text}},
         {}},
        {u"velta"_s,
         u"ROLE_SENHA"_s,
         {{u"NOME_ROLE"_s, T::Text}, {u"SALT"_s, T::Text}, {u"HASH"_s, T::Text}},
         {u"NOME_ROLE"_s}},
        // One row, written as the last step of a demo's creation: a demo without it was cut
        // short.
        {u"velta"_s,
         u"DEMO_CONCLUIDA"_s,
         {{u"ESCALA"_s, T::Integer}, {u"SEMENTE"_s, T::Number}, {u"CONCLUIDA_EM"_s, T::Text}},
         {}},
        {u"velta"_s,
         u"ERRO_MENSAGEM"_s,
         {{u"ORDEM"_s, T::Integer}, {u"PADRAO"_s, T::Text}, {u"MENSAGEM"_s, T::Text}},
         {u"ORDEM"_s}},
        {u"velta"_s,
         u"V_BOLETIM_OCORRENCIA_DEVOLUCAO"_s,
         {{u"ID_BOLETIM_OCORRENCIA_DEV"_s, T::Integer},
          {u"SEQUENCIAL_PRODUTO"_s, T::Integer},
          {u"CODIGO_EMPRESA"_s, T::Integer},
          {u"DATA_OCORRENCIA"_s, T::Date},
          {u"CODIGO_MOTIVO_DEVOLUCAO_VENDA"_s, T::Integer},
          {u"CODIGO_MOTIVO_DEVOLUCAO_ITEM"_s, T::Integer},
          {u"CODIGO_CLIENTE_VENDA"_s, T::Integer},
          {u"CODIGO_CLIENTE"_s, T::Integer},
          {u"CODIGO_REPRESENTANTE"_s, T::Integer},
          {u"SEQUENCIAL_REGIAO_VENDA"_s, T::Integer},
          {u"SEQUENCIAL_LINHA"_s, T::Integer},
          {u"CODIGO_ALMOXARIFADO"_s, T::Integer},
          {u"CODIGO_DESTINO"_s, T::Integer},
          {u"DESC_DESTINO"_s, T::Text},
          {u"NUMERO_NOTA_VENDA"_s, T::Integer},
          {u"CODIGO_PRODUTO_ITEM"_s, T::Integer},
          {u"DESC_PRODUTO_ITEM"_s, T::Text},
          {u"PRECO_VENDA"_s, T::Price},
          {u"NUMERO_CAIXA_RECEPCAO"_s, T::Text},
          {u"CODIGO_SIF_RECEPCAO"_s, T::Integer},
          {u"QUANTIDADE_RECEPCAO"_s, T::Quantity},
          {u"PESO_RECEPCAO"_s, T::Quantity},
          {u"PESO"_s, T::Quantity},
          {u"CODIGO_UNIDADE_MEDIDA"_s, T::Text}},
         {u"ID_BOLETIM_OCORRENCIA_DEV"_s, u"SEQUENCIAL_PRODUTO"_s}},

        // VELTA_FIN: customers, agents and sales regions.
        {u"velta_fin"_s,
         u"REGIAO_VENDA"_s,
         {{u"SEQUENCIAL_REGIAO_VENDA"_s, T::Integer}, {u"NOME"_s, T::Text}},
         {u"SEQUENCIAL_REGIAO_VENDA"_s}},
        {u"velta_fin"_s,
         u"REGIAO_USUARIO"_s,
         {{u"SEQUENCIAL_REGIAO_VENDA"_s, T::Integer}, {u"USUARIO"_s, T::Text}},
         {u"SEQUENCIAL_REGIAO_VENDA"_s, u"USUARIO"_s}},
        {u"velta_fin"_s,
         u"REPRESENTANTE"_s,
         {{u"CODIGO_REPRESENTANTE"_s, T::Integer},
          {u"RAZAO_SOCIAL"_s, T::Text},
          {u"UF"_s, T::Text}},
         {u"CODIGO_REPRESENTANTE"_s}},
        {u"velta_fin"_s,
         u"REGIAO_REPRESENTANTE"_s,
         {{u"SEQUENCIAL_REGIAO_VENDA"_s, T::Integer}, {u"CODIGO_REPRESENTANTE"_s, T::Integer}},
         {u"SEQUENCIAL_REGIAO_VENDA"_s, u"CODIGO_REPRESENTANTE"_s}},
        {u"velta_fin"_s,
         u"TIPO_CLIENTE"_s,
         {{u"SEQUENCIAL_TIPO_CLIENTE"_s, T::Integer},
          {u"CODIGO_TIPO_CLIENTE"_s, T::Integer},
          {u"DESCRICAO"_s, T::Text}},
         {u"SEQUENCIAL_TIPO_CLIENTE"_s}},
        {u"velta_fin"_s,
         u"CLIENTE"_s,
         {{u"CODIGO_CLIENTE"_s, T::Integer},
          {u"RAZAO_SOCIAL"_s, T::Text},
          {u"NOME_FANTAZIA"_s, T::Text},
          {u"SEQUENCIAL_TIPO_CLIENTE"_s, T::Integer},
          {u"SEQUENCIAL_REGIAO_VENDA"_s, T::Integer},
          {u"CIDADE"_s, T::Text},
          {u"UF"_s, T::Text}},
         {u"CODIGO_CLIENTE"_s}},

        // VELTA_FIS: companies and the accounting inconsistencies.
        {u"velta_fis"_s,
         u"EMPRESA"_s,
         {{u"CODIGO_EMPRESA"_s, T::Integer},
          {u"RAZAO_SOCIAL"_s, T::Text},
          {u"LOGOTIPO"_s, T::Blob}},
         {u"CODIGO_EMPRESA"_s}},
        {u"velta_fis"_s,
         u"INCONSISTENCIA_CONTABILIZACAO"_s,
         {{u"CODIGO_EMPRESA"_s, T::Integer},
          {u"DATA"_s, T::Date},
          {u"CHAVE"_s, T::Integer},
          {u"ESPECIE"_s, T::Text},
          {u"DOCUMENTO"_s, T::Text},
          {u"DESCRICAO_ERRO"_s, T::Text}},
         {}},

        // VELTA_VEN: products, reasons, destinations and the billing records.
        {u"velta_ven"_s,
         u"LINHA"_s,
         {{u"SEQUENCIAL_LINHA"_s, T::Integer},
          {u"CODIGO_LINHA"_s, T::Integer},
          {u"DESCRICAO"_s, T::Text}},
         {u"SEQUENCIAL_LINHA"_s}},
        {u"velta_ven"_s,
         u"PRODUTO"_s,
         {{u"CODIGO_PRODUTO"_s, T::Integer},
          {u"DESCRICAO"_s, T::Text},
          {u"SEQUENCIAL_LINHA"_s, T::Integer},
          {u"CODIGO_UNIDADE_MEDIDA"_s, T::Text},
          {u"PESO_LIQUIDO"_s, T::Quantity},
          {u"PRECO_VENDA"_s, T::Price}},
         {u"CODIGO_PRODUTO"_s}},
        {u"velta_ven"_s,
         u"MOTIVO_DEVOLUCAO_VENDA"_s,
         {{u"CODIGO_MOTIVO_DEVOLUCAO_VENDA"_s, T::Integer}, {u"DESCRICAO"_s, T::Text}},
         {u"CODIGO_MOTIVO_DEVOLUCAO_VENDA"_s}},
        {u"velta_ven"_s,
         u"DESTINO_RECEPCAO_PRODUTO"_s,
         {{u"CODIGO_DESTINO"_s, T::Integer}, {u"DESCRICAO"_s, T::Text}},
         {u"CODIGO_DESTINO"_s}},
        // Every billing record has its company, day, origin, customer and product: the
        // report orders its groups by them.
        {u"velta_ven"_s,
         u"V_RELACAO_FATURAMENTO"_s,
         {{u"SEQUENCIAL_FATURAMENTO"_s, T::Integer},
          {u"CODIGO_EMPRESA"_s, T::Integer, true},
          {u"RAZAO_SOCIAL_EMPRESA"_s, T::Text},
          {u"DATA_MOVIMENTO"_s, T::Date, true},
          {u"ORIGEM"_s, T::Text, true},
          {u"ID_BOLETIM_OCORRENCIA_DEV"_s, T::Integer},
          {u"SEQUENCIAL_PRODUTO"_s, T::Integer},
          {u"CODIGO_CLIENTE"_s, T::Integer, true},
          {u"RAZAO_SOCIAL_CLIENTE"_s, T::Text},
          {u"CODIGO_PRODUTO"_s, T::Integer, true},
          {u"DESCRICAO_PRODUTO"_s, T::Text},
          {u"NUMERO_NOTA_FISCAL"_s, T::Integer},
          {u"SEQUENCIAL_NOTA_SAIDA"_s, T::Integer},
          {u"QUANTIDADE_FATURADA"_s, T::Quantity},
          {u"QUANTIDADE_DEVOLVIDA"_s, T::Quantity},
          {u"PESO_DEVOLVIDO"_s, T::Quantity},
          {u"VALOR_UNITARIO_ITEM"_s, T::Price},
          {u"VALOR_TOTAL_ITEM"_s, T::Amount}},
         {u"SEQUENCIAL_FATURAMENTO"_s}},

        // VELTA_MAT: warehouses and entry invoices.
        {u"velta_mat"_s,
         u"ALMOXARIFADO"_s,
         {{u"CODIGO_ALMOXARIFADO"_s, T::Integer}, {u"NOME"_s, T::Text}},
         {u"CODIGO_ALMOXARIFADO"_s}},
        {u"velta_mat"_s,
         u"NOTA_ENTRADA"_s,
         {{u"SEQUENCIAL_NOTA_ENTRADA"_s, T::Integer},
          {u"CODIGO_EMPRESA"_s, T::Integer},
          {u"NUMERO_NOTA"_s, T::Integer},
          {u"SERIE"_s, T::Text},
          {u"DATA_ENTRADA"_s, T::Date},
          {u"CODIGO_CLIENTE"_s, T::Integer},
          {u"VALOR_TOTAL"_s, T::Amount}},
         {u"SEQUENCIAL_NOTA_ENTRADA"_s}},

        // VELTA_RH: employees (who may see every sales region).
        {u"velta_rh"_s,
         u"FUNCIONARIO"_s,
         {{u"USERNAME"_s, T::Text}, {u"NOME"_s, T::Text}, {u"VISUALIZAR_REGIOES"_s, T::Integer}},
         {u"USERNAME"_s}},
    };
}

} // namespace

QStringList TableDef::columnNames() const {
    QStringList names;
    for (const ColumnDef& c : columns)
        names << c.name;
    return names;
}

const QList<TableDef>& tables() {
    static const QList<TableDef> all = buildTables();
    return all;
}

const QList<IndexDef>& indexes() {
    // What the report statements and the searches filter and join on;
    // the lookups join on primary keys.
    static const QList<IndexDef> all{
        // SQLite goes without: its planner costs every read for its whole result, so with
        // this index it reads the period's range and sorts all of it, also for a preview
        // that wants its first page; there the index below supplies the order and the
        // period is checked on its entries.
        {u"velta_ven"_s,
         u"IX_FATURAMENTO_ORIGEM_DATA"_s,
         u"V_RELACAO_FATURAMENTO"_s,
         {u"ORIGEM"_s, u"DATA_MOVIMENTO"_s},
         true},
        // The report's groups in order, per company, for its date, customer and product
        // breaks: the first page of a long period then needs only its first rows. On SQLite
        // a skip-scan for the period (over origin and company) would lose that order.
        {u"velta_ven"_s,
         u"IX_FATURAMENTO_ORIGEM_EMPRESA_DATA"_s,
         u"V_RELACAO_FATURAMENTO"_s,
         {u"ORIGEM"_s, u"CODIGO_EMPRESA"_s, u"DATA_MOVIMENTO"_s},
         false,
         true},
        {u"velta_ven"_s,
         u"IX_FATURAMENTO_ORIGEM_EMPRESA_CLIENTE"_s,
         u"V_RELACAO_FATURAMENTO"_s,
         {u"ORIGEM"_s, u"CODIGO_EMPRESA"_s, u"CODIGO_CLIENTE"_s}},
        {u"velta_ven"_s,
         u"IX_FATURAMENTO_ORIGEM_EMPRESA_PRODUTO"_s,
         u"V_RELACAO_FATURAMENTO"_s,
         {u"ORIGEM"_s, u"CODIGO_EMPRESA"_s, u"CODIGO_PRODUTO"_s}},
        {u"velta_ven"_s,
         u"IX_FATURAMENTO_BOLETIM"_s,
         u"V_RELACAO_FATURAMENTO"_s,
         {u"ID_BOLETIM_OCORRENCIA_DEV"_s, u"SEQUENCIAL_PRODUTO"_s}},
        {u"velta_ven"_s, u"IX_PRODUTO_LINHA"_s, u"PRODUTO"_s, {u"SEQUENCIAL_LINHA"_s}},
        {u"velta_fin"_s, u"IX_CLIENTE_REGIAO"_s, u"CLIENTE"_s, {u"SEQUENCIAL_REGIAO_VENDA"_s}},
        {u"velta_fin"_s, u"IX_REGIAO_USUARIO_USUARIO"_s, u"REGIAO_USUARIO"_s, {u"USUARIO"_s}},
        {u"velta_fin"_s,
         u"IX_REGIAO_REPRESENTANTE_REP"_s,
         u"REGIAO_REPRESENTANTE"_s,
         {u"CODIGO_REPRESENTANTE"_s}},
        // The codes and names that the search dialogs list, filter and sort by, as an ERP
        // database indexes them: an index-supplied order shows its first rows at once. Short
        // lists (companies, regions, reasons, destinations) go without: there an index that
        // covers the listed columns would only change the order of an unordered list.
        {u"velta_fin"_s, u"IX_CLIENTE_RAZAO_SOCIAL"_s, u"CLIENTE"_s, {u"RAZAO_SOCIAL"_s}},
        {u"velta_fin"_s, u"IX_CLIENTE_NOME_FANTAZIA"_s, u"CLIENTE"_s, {u"NOME_FANTAZIA"_s}},
        {u"velta_fin"_s,
         u"IX_REPRESENTANTE_RAZAO_SOCIAL"_s,
         u"REPRESENTANTE"_s,
         {u"RAZAO_SOCIAL"_s}},
        {u"velta_fin"_s,
         u"IX_TIPO_CLIENTE_CODIGO"_s,
         u"TIPO_CLIENTE"_s,
         {u"CODIGO_TIPO_CLIENTE"_s}},
        {u"velta_fin"_s, u"IX_TIPO_CLIENTE_DESCRICAO"_s, u"TIPO_CLIENTE"_s, {u"DESCRICAO"_s}},
        {u"velta_ven"_s, u"IX_LINHA_CODIGO"_s, u"LINHA"_s, {u"CODIGO_LINHA"_s}},
        {u"velta_ven"_s, u"IX_LINHA_DESCRICAO"_s, u"LINHA"_s, {u"DESCRICAO"_s}},
        {u"velta_ven"_s, u"IX_PRODUTO_DESCRICAO"_s, u"PRODUTO"_s, {u"DESCRICAO"_s}},
    };
    return all;
}

const TableDef& table(const QString& qualifiedName) {
    for (const TableDef& t : tables())
        if (t.qualifiedName().compare(qualifiedName, Qt::CaseInsensitive) == 0)
            return t;
    throw platform::DbError(u"No host table %1"_s.arg(qualifiedName));
}

QString sqliteType(ColumnType type) {
    switch (type) {
    case T::Integer:
        return u"INTEGER"_s;
    case T::Number:
        return u"NUMERIC"_s;
    case T::Quantity:
    case T::Price:
    case T::Amount:
        return u"REAL"_s;
    case T::Date:
    case T::Text:
        return u"TEXT"_s;
    case T::Blob:
        return u"BLOB"_s;
    }
    return u"TEXT"_s;
}

QString postgresType(ColumnType type) {
    switch (type) {
    case T::Integer:
        return u"integer"_s;
    case T::Number:
        return u"numeric"_s;
    case T::Quantity:
        return u"numeric(15,3)"_s;
    case T::Price:
        return u"numeric(15,4)"_s;
    case T::Amount:
        return u"numeric(15,2)"_s;
    case T::Date:
        return u"date"_s;
    case T::Text:
        return u"text"_s;
    case T::Blob:
        return u"bytea"_s;
    }
    return u"text"_s;
}

QString createTableSql(const TableDef& table, bool postgres) {
    // A single integer key on SQLite is declared inline so that it becomes the rowid.
    const bool rowidKey =
        !postgres && table.primaryKey.size() == 1 &&
        std::any_of(table.columns.begin(), table.columns.end(), [&](const ColumnDef& c) {
            return c.name == table.primaryKey.first() && c.type == ColumnType::Integer;
        });
    QStringList parts;
    for (const ColumnDef& c : table.columns) {
        QString part = c.name + u' ' + (postgres ? postgresType(c.type) : sqliteType(c.type));
        if (rowidKey && c.name == table.primaryKey.first())
            part += u" PRIMARY KEY"_s;
        else if (c.notNull || table.primaryKey.contains(c.name))
            part += u" NOT NULL"_s;
        parts << part;
    }
    if (!table.primaryKey.isEmpty() && !rowidKey)
        parts << u"PRIMARY KEY ("_s + table.primaryKey.join(u", "_s) + u')';
    return u"CREATE TABLE "_s + table.qualifiedName() + u" (\n  "_s + parts.join(u",\n  "_s) +
           u"\n)"_s;
}

QString createIndexSql(const IndexDef& index, bool postgres) {
    const QString columns = u" ("_s + index.columns.join(u", "_s) + u')';
    // SQLite names the schema on the index, PostgreSQL on the table.
    if (postgres)
        return u"CREATE INDEX "_s + index.name + u" ON "_s + index.schema + u'.' + index.table +
               columns;
    return u"CREATE INDEX "_s + index.schema + u'.' + index.name + u" ON "_s + index.table +
           columns;
}

bool onBackend(const TableDef& table, bool postgres) {
    return postgres || table.name != QLatin1String("VELTA_SESSION_ROWS");
}

bool onBackend(const IndexDef& index, bool postgres) {
    return postgres || !index.postgresOnly;
}

} // namespace hostdb::detail
