#include "RDevolucaoSql.h"

namespace RDevolucaoSql {

namespace {

// Lines 2 to 61 of the analytic statement: the inner select both statements share.
QStringList innerSelect(bool sintetico) {
    QStringList l;
    l << QStringLiteral("SELECT F.CODIGO_EMPRESA || ' - ' || F.RAZAO_SOCIAL_EMPRESA EMPRESA,")
      << QStringLiteral("F.DATA_MOVIMENTO,")
      << QStringLiteral(
             "CASE WHEN (:QUEBRA = 'D') THEN 'Data: '|| TO_CHAR(F.DATA_MOVIMENTO ,'DD/MM/YYYY')")
      << QStringLiteral("WHEN (:QUEBRA = 'M') THEN 'Motivo Devolução: '|| "
                        "B.CODIGO_MOTIVO_DEVOLUCAO_VENDA || ' - ' || M.DESCRICAO")
      << QStringLiteral("WHEN (:QUEBRA = 'C') THEN 'Cliente: '|| F.CODIGO_CLIENTE || ' - ' || "
                        "F.RAZAO_SOCIAL_CLIENTE")
      << QStringLiteral(
             "ELSE 'Produto: '|| F.CODIGO_PRODUTO || ' - ' || F.DESCRICAO_PRODUTO END QUEBRA,");
    if (sintetico)
        l << QStringLiteral("'Destino: ' || B.CODIGO_DESTINO || ' - ' || B.DESC_DESTINO || '     "
                            "Almoxarifado: ' || B.CODIGO_ALMOXARIFADO || ' - ' || A.NOME DESTINO,");
    else
        l << QStringLiteral("'Destino: '|| B.CODIGO_DESTINO || ' - '|| B.DESC_DESTINO ||'         "
                            "Almoxarifado: '|| B.CODIGO_ALMOXARIFADO || ' - '|| A.NOME DESTINO,");
    if (!sintetico)
        l << QStringLiteral("F.NUMERO_NOTA_FISCAL,") << QStringLiteral("B.NUMERO_NOTA_VENDA,")
          << QStringLiteral("B.ID_BOLETIM_OCORRENCIA_DEV NUMERO_BO,");
    l << QStringLiteral("B.CODIGO_CLIENTE CODIGO_CLIENTE_ITEM,")
      << QStringLiteral("C.RAZAO_SOCIAL RAZAO_CLIENTE_ITEM,")
      << QStringLiteral("R.CODIGO_REPRESENTANTE,")
      << QStringLiteral("R.RAZAO_SOCIAL RAZAO_REPRESENTANTE_ITEM,")
      << QStringLiteral("B.CODIGO_PRODUTO_ITEM,") << QStringLiteral("B.DESC_PRODUTO_ITEM,");
    if (!sintetico)
        l << QStringLiteral("B.PRECO_VENDA,")
          << QStringLiteral("B.NUMERO_CAIXA_RECEPCAO NUMERO_CAIXA,")
          << QStringLiteral("B.CODIGO_SIF_RECEPCAO CODIGO_SIF,");
    if (sintetico)
        l << QStringLiteral(
            "NVL(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA) QUANTIDADE_RECEPCAO,");
    else
        l << QStringLiteral(
            "round(NVL(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA),2) QUANTIDADE_RECEPCAO,");
    l << QStringLiteral("NVL(B.PESO_RECEPCAO, F.PESO_DEVOLVIDO) PESO_RECEPCAO,")
      << QStringLiteral("F.VALOR_UNITARIO_ITEM,")
      << QStringLiteral("B.CODIGO_MOTIVO_DEVOLUCAO_ITEM,")
      << QStringLiteral("MI.DESCRICAO DESC_MOTIVO_DEVOLUCAO_ITEM ,")
      << QStringLiteral("ROUND(CASE B.CODIGO_UNIDADE_MEDIDA")
      << QStringLiteral("WHEN 'KG' THEN (NVL(B.PESO_RECEPCAO, B.PESO) * F.VALOR_UNITARIO_ITEM)")
      << QStringLiteral(
             "ELSE (NVL(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA) * F.VALOR_UNITARIO_ITEM)")
      << QStringLiteral("END") << QStringLiteral(",2) VALOR_TOTAL_ITEM_BO")
      << QStringLiteral("FROM VELTA_VEN.V_RELACAO_FATURAMENTO F,")
      << QStringLiteral("VELTA.V_BOLETIM_OCORRENCIA_DEVOLUCAO B,")
      << QStringLiteral("VELTA_VEN.MOTIVO_DEVOLUCAO_VENDA M,")
      << QStringLiteral("VELTA_FIN.CLIENTE C,") << QStringLiteral("VELTA_FIN.REPRESENTANTE R,")
      << QStringLiteral("VELTA_VEN.MOTIVO_DEVOLUCAO_VENDA MI,")
      << QStringLiteral("VELTA_FIN.TIPO_CLIENTE T,") << QStringLiteral("VELTA_VEN.LINHA L,")
      << QStringLiteral("VELTA_MAT.ALMOXARIFADO A,") << QStringLiteral("VELTA_MAT.NOTA_ENTRADA NE")
      << QStringLiteral("WHERE F.ORIGEM = 'D'")
      << QStringLiteral("AND F.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV")
      << QStringLiteral("AND F.SEQUENCIAL_PRODUTO = B.SEQUENCIAL_PRODUTO")
      << QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_VENDA = M.CODIGO_MOTIVO_DEVOLUCAO_VENDA")
      << QStringLiteral("AND B.CODIGO_CLIENTE_VENDA = C.CODIGO_CLIENTE")
      << QStringLiteral("AND B.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE")
      << QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_ITEM = MI.CODIGO_MOTIVO_DEVOLUCAO_VENDA")
      << QStringLiteral("AND C.SEQUENCIAL_TIPO_CLIENTE = T.SEQUENCIAL_TIPO_CLIENTE (+)")
      << QStringLiteral("AND B.SEQUENCIAL_LINHA = L.SEQUENCIAL_LINHA")
      << QStringLiteral("AND B.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO (+)")
      << QStringLiteral("AND F.SEQUENCIAL_NOTA_SAIDA = NE.SEQUENCIAL_NOTA_ENTRADA")
      << QStringLiteral(
             "AND B.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, B.CODIGO_EMPRESA, :CODIGO_EMPRESA)")
      << QStringLiteral("AND F.DATA_MOVIMENTO BETWEEN :DATA_INICIAL AND :DATA_FINAL")
      << QStringLiteral("AND B.SEQUENCIAL_REGIAO_VENDA = DECODE(:SEQUENCIAL_REGIAO_VENDA, 0, "
                        "B.SEQUENCIAL_REGIAO_VENDA, :SEQUENCIAL_REGIAO_VENDA)")
      << QStringLiteral("AND B.CODIGO_REPRESENTANTE = DECODE(:CODIGO_REPRESENTANTE, 0, "
                        "B.CODIGO_REPRESENTANTE, :CODIGO_REPRESENTANTE)")
      << QStringLiteral("AND NVL(T.CODIGO_TIPO_CLIENTE,0) = DECODE(:CODIGO_TIPO_CLIENTE, 0, "
                        "NVL(T.CODIGO_TIPO_CLIENTE,0), :CODIGO_TIPO_CLIENTE)")
      << QStringLiteral(
             "AND B.CODIGO_CLIENTE = DECODE(:CODIGO_CLIENTE, 0, B.CODIGO_CLIENTE, :CODIGO_CLIENTE)")
      << QStringLiteral(
             "AND L.CODIGO_LINHA = DECODE(:CODIGO_LINHA, 0, L.CODIGO_LINHA, :CODIGO_LINHA)")
      << QStringLiteral(
             "AND F.CODIGO_PRODUTO = DECODE(:CODIGO_PRODUTO, 0, F.CODIGO_PRODUTO, :CODIGO_PRODUTO)")
      << QStringLiteral(
             "AND B.CODIGO_MOTIVO_DEVOLUCAO_VENDA = DECODE(:CODIGO_MOTIVO_DEVOLUCAO_VENDA, 0, "
             "B.CODIGO_MOTIVO_DEVOLUCAO_VENDA, :CODIGO_MOTIVO_DEVOLUCAO_VENDA)")
      << QStringLiteral("AND nvl(B.CODIGO_DESTINO,0) = DECODE(:CODIGO_DESTINO, 0, "
                        "nvl(B.CODIGO_DESTINO,0), :CODIGO_DESTINO)");
    return l;
}

} // namespace

QStringList analitico() {
    return QStringList{QStringLiteral("SELECT * FROM(")} + innerSelect(false) +
           QStringList{
               QStringLiteral(")ORDER BY EMPRESA, QUEBRA, DATA_MOVIMENTO, NUMERO_NOTA_FISCAL, "
                              "NUMERO_BO, CODIGO_PRODUTO_ITEM, NUMERO_CAIXA")};
}

QStringList sintetico() {
    const QStringList grouped{QStringLiteral("DATA_MOVIMENTO,"),
                              QStringLiteral("QUEBRA,"),
                              QStringLiteral("DESTINO,"),
                              QStringLiteral("CODIGO_CLIENTE_ITEM,"),
                              QStringLiteral("RAZAO_CLIENTE_ITEM,"),
                              QStringLiteral("CODIGO_REPRESENTANTE,"),
                              QStringLiteral("RAZAO_REPRESENTANTE_ITEM,"),
                              QStringLiteral("CODIGO_PRODUTO_ITEM,"),
                              QStringLiteral("DESC_PRODUTO_ITEM,")};
    QStringList l{QStringLiteral("SELECT EMPRESA,")};
    l << grouped << QStringLiteral("round(SUM(QUANTIDADE_RECEPCAO),2) QUANTIDADE_RECEPCAO,")
      << QStringLiteral("SUM(PESO_RECEPCAO) PESO_RECEPCAO,")
      << QStringLiteral("VALOR_UNITARIO_ITEM,") << QStringLiteral("CODIGO_MOTIVO_DEVOLUCAO_ITEM,")
      << QStringLiteral("DESC_MOTIVO_DEVOLUCAO_ITEM ,")
      << QStringLiteral("SUM(VALOR_TOTAL_ITEM_BO) VALOR_TOTAL_ITEM_BO") << QStringLiteral("FROM(");
    l << innerSelect(true);
    l << QStringLiteral(")GROUP BY EMPRESA,") << grouped << QStringLiteral("VALOR_UNITARIO_ITEM,")
      << QStringLiteral("CODIGO_MOTIVO_DEVOLUCAO_ITEM,")
      << QStringLiteral("DESC_MOTIVO_DEVOLUCAO_ITEM")
      << QStringLiteral("ORDER BY EMPRESA, QUEBRA, DESTINO, DATA_MOVIMENTO, CODIGO_PRODUTO_ITEM");
    return l;
}

} // namespace RDevolucaoSql
