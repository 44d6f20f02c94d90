/*
 * Builds the returns report in one of two forms, analytic or synthetic, chosen once by
 * m_analitico. The constructor sets up the page and then fills the bands; headings, detail cells
 * and sums all take their positions from the same column table, so they stay aligned. The header
 * and footer builders also keep pointers to the elements whose content comes later: setCabecalho()
 * writes the filter lines, and the before-print callback fills in the logo and user name.
 * Positions and sizes are in millimetres.
 */
#include "RDevolucaoLayout.h"

#include "data/QueryHelpers.h"
#include "platform/report/Report.h"

#include <QColor>
#include <QDir>
#include <QStandardPaths>
#include <array>
#include <stdexcept>
#include <string_view>

using namespace Qt::StringLiterals;
using platform::ReportBand;
using platform::ReportElement;
using platform::ReportFont;

namespace {

// Full width between the margins of A4 landscape, as the layouts draw their lines.
constexpr double kLargura = 284.2;
constexpr double kLinhaGrossa = 0.75;
constexpr double kLinhaFina = 0.45;

// Sums of quantity keep one decimal in the analytic form and none in the synthetic one, although
// the detail rows of both show one. The part after the semicolon formats negative values:
// quantities take a minus sign, weights and amounts parentheses.
QString kQtdeAnalitico() {
    return u"#,0.0;-#,0.0"_s;
}
QString kQtdeSintetico() {
    return u"#,0;-#,0"_s;
}
QString kPeso() {
    return u"#,0.000;(#,0.000)"_s;
}
QString kValor() {
    return u"#,0.00;(#,0.00)"_s;
}

// One column of the detail band. Its left edge and width place the cell, its heading and, for the
// summed columns, the total below, so changing them here moves all of these together. A null
// formato means the value is shown without a number format.
struct Coluna {
    double l, w;
    const char16_t* campo;
    const char16_t* titulo; ///< nullptr: no heading above it
    const char16_t* formato;
    Qt::Alignment alinhamento;
};

constexpr Qt::Alignment kEsq = Qt::AlignLeft;
constexpr Qt::Alignment kDir = Qt::AlignRight;

// Columns run left to right and must end within kLargura: the last one ends at 243.4 + 40.2 =
// 283.6, against 284.2.
constexpr std::array<Coluna, 18> kAnalitico{{
    {0.5, 12.2, u"DATA_MOVIMENTO", u"Data", nullptr, kEsq},
    {14.0, 13.5, u"NUMERO_NOTA_FISCAL", u"NF Devolução", nullptr, kDir},
    {28.0, 12.2, u"NUMERO_NOTA_VENDA", u"NF Venda", nullptr, kDir},
    {41.0, 11.6, u"NUMERO_BO", u"No. BO", nullptr, kDir},
    {53.4, 9.8, u"CODIGO_CLIENTE_ITEM", u"Cliente", nullptr, kDir},
    {64.3, 23.8, u"RAZAO_CLIENTE_ITEM", nullptr, nullptr, kEsq},
    {88.9, 9.8, u"CODIGO_REPRESENTANTE", u"Agente", nullptr, kDir},
    {100.0, 25.1, u"RAZAO_REPRESENTANTE_ITEM", nullptr, nullptr, kEsq},
    {125.9, 9.8, u"CODIGO_PRODUTO_ITEM", u"Produto", nullptr, kDir},
    {136.5, 26.7, u"DESC_PRODUTO_ITEM", nullptr, nullptr, kEsq},
    {163.8, 9.0, u"PRECO_VENDA", u"Preço Venda", u"#,0.00;(#,0.00)", kDir},
    {174.4, 16.1, u"NUMERO_CAIXA", u"Número Caixa", nullptr, kEsq},
    {191.3, 5.8, u"CODIGO_SIF", u"SIF", nullptr, kDir},
    {197.9, 8.2, u"QUANTIDADE_RECEPCAO", u"Qtde", u"#,0.0;-#,0.0", kDir},
    {207.7, 11.9, u"PESO_RECEPCAO", u"Peso", u"#,0.000;(#,0.000)", kDir},
    {220.1, 7.9, u"VALOR_UNITARIO_ITEM", u"Unit.", u"#,0.00;(#,0.00)", kDir},
    {228.9, 12.2, u"VALOR_TOTAL_ITEM_BO", u"Total", u"#,0.00;(#,0.00)", kDir},
    {243.4, 40.2, u"DESC_MOTIVO_DEVOLUCAO_ITEM", u"Motivo Devolução", nullptr, kEsq},
}};

// Leaves out the note, BO, sale price, box and SIF columns, and gives the room to wider names and
// descriptions.
constexpr std::array<Coluna, 12> kSintetico{{
    {0.5, 14.3, u"DATA_MOVIMENTO", u"Data", nullptr, kEsq},
    {15.9, 14.0, u"CODIGO_CLIENTE_ITEM", u"Cliente", nullptr, kDir},
    {31.0, 41.0, u"RAZAO_CLIENTE_ITEM", nullptr, nullptr, kEsq},
    {73.3, 13.0, u"CODIGO_REPRESENTANTE", u"Agente", nullptr, kDir},
    {87.0, 36.5, u"RAZAO_REPRESENTANTE_ITEM", nullptr, nullptr, kEsq},
    {124.9, 13.8, u"CODIGO_PRODUTO_ITEM", u"Produto", nullptr, kDir},
    {139.4, 37.0, u"DESC_PRODUTO_ITEM", nullptr, nullptr, kEsq},
    {177.8, 10.8, u"QUANTIDADE_RECEPCAO", u"Qtde", u"#,0.0;-#,0.0", kDir},
    {189.7, 14.3, u"PESO_RECEPCAO", u"Peso", u"#,0.000;(#,0.000)", kDir},
    {206.4, 10.3, u"VALOR_UNITARIO_ITEM", u"Unit.", u"#,0.00;(#,0.00)", kDir},
    {218.3, 13.5, u"VALOR_TOTAL_ITEM_BO", u"Total", u"#,0.00;(#,0.00)", kDir},
    {234.7, 49.2, u"DESC_MOTIVO_DEVOLUCAO_ITEM", u"Motivo Devolução", nullptr, kEsq},
}};

// Turns the null pointers of the column tables, for no heading or no format, into an empty string.
QString s(const char16_t* t) {
    return t ? QString::fromUtf16(t) : QString();
}

// Evaluated where the layout names a column: a name that no column carries stops the build.
template <size_t N>
constexpr const Coluna& coluna(const std::array<Coluna, N>& cols, std::u16string_view campo) {
    for (const Coluna& c : cols)
        if (campo == c.campo)
            return c;
    throw std::logic_error("RDevolucaoLayout: no column of that name");
}

// Finds the three summed columns of a table by field name at compile time. If one of these fields
// is renamed or removed in either table, the build fails instead of a sum landing under the wrong
// column.
template <const auto& kCols> struct ColunasSoma {
    static constexpr const Coluna& qtde = coluna(kCols, u"QUANTIDADE_RECEPCAO");
    static constexpr const Coluna& peso = coluna(kCols, u"PESO_RECEPCAO");
    static constexpr const Coluna& valor = coluna(kCols, u"VALOR_TOTAL_ITEM_BO");
};

// This array and the two below are parallel: entry i gives the caption, the element name and the
// top of filter line i. Keep all three in the order in which setCabecalho() receives its lines.
const std::array<const char16_t*, 10> kLegendas{
    u"Empresa:", u"Período:",       u"Região de Venda:", u"Agente:",           u"Tipo Cliente:",
    u"Cliente:", u"Linha Produto:", u"Produto:",         u"Motivo Devolução:", u"Destino:"};
const std::array<const char16_t*, 10> kRotulos{
    u"p_empresa", u"p_periodo",       u"p_regiao_venda", u"p_agente",           u"p_tipo_cliente",
    u"p_cliente", u"p_linha_produto", u"p_produto",      u"p_motivo_devolucao", u"p_destino"};
const std::array<double, 10> kTopoFiltro{18.0, 21.4, 25.1, 28.8, 32.3,
                                         36.0, 39.7, 43.4, 47.1, 50.8};

} // namespace

// The band builders must run before anything is printed or setCabecalho() is called, since they
// set the element pointers used there. The before-print callback captures this, so the object has
// to stay alive and in place for as long as the report may print.
RDevolucaoLayout::RDevolucaoLayout(bool analitico, platform::Query* dados)
    : m_analitico(analitico), m_report(std::make_unique<platform::Report>()) {
    m_report->setObjectName(nome());
    // The sheet is given upright and then turned: 297 less two margins of 6.35 leaves 284.3, just
    // enough for kLargura.
    m_report->setPaperSizeMm({210.0, 297.0});
    m_report->setOrientation(QPageLayout::Landscape);
    m_report->setMarginsMm({6.35, 6.35, 6.35, 6.35});
    m_report->setAllowPrintToFile(true);
    // The file the PDF device proposes: in the user's documents folder, not wherever the
    // program happened to start.
    const QDir documentos(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    m_report->setOutputFileName(documentos.filePath(u"Report.pdf"_s));
    m_report->setArchiveFileName(documentos.filePath(u"ReportArchive.raf"_s));
    m_report->setDeviceType(platform::Report::screenDevice());
    m_report->setDataSet(dados);
    montaCabecalhoPagina();
    montaGrupos();
    montaDetalhe();
    montaRodape();
    m_report->setBeforePrint([this] { preencheAntesDeImprimir(); });
}

// Defined here, where Report.h is included, because destroying the unique_ptr needs the complete
// platform::Report type.
RDevolucaoLayout::~RDevolucaoLayout() = default;

QString RDevolucaoLayout::nome() const {
    return m_analitico ? u"ppReportAnalitico"_s : u"ppReportSintetico"_s;
}

// The texts go in by position: company first, then period, sales region and so on, as in
// kLegendas. An empty string blanks its line but leaves the caption.
void RDevolucaoLayout::setCabecalho(const std::array<QString, 10>& linhas) {
    for (size_t i = 0; i < linhas.size(); ++i)
        m_cabecalho[i]->setText(linhas[i]);
}

void RDevolucaoLayout::leDadosDaSessao() {
    // The session's company, whatever the company filter says; a missing or unreadable logo
    // leaves the frame empty.
    m_logoSessao = LogotipoEmpresa();
    m_usuarioSessao = UsuarioBanco();
    // Set last, so that if one of the reads above throws, the data is not marked as read and the
    // next printing tries again.
    m_lido = true;
}

// Runs before each printing but reads the session data only if leDadosDaSessao() has not completed
// yet; later printings reuse the stored logo and user name.
void RDevolucaoLayout::preencheAntesDeImprimir() {
    if (!m_lido)
        leDadosDaSessao();
    m_logo->setImage(m_logoSessao);
    m_nomeUsuario->setText(m_usuarioSessao);
    m_report->setDocumentAuthor(m_usuarioSessao);
}

void RDevolucaoLayout::montaCabecalhoPagina() {
    ReportBand* b = m_report->pageHeader();
    // The closing line at 55.0 has to fit inside this height, so the two change together.
    b->setHeight(m_analitico ? 55.3 : 55.6);
    m_logo = b->addImage(m_analitico ? u"ppImage1"_s : u"ppImage2"_s, {0.8, 1.1, 48.9, 14.6});
    const QString titulo = m_analitico ? u"Relatório Devoluções Produto por Destino (Analítico)"_s
                                       : u"Relatório Devoluções Produto por Destino (Sintético)"_s;
    // A PDF reader shows the file's title: the report's own, not its component's name.
    m_report->setDocumentTitle(titulo);
    b->addLabel(u"ppTitulo"_s, titulo,
                // Right-aligned on the frame's right edge and as wide as its text, so the whole
                // title shows whatever the face's widths.
                {176.7 + 107.2, 10.8, 0, 0}, ReportFont::arial(12, true), Qt::AlignRight);
    b->addLine(u"ppLinhaTopo"_s, 0, 16.4, kLargura, kLinhaGrossa);
    const ReportFont italico = ReportFont::arial(7, false, true);
    // Sets the synthetic form's element names apart: the fourth value is "p_agente" in one form
    // and "p_agenteS" in the other.
    const QString sufixo = m_analitico ? QString() : u"S"_s;
    // Captions are right-aligned and end at 21.7, and the values start at 22.5, so each pair reads
    // as one line. The values are created empty and their pointers kept for setCabecalho().
    for (size_t i = 0; i < kLegendas.size(); ++i) {
        b->addLabel(u"ppLegenda%1"_s.arg(i + 1) + sufixo, s(kLegendas[i]),
                    {0, kTopoFiltro[i], 21.7, 0}, italico, Qt::AlignRight);
        m_cabecalho[i] = b->addLabel(s(kRotulos[i]) + sufixo, QString(),
                                     {22.5, kTopoFiltro[i], 240.0, 0}, italico);
    }
    b->addShape(u"ppCaixaCodigo"_s, {268.6, 47.9, 15.9, 6.3}, QColor(0xEE, 0xEE, 0xEE));
    b->addLabel(u"ppCodigo"_s, u"VEZ62"_s, {268.6, 48.6, 15.4, 0}, ReportFont::arial(11, true),
                Qt::AlignRight);
    b->addLine(u"ppLinhaBase"_s, 0, 55.0, kLargura, kLinhaGrossa);
}

// Adds the groups from the outermost, EMPRESA, through QUEBRA to DESTINO, then the summary band.
// All four close with the same three sums, drawn by somas() at a height that suits each band.
void RDevolucaoLayout::montaGrupos() {
    const bool a = m_analitico;
    const ReportFont f8 = ReportFont::arial(8);
    const ReportFont somaFonte = ReportFont::arial(a ? 6 : 7, true);
    const QString qtdeSoma = a ? kQtdeAnalitico() : kQtdeSintetico();

    using SomaA = ColunasSoma<kAnalitico>;
    using SomaS = ColunasSoma<kSintetico>;
    // Both sides are constants of the same type, so this binds to the table entry itself and
    // copies nothing.
    const Coluna& qtde = a ? SomaA::qtde : SomaS::qtde;
    const Coluna& peso = a ? SomaA::peso : SomaS::peso;
    const Coluna& valor = a ? SomaA::valor : SomaS::valor;

    // Three sums under their columns, below a short line across them.
    auto somas = [&](ReportBand* band, const QString& prefixo, double topo) {
        // Runs from the left of the quantity to the right edge of the total: in the analytic form
        // from 197.9 to 228.9 + 12.2 = 241.1.
        band->addLine(prefixo + u"Linha"_s, qtde.l, topo, valor.l + valor.w - qtde.l, kLinhaFina);
        // A sum can need more digits than a single row, so the box starts 4.0 further left and is
        // 4.0 wider. Its right edge stays at 206.1 in the analytic form, in line with the column
        // above. The amount gets 2.0 in the same way.
        band->addSum(prefixo + u"Qtde"_s, u"QUANTIDADE_RECEPCAO"_s,
                     {qtde.l - 4.0, topo + 0.5, qtde.w + 4.0, 0}, somaFonte, kDir, qtdeSoma);
        band->addSum(prefixo + u"Peso"_s, u"PESO_RECEPCAO"_s, {peso.l, topo + 0.5, peso.w, 0},
                     somaFonte, kDir, kPeso());
        band->addSum(prefixo + u"Valor"_s, u"VALOR_TOTAL_ITEM_BO"_s,
                     {valor.l - 2.0, topo + 0.5, valor.w + 2.0, 0}, somaFonte, kDir, kValor());
    };

    platform::ReportGroup* empresa =
        m_report->addGroup(a ? u"ppGroup1"_s : u"ppGroup3"_s, u"EMPRESA"_s);
    empresa->header()->setHeight(5.3);
    empresa->header()->addLabel(u"ppLblEmpresa"_s, u"Empresa:"_s, {0.5, 1.0, 0, 0}, f8);
    empresa->header()->addDataText(u"ppEmpresa"_s, u"EMPRESA"_s, {14.0, 1.0, 200.0, 0}, f8);
    empresa->footer()->setHeight(a ? 6.3 : 6.6);
    somas(empresa->footer(), u"ppSomaEmpresa"_s, 0.8);

    platform::ReportGroup* quebra =
        m_report->addGroup(a ? u"ppGroup2"_s : u"ppGroup4"_s, u"QUEBRA"_s);
    // The text and the line below it are placed from the bottom of the band, so the extra height
    // of the synthetic form becomes space above them: the text starts at 2.8 instead of 0.9.
    const double alturaQuebra = a ? 5.8 : 7.7;
    quebra->header()->setHeight(alturaQuebra);
    quebra->header()->addDataText(u"ppQuebra"_s, u"QUEBRA"_s, {0.5, alturaQuebra - 4.9, 240.0, 0},
                                  ReportFont::arial(8, true));
    quebra->header()->addLine(u"ppLinhaQuebra"_s, 0, alturaQuebra - 1.2, kLargura, kLinhaFina);
    quebra->footer()->setHeight(5.8);
    somas(quebra->footer(), u"ppSomaQuebra"_s, 0.6);

    platform::ReportGroup* destino =
        m_report->addGroup(a ? u"ppGroup5"_s : u"ppGroup6"_s, u"DESTINO"_s);
    // The column headings live in this header, so repeating it gives them again on each page that
    // a long destination runs onto.
    destino->setReprintOnSubsequentPage(true);
    ReportBand* h = destino->header();
    const double alturaDestino = a ? 10.3 : 9.5;
    h->setHeight(alturaDestino);
    h->addDataText(u"ppDestino"_s, u"DESTINO"_s, {0.5, 0.5, 240.0, 0}, f8);
    const double linha1 = a ? 4.6 : 4.3;
    h->addLine(u"ppLinhaTitulos1"_s, 0, linha1, kLargura, kLinhaFina);
    const ReportFont f7 = ReportFont::arial(7);
    // Generic because the two tables have different sizes and so different types; that is also why
    // the calls below need an if and cannot pick a table with a conditional expression.
    auto titulos = [&](const auto& cols) {
        int n = 0;
        for (const Coluna& c : cols) {
            // Name and description columns have no heading of their own; the one over the code at
            // their left serves both. The counter skips them, so the names run to ppTitulo15 in
            // the analytic form and ppTitulo9 in the synthetic one.
            if (!c.titulo)
                continue;
            // The label has no width, so its position is an anchor: the right edge of the column
            // for right-aligned headings (207.7 + 11.9 = 219.6 for the analytic weight), otherwise
            // the left edge.
            h->addLabel(u"ppTitulo%1"_s.arg(++n), s(c.titulo),
                        {c.alinhamento == kDir ? c.l + c.w : c.l, linha1 + 0.8, 0, 0}, f7,
                        c.alinhamento);
        }
    };
    if (a)
        titulos(kAnalitico);
    else
        titulos(kSintetico);
    h->addLine(u"ppLinhaTitulos2"_s, 0, alturaDestino - 0.6, kLargura, kLinhaFina);
    destino->footer()->setHeight(a ? 5.3 : 5.0);
    somas(destino->footer(), u"ppSomaDestino"_s, 0.4);

    ReportBand* resumo = m_report->summary();
    resumo->setHeight(9.0);
    resumo->addLine(u"ppLinhaTotal1"_s, 0, 0.6, kLargura, kLinhaGrossa);
    resumo->addLabel(u"ppTotal"_s, u"TOTAL"_s, {0.5, 2.2, 0, 0}, ReportFont::arial(7, true));
    // The same sums over the whole report, between the two thick lines at 0.6 and 8.2.
    somas(resumo, u"ppSomaTotal"_s, 1.6);
    resumo->addLine(u"ppLinhaTotal2"_s, 0, 8.2, kLargura, kLinhaGrossa);
}

void RDevolucaoLayout::montaDetalhe() {
    ReportBand* d = m_report->detail();
    d->setHeight(2.6);
    // Goes with the word wrap set below: 2.6 is the height of a single text line, and a wrapped
    // name needs more.
    d->setStretch(true);
    const ReportFont f = ReportFont::arial(m_analitico ? 6 : 7);
    auto colunas = [&](const auto& cols) {
        for (const Coluna& c : cols) {
            // Each cell is named after its field. Only left-aligned columns without a format and
            // wider than 20.0 wrap: a customer name of 23.8 does, while the date (12.2) and the
            // box number (16.1) stay on one line.
            ReportElement* e = d->addDataText(s(c.campo), s(c.campo), {c.l, 0.0, c.w, 0}, f,
                                              c.alinhamento, s(c.formato));
            // Names and descriptions wrap rather than lose their end: the band grows.
            e->setWordWrap(c.alinhamento == kEsq && !c.formato && c.w > 20.0);
        }
    };
    if (m_analitico)
        colunas(kAnalitico);
    else
        colunas(kSintetico);
}

void RDevolucaoLayout::montaRodape() {
    ReportBand* r = m_report->pageFooter();
    r->setHeight(4.2);
    r->addLine(u"ppLinhaRodape"_s, 0, 0.2, kLargura, kLinhaGrossa);
    const ReportFont f8 = ReportFont::arial(8);
    r->addLabel(u"ppSistema"_s, u"VANTOREL - Sistemas Corporativos"_s, {0.3, 0.8, 0, 0}, f8);
    // The text given here is only a placeholder; preencheAntesDeImprimir() replaces it with the
    // session's user through the pointer kept here.
    m_nomeUsuario = r->addLabel(m_analitico ? u"ppNomeUsuario"_s : u"NomeUsuarioS"_s,
                                u"NomeUsuario"_s, {53.4, 0.8, 80.0, 0}, f8);
    r->addLabel(u"ppEmissao"_s, u"Emissão"_s, {150.0, 0.8, 0, 0}, f8);
    // In this format mm is the month and nn the minutes.
    r->addSystemVariable(u"ppDataHora"_s, ReportElement::Variable::PrintDateTime,
                         {162.0, 0.8, 40.0, 0}, f8, kEsq, u"dd/mm/yyyy hh:nn:ss"_s);
    r->addLabel(u"ppPagina"_s, u"Pagina"_s, {258.0, 0.8, 0, 0}, f8);
    // Anchored at the right end of the lines, so a longer page number grows to the left and stays
    // within the margin.
    r->addSystemVariable(u"ppNumeroPagina"_s, ReportElement::Variable::PageNumber,
                         {kLargura, 0.8, 0, 0}, f8, kDir);
}
