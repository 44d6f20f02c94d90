/*
 * Reads finished report pages back into bands and compares them with the report's layout and with
 * its data rows. The verifica method walks the items of a page from top to bottom; casa tries one
 * band at the current height and, when it fits, hands back a Faixa tying elements to the items
 * they printed. The height of that band gives the place of the next one. Open groups, shown keys,
 * running sums and the next data row are carried from page to page, so pages and rows must come in
 * report order. Differences are collected as messages, and an empty list means that none was
 * found.
 */
#include "EstruturaPaginas.h"

#include "platform/report/FormatMask.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <cmath>

using namespace Qt::StringLiterals;
using platform::FormatMask;
using platform::PageItem;
using platform::ReportBand;
using platform::ReportElement;
using platform::ReportGroup;

namespace {

// Positions are sums of margins, band heights and text metrics, so they are compared with this
// tolerance: 10.00 and 10.01 count as equal, 10.00 and 10.03 do not.
constexpr double kFolga = 0.02;     // mm
constexpr double kMenorLetra = 5.0; // pt: no value is set smaller (unless its font is)

bool perto(double a, double b) {
    return std::abs(a - b) < kFolga;
}

/// A band found on a page: the items of each of its visible elements.
struct Faixa {
    // Points into the report, while the item pointers in elementos point into the page being
    // checked; both must outlive the Faixa.
    const ReportBand* band = nullptr;
    double topo = 0.0;
    // Height the band took up on this page, which can exceed the layout height when its text went
    // on over more lines.
    double altura = 0.0;
    QVector<std::pair<const ReportElement*, QVector<const PageItem*>>> elementos;

    QVector<const PageItem*> itensDe(const ReportElement* e) const {
        for (const auto& [el, itens] : elementos)
            if (el == e)
                return itens;
        return {};
    }
};

/// The text is in the element's font at the element's top; or, a value too wide for the room
/// beside it, in a smaller size of that font on the same baseline, not below kMenorLetra.
bool letraConfere(const ReportElement& e, const PageItem& it, double topo) {
    if (it.font == e.font())
        return perto(it.rect.top(), topo);
    // Copying the element's font and changing only the size lets the comparison below demand that
    // everything else in the font is the same.
    platform::ReportFont menor = e.font();
    menor.pointSize = it.font.pointSize;
    // For an 8 pt element the sizes from 5 pt up to just under 8 pt pass. For a 4 pt element the
    // lower limit is its own 4 pt, so it may not shrink; the 1e-9 only absorbs rounding.
    if (!(it.font == menor) || it.font.pointSize >= e.font().pointSize ||
        it.font.pointSize < std::min(kMenorLetra, e.font().pointSize) - 1e-9)
        return false;
    // A smaller font has a smaller ascent, so its box starts lower while the baseline stays put.
    // Top plus ascent is therefore compared instead of the top alone.
    return perto(it.rect.top() + platform::TextMetrics::of(it.font).ascentMm(),
                 topo + platform::TextMetrics::of(e.font()).ascentMm());
}

/// Where an element's text is anchored on the page: its left edge, right edge or centre.
bool ancoraConfere(const ReportElement& e, const PageItem& it, double esquerda) {
    const QRectF g = e.geometry();
    const Qt::Alignment a = e.alignment();
    // An element with no width has no box to align in, so its left coordinate is the anchor
    // itself: right-aligned at left 100 with width 0, the text must end at 100 mm from the left
    // margin.
    if (a & Qt::AlignRight)
        return perto(it.rect.right(), esquerda + (g.width() > 0 ? g.right() : g.left()));
    if (a & Qt::AlignHCenter)
        return perto(it.rect.center().x(), esquerda + (g.width() > 0 ? g.center().x() : g.left()));
    return perto(it.rect.left(), esquerda + g.left());
}

/// Matches `band` placed at `topo` against the items from `pos`; on success advances `pos`.
bool casa(const ReportBand& band, const QVector<PageItem>& itens, qsizetype& pos, double topo,
          double esquerda, Faixa& faixa) {
    // An invisible or empty band matches nothing, so it can stay in the list of candidates without
    // being found on a page.
    if (!band.visible() || band.isEmpty())
        return false;
    Faixa f;
    f.band = &band;
    f.topo = topo;
    // The matching works on a copy of the position, so a failed attempt leaves pos and faixa
    // untouched and the caller can try another band from the same item.
    qsizetype p = pos;
    double fundo = topo + band.height();
    double fundoDosValores = fundo; // lines a value went on over may grow any band
    const auto& elementos = band.elements();
    for (size_t n = 0; n < elementos.size(); ++n) {
        const ReportElement& e = *elementos[n];
        if (!e.visible())
            continue;
        // Hidden elements and images without a picture have no item on the page. Skipping them
        // keeps the elements and the items in step.
        if (e.kind() == ReportElement::Kind::Image && e.image().isNull())
            continue;
        if (p >= itens.size())
            return false;
        const QRectF g = e.geometry().translated(esquerda, topo);
        const PageItem& it = itens[p];
        QVector<const PageItem*> meus;
        switch (e.kind()) {
        case ReportElement::Kind::Line: {
            const bool horizontal = e.orientation() == Qt::Horizontal;
            // A line has extent in one direction only, so the other dimension of its item must be
            // zero, whatever the element's geometry says.
            if (it.kind != PageItem::Kind::Line || !perto(it.rect.left(), g.left()) ||
                !perto(it.rect.top(), g.top()) ||
                !perto(it.rect.width(), horizontal ? g.width() : 0.0) ||
                !perto(it.rect.height(), horizontal ? 0.0 : g.height()))
                return false;
            meus << &it;
            ++p;
            break;
        }
        case ReportElement::Kind::Shape:
        case ReportElement::Kind::Image:
            if (it.kind != (e.kind() == ReportElement::Kind::Shape ? PageItem::Kind::Box
                                                                   : PageItem::Kind::Image) ||
                !perto(it.rect.left(), g.left()) || !perto(it.rect.top(), g.top()) ||
                !perto(it.rect.width(), g.width()) || !perto(it.rect.height(), g.height()))
                return false;
            meus << &it;
            ++p;
            break;
        default: {
            if (it.kind != PageItem::Kind::Text || !letraConfere(e, it, g.top()) ||
                !ancoraConfere(e, it, esquerda))
                return false;
            meus << &it;
            ++p;
            fundo = std::max(fundo, it.rect.bottom());
            // Only an element without wrapping that was printed in a smaller font can have gone on
            // this way; at its normal size one item is its whole text.
            if (!(it.font == e.font()) && !(e.wordWrap() && e.geometry().width() > 0)) {
                // A value that did not fit its room even at the smallest size goes on, in that
                // size and at its anchor, on lines one under another from a line below its
                // first; an item in the place of the band's next text is that text's.
                const ReportElement* seguinte = nullptr;
                // Lines, shapes and images are passed over because the items tested below are
                // texts, and only another text element could claim one of them.
                for (size_t m = n + 1; m < elementos.size() && !seguinte; ++m)
                    if (elementos[m]->visible() &&
                        elementos[m]->kind() != ReportElement::Kind::Line &&
                        elementos[m]->kind() != ReportElement::Kind::Shape &&
                        elementos[m]->kind() != ReportElement::Kind::Image)
                        seguinte = elementos[m].get();
                while (p < itens.size()) {
                    const PageItem& mais = itens[p];
                    const PageItem& antes = *meus.last();
                    const bool primeira = meus.size() == 1;
                    // The first continuation may start anywhere from the bottom of the first line
                    // downwards, but the later ones must touch the line before them. The test
                    // against seguinte comes last and gives an ambiguous item to the next element;
                    // without it this value would swallow its neighbour and the rest of the band
                    // would no longer match.
                    if (mais.kind != PageItem::Kind::Text || !(mais.font == it.font) ||
                        !ancoraConfere(e, mais, esquerda) ||
                        (primeira ? mais.rect.top() < antes.rect.bottom() - kFolga
                                  : !perto(mais.rect.top(), antes.rect.bottom())) ||
                        (seguinte &&
                         letraConfere(*seguinte, mais,
                                      seguinte->geometry().translated(esquerda, topo).top()) &&
                         ancoraConfere(*seguinte, mais, esquerda)))
                        break;
                    meus << &mais;
                    fundo = std::max(fundo, mais.rect.bottom());
                    fundoDosValores = std::max(fundoDosValores, mais.rect.bottom());
                    ++p;
                }
            }
            if (e.wordWrap() && e.geometry().width() > 0) {
                // The box of a wrapped element counts in full even if its text is shorter: a 10 mm
                // box holding one 4 mm line still reaches down 10 mm.
                fundo = std::max(fundo, g.bottom());
                while (p < itens.size()) {
                    const PageItem& mais = itens[p];
                    const PageItem& antes = *meus.last();
                    // Wrapped lines share the left edge, width and font of the first and are
                    // stacked without a gap; the first item that breaks this belongs to something
                    // else.
                    if (mais.kind != PageItem::Kind::Text || !(mais.font == e.font()) ||
                        !perto(mais.rect.left(), antes.rect.left()) ||
                        !perto(mais.rect.width(), antes.rect.width()) ||
                        !perto(mais.rect.top(), antes.rect.bottom()))
                        break;
                    meus << &mais;
                    fundo = std::max(fundo, mais.rect.bottom());
                    ++p;
                }
            }
            break;
        }
        }
        f.elementos.append({&e, meus});
    }
    // A stretching band ends at its lowest text or wrapped box, but not above its layout height.
    // Other bands grow only for values that went on over more lines, so wrapped text running past
    // a fixed 5 mm band leaves its height at 5 mm.
    f.altura = band.stretch() ? fundo - topo : fundoDosValores - topo;
    pos = p;
    faixa = f;
    return true;
}

QString semQuebras(QString s) {
    // The pair has to be replaced before the single characters, or a Windows line break would turn
    // into two spaces instead of one.
    s.replace(u"\r\n"_s, u" "_s);
    s.replace(u'\n', u' ');
    s.replace(u'\r', u' ');
    return s;
}

// Used to compare wrapped text, where a space at the end of a line may or may not be kept in the
// items.
QString semEspacos(QString s) {
    s.remove(u' ');
    s.remove(u'\n');
    s.remove(u'\r');
    return s;
}

QString mostra(const PageItem* it) {
    return it ? u"\""_s + it->text + u"\""_s : u"(nada)"_s;
}

/// An element's text as printed: a value that went on over more lines, its lines joined.
QString junto(const QVector<const PageItem*>& itens) {
    // The pieces are joined with nothing between them, so a value split as "1.234." and "567,00"
    // reads "1.234.567,00" again.
    QString s;
    for (const PageItem* it : itens)
        s += it->text;
    return s;
}

} // namespace

// The rows must be in the order in which the report prints them and keyed by field name in upper
// case, since the lookups in verifica convert the names to upper case.
EstruturaPaginas::EstruturaPaginas(const platform::Report& report, QVector<QVariantMap> linhas)
    : m_report(report), m_linhas(std::move(linhas)) {}

QStringList EstruturaPaginas::verifica(const QVector<platform::ReportPage>& paginas) const {
    QStringList falhas;
    const std::vector<ReportGroup*> grupos = m_report.groups();
    const int nGrupos = int(grupos.size());
    const double esquerda = m_report.marginsMm().left();
    const double topoConteudo = m_report.marginsMm().top() + m_report.pageHeader()->height();
    const QSizeF papel = m_report.pageSizeMm();
    const double topoRodape =
        papel.height() - m_report.marginsMm().bottom() - m_report.pageFooter()->height();

    // The candidates for a band between the page header and footer, in the order tried.
    QVector<const ReportBand*> candidatas{m_report.detail()};
    for (const ReportGroup* g : grupos)
        candidatas << g->header();
    for (const ReportGroup* g : grupos)
        candidatas << g->footer();
    candidatas << m_report.summary();
    // Gives the position of the group that owns a header or footer, 0 being the outermost, and -1
    // for the detail and summary bands.
    auto nivelDe = [&](const ReportBand* b) {
        for (int i = 0; i < nGrupos; ++i)
            if (grupos[size_t(i)]->header() == b || grupos[size_t(i)]->footer() == b)
                return i;
        return -1;
    };
    // The row's key is put through the display format of the header element that shows it, so that
    // two printed texts are compared. A date key, for example, is compared as the header prints it
    // and not as a raw value.
    auto chaveDe = [&](int nivel, const QVariantMap& linha) {
        const ReportGroup* g = grupos[size_t(nivel)];
        for (const auto& e : g->header()->elements())
            if (e->kind() == ReportElement::Kind::DataText &&
                e->dataField().compare(g->breakField(), Qt::CaseInsensitive) == 0)
                return FormatMask::formatValue(e->displayFormat(),
                                               linha.value(g->breakField().toUpper()));
        return semQuebras(linha.value(g->breakField().toUpper()).toString());
    };
    auto chaveMostrada = [&](int nivel, const Faixa& f) -> QString {
        const ReportGroup* g = grupos[size_t(nivel)];
        for (const auto& [e, itens] : f.elementos)
            if (e->kind() == ReportElement::Kind::DataText &&
                e->dataField().compare(g->breakField(), Qt::CaseInsensitive) == 0 &&
                !itens.isEmpty())
                return junto(itens);
        return {};
    };

    qsizetype proxima = 0; // next data row
    // Number of open groups, counted from the outside: with two groups, 1 means that the outer one
    // is open and the inner one still needs its header. Like the sums, it is kept across pages
    // because a group may go on over a page break.
    int abertos = 0;
    QVector<QString> mostrada(nGrupos);
    // One set of sums per group level, each keyed by field name in upper case.
    QVector<QHash<QString, double>> somas(nGrupos);
    QHash<QString, double> total;
    // A field that has not been summed counts as zero, so a sum over it is expected to print zero
    // in its own format.
    auto somaDe = [](const QHash<QString, double>& s, const ReportElement& e) {
        return s.value(e.dataField().toUpper(), 0.0);
    };
    auto conferirSomas = [&](const Faixa& f, const QHash<QString, double>& s, int pag,
                             const QString& nome) {
        for (const auto& [e, itens] : f.elementos) {
            if (e->kind() != ReportElement::Kind::Sum)
                continue;
            // The unrounded sum is formatted once, at the end. With two decimals, 1.004 + 1.004
            // must print as 2.01, although the two rows print 1.00 each.
            const QString esperado = FormatMask::formatFloat(e->displayFormat(), somaDe(s, *e));
            if (junto(itens) != esperado)
                falhas << u"página %1: %2, soma de %3 mostra \"%4\", as linhas somam \"%5\""_s
                              .arg(pag)
                              .arg(nome, e->dataField(), junto(itens), esperado);
        }
    };

    for (qsizetype pi = 0; pi < paginas.size(); ++pi) {
        const platform::ReportPage& pagina = paginas[pi];
        const int pag = int(pi + 1);
        if (pagina.pageNumber != pag)
            falhas << u"página %1 numerada %2"_s.arg(pag).arg(pagina.pageNumber);
        const QVector<PageItem>& itens = pagina.items;
        // No text is wider than the box it was drawn in, and its width is its text's.
        for (const PageItem& it : itens) {
            if (it.kind != PageItem::Kind::Text || it.text.isEmpty())
                continue;
            // The text is measured again with its own font, which checks the stored width as well
            // as the fit in the box.
            const double largura = platform::TextMetrics::of(it.font).advanceMm(it.text);
            if (!perto(it.textWidthMm, largura) || it.textWidthMm > it.rect.width() + kFolga)
                falhas << u"página %1: \"%2\" mede %3 mm numa caixa de %4 mm (guardado: %5)"_s
                              .arg(pag)
                              .arg(it.text)
                              .arg(largura, 0, 'f', 2)
                              .arg(it.rect.width(), 0, 'f', 2)
                              .arg(it.textWidthMm, 0, 'f', 2);
        }
        qsizetype pos = 0;
        Faixa f;
        if (m_report.pageHeader()->visible() && !m_report.pageHeader()->isEmpty() &&
            !casa(*m_report.pageHeader(), itens, pos, m_report.marginsMm().top(), esquerda, f)) {
            falhas << u"página %1: cabeçalho de página não reconhecido"_s.arg(pag);
            // The rest of the page is skipped without reading its rows, so the pages after it may
            // report differences that follow from this one.
            continue;
        }
        // A value that went on over more lines makes the page header taller than drawn.
        double y = std::max(topoConteudo, pos > 0 ? m_report.marginsMm().top() + f.altura : 0.0);
        bool soReimpressos = true;                 // only reprinted headers so far on this page
        QVector<const Faixa*> cabecalhosPendentes; // headers with nothing beneath them yet
        QVector<Faixa> faixas;
        // The pending headers are pointers into this list. Reserving one place per item keeps
        // append from moving the bands and leaving those pointers dangling.
        faixas.reserve(itens.size());
        bool perdido = false;
        while (pos < itens.size()) {
            qsizetype p = pos;
            // The footer is accepted only if it uses up the remaining items. Here it just ends the
            // loop: pos is left where it is, and the footer is matched again afterwards to check
            // the page number.
            if (casa(*m_report.pageFooter(), itens, p, topoRodape, esquerda, f) &&
                p == itens.size())
                break;
            bool achou = false;
            // The first band that fits wins, so the order of the candidates decides between bands
            // that look alike at this height.
            for (const ReportBand* b : candidatas) {
                p = pos;
                if (casa(*b, itens, p, y, esquerda, f)) {
                    achou = true;
                    pos = p;
                    break;
                }
            }
            if (!achou) {
                const PageItem& it = itens[pos];
                falhas << u"página %1: item %2 (%3 \"%4\" em %5, %6 mm) fora de qualquer faixa "
                          u"que começasse em %7 mm"_s.arg(pag)
                              .arg(pos)
                              .arg(int(it.kind))
                              .arg(it.text)
                              .arg(it.rect.left(), 0, 'f', 2)
                              .arg(it.rect.top(), 0, 'f', 2)
                              .arg(y, 0, 'f', 2);
                // Without a recognised band neither the next height nor the next data row is
                // known, so the check stops here instead of reporting follow-up errors.
                perdido = true;
                break;
            }
            faixas.append(f);
            const Faixa& faixa = faixas.last();
            // The next band must start exactly where this one ended: a band at 30 mm that
            // stretched to 9 mm puts the next at 39 mm.
            y += faixa.altura;
            const ReportBand* b = faixa.band;
            const int nivel = nivelDe(b);
            if (b->type() == ReportBand::Type::GroupHeader) {
                const QString chave = chaveMostrada(nivel, faixa);
                // A header of a group that is already open is a reprint, which is accepted only at
                // the top of a page, before a newly opened group or another kind of band.
                if (nivel < abertos) {
                    if (!soReimpressos)
                        falhas << u"página %1: cabeçalho \"%2\" repetido no meio da página"_s
                                      .arg(pag)
                                      .arg(chave);
                } else {
                    if (nivel != abertos)
                        falhas << u"página %1: cabeçalho \"%2\" sem o grupo de fora aberto"_s
                                      .arg(pag)
                                      .arg(chave);
                    // Opening a group starts its sums from zero. A reprinted header does not come
                    // this way, so a group's sums survive the page break.
                    abertos = nivel + 1;
                    somas[nivel].clear();
                    soReimpressos = false;
                }
                // The key is stored for reprints too, so a reprint showing the wrong key is caught
                // at the next row or group footer.
                mostrada[nivel] = chave;
                cabecalhosPendentes << &faixa;
                continue;
            }
            soReimpressos = false;
            cabecalhosPendentes.clear();
            if (b->type() == ReportBand::Type::Detail) {
                if (proxima >= m_linhas.size()) {
                    falhas << u"página %1: mais linhas que os dados"_s.arg(pag);
                    perdido = true;
                    break;
                }
                const QVariantMap& linha = m_linhas[proxima++];
                if (abertos != nGrupos)
                    falhas << u"página %1: linha fora de um grupo aberto"_s.arg(pag);
                // The row must belong under the headers last shown at each level, not just under
                // the innermost one.
                for (int n = 0; n < nGrupos; ++n)
                    if (mostrada[n] != chaveDe(n, linha))
                        falhas << u"página %1: linha de \"%2\" sob o cabeçalho \"%3\""_s.arg(pag)
                                      .arg(chaveDe(n, linha), mostrada[n]);
                for (const auto& [e, its] : faixa.elementos) {
                    if (e->kind() != ReportElement::Kind::DataText)
                        continue;
                    const QVariant valor = linha.value(e->dataField().toUpper());
                    const QString esperado =
                        semQuebras(FormatMask::formatValue(e->displayFormat(), valor));
                    if (e->wordWrap() && e->geometry().width() > 0) {
                        QString junto;
                        for (const PageItem* it : its)
                            junto += it->text;
                        // Where the lines break can change the spaces, so only the remaining
                        // characters are compared: "ab " and "cd" joined match "ab cd".
                        if (semEspacos(junto) != semEspacos(esperado))
                            falhas << u"página %1: %2 mostra \"%3\" de \"%4\""_s.arg(pag).arg(
                                e->dataField(), junto, esperado);
                        continue;
                    }
                    const QString mostrado = junto(its);
                    // Text that FormatMask does not treat as a value may be cut short if it ends
                    // in an ellipsis and the part before it begins the expected text, as "Parafu…"
                    // does for "Parafuso". A cut value is reported, since it would read as a
                    // different amount.
                    const bool marcado = !FormatMask::isValue(e->displayFormat(), valor) &&
                                         mostrado.endsWith(u'…') &&
                                         esperado.startsWith(mostrado.chopped(1));
                    if (mostrado != esperado && !marcado)
                        falhas << u"página %1: %2 mostra \"%3\" de \"%4\""_s.arg(pag).arg(
                            e->dataField(), mostrado, esperado);
                }
                for (const auto& [chave, valor] : linha.asKeyValueRange()) {
                    const int tipo = valor.typeId();
                    // Strings and dates are left out explicitly, because QVariant may offer a
                    // conversion to double for them. What remains is added to each group level and
                    // to the total, whether or not the report shows a sum of it.
                    if (!valor.canConvert<double>() || tipo == QMetaType::QString ||
                        tipo == QMetaType::QDate || tipo == QMetaType::QTime ||
                        tipo == QMetaType::QDateTime)
                        continue;
                    for (int n = 0; n < nGrupos; ++n)
                        somas[n][chave] += valor.toDouble();
                    total[chave] += valor.toDouble();
                }
                continue;
            }
            if (b->type() == ReportBand::Type::GroupFooter) {
                // Groups close from the inside out: with two open, the footer of level 1 must come
                // before that of level 0.
                if (nivel != abertos - 1) {
                    falhas << u"página %1: rodapé do grupo %2 com %3 grupos abertos"_s.arg(pag)
                                  .arg(nivel)
                                  .arg(abertos);
                } else if (proxima == 0) {
                    falhas << u"página %1: rodapé antes de qualquer linha"_s.arg(pag);
                } else {
                    // A footer closes the group of the last row read, so that row's keys, from the
                    // outermost level down to this one, must be those shown in the headers.
                    const QVariantMap& ultima = m_linhas[proxima - 1];
                    for (int n = 0; n <= nivel; ++n)
                        if (mostrada[n] != chaveDe(n, ultima))
                            falhas
                                << u"página %1: rodapé de \"%2\" sob o cabeçalho \"%3\""_s.arg(pag)
                                       .arg(chaveDe(n, ultima), mostrada[n]);
                    conferirSomas(faixa, somas[nivel], pag,
                                  u"rodapé de \""_s + mostrada[nivel] + u"\""_s);
                }
                // The level is closed even after a mismatch, so that the bands that follow are
                // judged from the state the page shows.
                abertos = std::max(0, nivel);
                continue;
            }
            // Summary.
            if (abertos != 0)
                falhas << u"página %1: resumo com %2 grupos abertos"_s.arg(pag).arg(abertos);
            // The total is not cleared along the way, so it covers the rows read on this page and
            // the earlier ones.
            conferirSomas(faixa, total, pag, u"resumo"_s);
        }
        if (perdido)
            break;
        // Headers still pending here had no row, footer or summary beneath them, so the page ends
        // on a heading with nothing under it.
        if (!cabecalhosPendentes.isEmpty())
            falhas << u"página %1 termina com o cabeçalho \"%2\""_s.arg(pag).arg(
                cabecalhosPendentes.first()->elementos.isEmpty()
                    ? QString()
                    : mostra(cabecalhosPendentes.first()->elementos.first().second.value(0)));
        if (pos < itens.size()) {
            // The loop stopped in front of these items, so they must be the page footer and
            // nothing more; this match also refills f for the page number test.
            if (!casa(*m_report.pageFooter(), itens, pos, topoRodape, esquerda, f) ||
                pos != itens.size()) {
                falhas << u"página %1: rodapé de página não reconhecido"_s.arg(pag);
                continue;
            }
            for (const auto& [e, its] : f.elementos)
                if (e->kind() == ReportElement::Kind::SystemVariable &&
                    e->variable() == ReportElement::Variable::PageNumber &&
                    junto(its) != QString::number(pag))
                    falhas << u"página %1 mostra o número \"%2\""_s.arg(pag).arg(junto(its));
        }
    }
    // Counted only when nothing else failed, because an abandoned page leaves rows unread and the
    // count would merely repeat that. It also catches an empty list of pages: with 10 rows it
    // reports 0 of 10.
    if (falhas.isEmpty() && proxima != m_linhas.size())
        falhas << u"%1 de %2 linhas nas páginas"_s.arg(proxima).arg(m_linhas.size());
    return falhas;
}
