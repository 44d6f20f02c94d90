#include "DemoNames.h"

using namespace Qt::StringLiterals;

namespace hostdb::detail::demo {

const QList<CompanyName>& companies() {
    static const QList<CompanyName> list{
        {u"Frigorífico Vale Verde Ltda"_s, u"VV"_s, u"Vale Verde"_s, 1234, 0x2e7d32},
        {u"Alimentos Serra Azul S.A."_s, u"SA"_s, u"Serra Azul"_s, 2871, 0x1565c0},
        {u"Cooperativa Agroindustrial Campos Gerais"_s, u"CG"_s, u"Campos Gerais"_s, 3305,
         0xef6c00},
    };
    return list;
}

const QList<RegionName>& regions() {
    static const QList<RegionName> list{
        {u"Grande São Paulo"_s,
         u"SP"_s,
         {u"São Paulo"_s, u"Guarulhos"_s, u"Osasco"_s, u"Santo André"_s}},
        {u"Interior Paulista"_s,
         u"SP"_s,
         {u"Campinas"_s, u"Ribeirão Preto"_s, u"Bauru"_s, u"Sorocaba"_s}},
        {u"Sul de Minas"_s,
         u"MG"_s,
         {u"Pouso Alegre"_s, u"Varginha"_s, u"Poços de Caldas"_s, u"Lavras"_s}},
        {u"Triângulo Mineiro"_s,
         u"MG"_s,
         {u"Uberlândia"_s, u"Uberaba"_s, u"Araguari"_s, u"Ituiutaba"_s}},
        {u"Norte do Paraná"_s,
         u"PR"_s,
         {u"Londrina"_s, u"Maringá"_s, u"Apucarana"_s, u"Arapongas"_s}},
        {u"Oeste Catarinense"_s,
         u"SC"_s,
         {u"Chapecó"_s, u"Concórdia"_s, u"Xanxerê"_s, u"Joaçaba"_s}},
        {u"Serra Gaúcha"_s,
         u"RS"_s,
         {u"Caxias do Sul"_s, u"Bento Gonçalves"_s, u"Farroupilha"_s, u"Garibaldi"_s}},
        {u"Centro-Oeste"_s, u"GO"_s, {u"Goiânia"_s, u"Anápolis"_s, u"Rio Verde"_s, u"Catalão"_s}},
    };
    return list;
}

const QList<CustomerType>& customerTypes() {
    static const QList<CustomerType> list{
        {u"Supermercado"_s, u"Supermercado"_s},  {u"Atacadista"_s, u"Atacado"_s},
        {u"Açougue"_s, u"Casa de Carnes"_s},     {u"Restaurante"_s, u"Restaurante"_s},
        {u"Distribuidor"_s, u"Distribuidora"_s}, {u"Padaria e Conveniência"_s, u"Padaria"_s},
    };
    return list;
}

const QStringList& customerCores() {
    static const QStringList list{
        u"Bom Preço"_s,    u"São Jorge"_s,   u"Santa Luzia"_s, u"Boa Vista"_s, u"Estrela do Sul"_s,
        u"Primavera"_s,    u"Ipê Amarelo"_s, u"Jatobá"_s,      u"Nova Era"_s,  u"Bela Vista"_s,
        u"Dois Irmãos"_s,  u"Três Marias"_s, u"Pão Dourado"_s, u"Central"_s,   u"Popular"_s,
        u"do Povo"_s,      u"Real"_s,        u"Imperial"_s,    u"Progresso"_s, u"Esperança"_s,
        u"Aurora"_s,       u"Horizonte"_s,   u"Paraíso"_s,     u"Vitória"_s,   u"Cidade Nova"_s,
        u"Sol Nascente"_s, u"Rio Branco"_s,  u"Serrano"_s,     u"Pioneiro"_s,  u"Família"_s,
        u"Econômico"_s,    u"Avenida"_s,     u"da Praça"_s,    u"Colonial"_s,  u"Tropical"_s,
        u"Campeão"_s,      u"Veneza"_s,      u"Itália"_s,      u"Nordestão"_s, u"Gaúcho"_s,
    };
    return list;
}

const QStringList& companySuffixes() {
    static const QStringList list{u"Ltda"_s, u"Ltda"_s, u"ME"_s, u"EIRELI"_s, u"S.A."_s};
    return list;
}

const QStringList& surnames() {
    static const QStringList list{
        u"Almeida"_s, u"Barbosa"_s, u"Cardoso"_s,  u"Duarte"_s,    u"Esteves"_s,
        u"Ferraz"_s,  u"Gouveia"_s, u"Hoffmann"_s, u"Junqueira"_s, u"Klein"_s,
        u"Lacerda"_s, u"Macedo"_s,  u"Nogueira"_s, u"Oliveira"_s,  u"Pacheco"_s,
        u"Queiroz"_s, u"Rezende"_s, u"Siqueira"_s, u"Teixeira"_s,  u"Vasconcelos"_s,
        u"Werneck"_s, u"Xavier"_s,  u"Zanetti"_s,  u"Fagundes"_s,  u"Brandão"_s,
    };
    return list;
}

const QStringList& firstNames() {
    static const QStringList list{
        u"Ana"_s,     u"Bruno"_s,  u"Carla"_s,    u"Diego"_s,   u"Elaine"_s, u"Fábio"_s,
        u"Gustavo"_s, u"Helena"_s, u"Igor"_s,     u"Juliana"_s, u"Luís"_s,   u"Marcos"_s,
        u"Natália"_s, u"Otávio"_s, u"Patrícia"_s, u"Renato"_s,  u"Sônia"_s,  u"Tiago"_s,
    };
    return list;
}

const QList<ProductLine>& productLines() {
    static const QList<ProductLine> list{
        {u"Embutidos"_s,
         {u"Salsicha Hot Dog"_s, u"Mortadela Tradicional"_s, u"Mortadela Defumada"_s,
          u"Salame Italiano"_s, u"Apresuntado"_s, u"Presunto Cozido"_s},
         12,
         35},
        {u"Cortes Bovinos"_s,
         {u"Picanha Bovina"_s, u"Alcatra Bovina"_s, u"Contrafilé Bovino"_s, u"Fraldinha Bovina"_s,
          u"Patinho Bovino"_s, u"Acém Bovino"_s},
         32,
         95},
        {u"Cortes Suínos"_s,
         {u"Lombo Suíno"_s, u"Pernil Suíno"_s, u"Costela Suína"_s, u"Bisteca Suína"_s,
          u"Panceta Suína"_s, u"Copa Lombo Suína"_s},
         17,
         42},
        {u"Aves"_s,
         {u"Peito de Frango"_s, u"Coxa e Sobrecoxa"_s, u"Asa de Frango"_s, u"Frango Inteiro"_s,
          u"Filé de Peito"_s, u"Coração de Frango"_s},
         9,
         28},
        {u"Frios Fatiados"_s,
         {u"Presunto Fatiado"_s, u"Queijo Muçarela Fatiado"_s, u"Peito de Peru Fatiado"_s,
          u"Mortadela Fatiada"_s, u"Salame Fatiado"_s, u"Blanquet de Peru"_s},
         25,
         75},
        {u"Congelados"_s,
         {u"Hambúrguer Bovino"_s, u"Empanado de Frango"_s, u"Almôndega Bovina"_s,
          u"Quibe Congelado"_s, u"Nuggets de Frango"_s, u"Lasanha à Bolonhesa"_s},
         15,
         45},
        {u"Linguiças"_s,
         {u"Linguiça Toscana"_s, u"Linguiça Calabresa"_s, u"Linguiça de Frango"_s,
          u"Linguiça Mista"_s, u"Linguiça Apimentada"_s, u"Paio"_s},
         14,
         32},
        {u"Industrializados"_s,
         {u"Bacon em Manta"_s, u"Banha Suína"_s, u"Torresmo Pronto"_s, u"Feijoada Pronta"_s,
          u"Carne Seca"_s, u"Charque"_s},
         18,
         60},
    };
    return list;
}

const QList<Packaging>& byWeight() {
    static const QList<Packaging> list{
        {u" Resfriado"_s, u"KG"_s, 0},
        {u" Congelado"_s, u"KG"_s, 0},
        {u" a Granel"_s, u"KG"_s, 0},
    };
    return list;
}

const QList<Packaging>& byUnit() {
    static const QList<Packaging> list{
        {u" Pacote 500g"_s, u"UN"_s, 0.5},    {u" Pacote 200g"_s, u"UN"_s, 0.2},
        {u" Bandeja 1kg"_s, u"PC"_s, 1.0},    {u" Caixa 12x1kg"_s, u"CX"_s, 12.0},
        {u" Caixa 6x2,5kg"_s, u"CX"_s, 15.0},
    };
    return list;
}

const QStringList& returnReasons() {
    static const QStringList list{
        u"Avaria no transporte"_s,
        u"Produto vencido"_s,
        u"Temperatura inadequada"_s,
        u"Embalagem danificada"_s,
        u"Pedido em duplicidade"_s,
        u"Erro de digitação do pedido"_s,
        u"Produto fora da especificação"_s,
        u"Cliente recusou a entrega"_s,
        u"Atraso na entrega"_s,
        u"Divergência de preço"_s,
        u"Estabelecimento fechado"_s,
        u"Produto não solicitado"_s,
    };
    return list;
}

const QStringList& destinations() {
    static const QStringList list{
        u"Reaproveitamento industrial"_s, u"Graxaria"_s, u"Descarte sanitário"_s, u"Reembalagem"_s,
        u"Estoque para revenda"_s,        u"Doação"_s,
    };
    return list;
}

const QStringList& warehouses() {
    static const QStringList list{
        u"Almoxarifado Central"_s, u"Câmara Fria 1"_s, u"Câmara Fria 2"_s,
        u"Depósito de Avarias"_s,  u"Expedição"_s,
    };
    return list;
}

} // namespace hostdb::detail::demo
