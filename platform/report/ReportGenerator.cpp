#include "ReportGenerator.h"

#include "FormatMask.h"
#include "Report.h"
#include "ReportError.h"
#include "TextMetrics.h"

#include "platform/db/DateTimeUtil.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <deque>

namespace platform {

namespace {

/// A row as the bands see it: the values of the fields the layout uses, by slot.
using Row = QVector<QVariant>;

QString bandName(const ReportBand& band) {
    switch (band.type()) {
    case ReportBand::Type::PageHeader:
        return QStringLiteral("cabeçalho de página");
    case ReportBand::Type::GroupHeader:
        return QStringLiteral("cabeçalho do grupo ") + band.group()->name();
    case ReportBand::Type::Detail:
        return QStringLiteral("detalhe");
    case ReportBand::Type::GroupFooter:
        return QStringLiteral("rodapé do grupo ") + band.group()->name();
    case ReportBand::Type::Summary:
        return QStringLiteral("resumo");
    case ReportBand::Type::PageFooter:
        return QStringLiteral("rodapé de página");
    }
    return {};
}

/// A control character has no glyph in any face: drawn as itself it is a gap that nobody sees.
/// It is shown as its Control Pictures symbol ("␁" for U+0001, "␡" for U+007F), a C1 control
/// as "�"; a tab is a blank, and line breaks stay for the wrapping. Preview and PDF draw
/// the same laid-out text, so they show the same mark.
QString withVisibleControls(const QString& text) {
    auto isControl = [](char16_t c) {
        return (c < 0x20 && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F);
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (!isControl(u))
            continue;
        if (u == u'\t')
            c = u' ';
        else if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421));
        else
            c = QChar::ReplacementCharacter;
    }
    return out;
}

/// A row's value as an addend of a sum: numbers come exact from Field::exactValue; a text
/// counts as the number it spells, as Oracle's SUM converts it, or fails as Oracle does.
Decimal numberOf(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return *static_cast<const Decimal*>(v.constData());
    if (v.typeId() == QMetaType::QString) {
        const std::optional<Decimal> d = Decimal::fromText(v.toString());
        if (d && d->isFinite())
            return *d;
        throw DbError(QStringLiteral("ORA-01722: invalid number"));
    }
    if (v.typeId() == QMetaType::Bool)
        return Decimal::fromInt64(v.toBool() ? 1 : 0);
    throw DbError(QStringLiteral("ORA-00932: inconsistent datatypes: expected NUMBER got %1")
                      .arg(QString::fromLatin1(v.metaType().name())));
}

} // namespace

class ReportGenerator::Impl {
public:
    Impl(Report& r, NotANumberHandler handler) : report(r), onNotANumber(std::move(handler)) {}

    Report& report;
    NotANumberHandler onNotANumber;
    Query* query = nullptr;
    QDateTime printTime;
    QHash<QString, int> slotOf; ///< upper-case field name -> slot in Row
    QVector<int> columnOfSlot;  ///< slot -> query column
    std::vector<ReportGroup*> groups;
    QVector<int> groupSlot;
    QVector<bool> groupOpen;
    QVector<QVariant> groupKey;
    /// The row each open group started with: a header printed again on a later page shows
    /// the group it continues, not the row waiting to be printed (which may start the next).
    QVector<Row> groupRow;
    struct SumState {
        const ReportElement* element;
        int slot;
        const ReportGroup* resetGroup;
        Decimal value;
    };
    std::vector<SumState> sums;
    QHash<const ReportElement*, size_t> sumIndex;
    /// A data text's field as it was when the report started, and that field's slot.
    struct FieldSlot {
        QString field;
        int slot;
    };
    QHash<const ReportElement*, FieldSlot> elementSlot;

    /// The value a data text shows from `row`.
    QVariant valueOf(const ReportElement& e, const Row& row) const {
        auto it = elementSlot.constFind(&e);
        if (it != elementSlot.constEnd() && it->field == e.dataField())
            return row.value(it->slot);
        return row.value(slotOf.value(e.dataField().toUpper()));
    }

    Row cur;
    Row prev;
    bool hasRow = false;
    bool anyRowPrinted = false;

    enum class Phase { Rows, Done };
    Phase phase = Phase::Rows;
    std::deque<ReportPage> ready;
    bool pageOpen = false;
    ReportPage page;
    int pageNo = 0;
    int pagesDone = 0;
    qint64 rowsRead = 0;
    double y = 0.0;
    double limit = 0.0;
    int bandsOnPage = 0; ///< bands placed on this page besides the header and reprints
    qsizetype lastPageItems = 0;

    // ---- set-up ----

    int slotFor(const QString& field) {
        const QString key = field.toUpper();
        auto it = slotOf.constFind(key);
        if (it != slotOf.constEnd())
            return *it;
        if (!query)
            throw ReportError(QStringLiteral("O relatório não tem dados para o campo ") + field);
        const int column = query->fieldByName(field).index();
        const int slot = int(columnOfSlot.size());
        columnOfSlot.append(column);
        slotOf.insert(key, slot);
        return slot;
    }

    void collectFields(const ReportBand& band) {
        for (const auto& e : band.elements()) {
            if (e->kind() == ReportElement::Kind::DataText)
                elementSlot.insert(e.get(), {e->dataField(), slotFor(e->dataField())});
            if (e->kind() == ReportElement::Kind::Sum) {
                const ReportGroup* reset = e->resetGroupSet() ? e->resetGroup() : band.group();
                sumIndex.insert(e.get(), sums.size());
                sums.push_back(SumState{e.get(), slotFor(e->dataField()), reset, Decimal()});
            }
        }
    }

    void start() {
        report.runBeforePrint();
        printTime = workstationNow();
        query = report.dataSet();
        groups = report.groups();
        if (query) {
            if (!query->active())
                throw ReportError(QStringLiteral("Os dados do relatório não estão abertos."));
            // From the first row: a scrollable query goes back to it, a forward-only one that
            // was already read refuses instead of printing a report with rows missing.
            query->first();
        }
        for (ReportGroup* g : groups)
            groupSlot.append(slotFor(g->breakField()));
        collectFields(*report.pageHeader());
        for (ReportGroup* g : groups)
            collectFields(*g->header());
        collectFields(*report.detail());
        for (ReportGroup* g : groups)
            collectFields(*g->footer());
        collectFields(*report.summary());
        collectFields(*report.pageFooter());
        groupOpen.fill(false, int(groups.size()));
        groupKey.resize(int(groups.size()));
        groupRow.resize(int(groups.size()));
        readRow();
        checkBandHeights();
    }

    void readRow() {
        hasRow = query && !query->eof() && !query->isEmpty();
        if (!hasRow)
            return;
        ++rowsRead;
        prev.swap(cur);
        cur.resize(columnOfSlot.size());
        for (int s = 0; s < columnOfSlot.size(); ++s) {
            const Field f = query->field(columnOfSlot.at(s));
            cur[s] = f.exactValue();
            if (onNotANumber && cur[s].metaType() == QMetaType::fromType<Decimal>()) {
                const Decimal& d = *static_cast<const Decimal*>(cur[s].constData());
                if (!d.isFinite())
                    onNotANumber(f.fieldName(), rowsRead, d);
            }
        }
    }

    void advance() {
        if (!query->next())
            hasRow = false;
        else
            readRow();
    }

    double contentTop() const { return report.marginsMm().top() + report.pageHeader()->height(); }
    double contentBottom() const {
        return report.pageSizeMm().height() - report.marginsMm().bottom() -
               report.pageFooter()->height();
    }

    void checkBandHeights() {
        if (contentBottom() - contentTop() <= 0.0)
            throw ReportError(QStringLiteral(
                "Os cabeçalhos e rodapés de página não deixam espaço para o relatório."));
    }

    // ---- band layout ----

    struct Laid {
        QVector<PageItem> items; ///< tops relative to the band
        double height = 0.0;
        /// Values wider than their boxes: the item, and the column the layout gave it.
        struct Grown {
            qsizetype index;
            double left;
            double width;
        };
        std::vector<Grown> grown;
        /// Lines a value went on over end here: the band is at least as tall, whatever its
        /// own height.
        double minHeight = 0.0;
    };

    QString textOf(const ReportElement& e, const Row* row) {
        switch (e.kind()) {
        case ReportElement::Kind::Label:
            return e.text();
        case ReportElement::Kind::DataText:
            return row ? FormatMask::formatValue(e.displayFormat(), valueOf(e, *row)) : QString();
        case ReportElement::Kind::Sum:
            return FormatMask::formatDecimal(e.displayFormat(), sums[sumIndex.value(&e)].value);
        case ReportElement::Kind::SystemVariable:
            switch (e.variable()) {
            case ReportElement::Variable::PageNumber:
                return e.displayFormat().isEmpty()
                           ? QString::number(pageNo)
                           : FormatMask::formatFloat(e.displayFormat(), pageNo);
            case ReportElement::Variable::PrintDate:
                return FormatMask::formatDateTime(e.displayFormat(), printTime.date(), QTime(0, 0));
            case ReportElement::Variable::PrintTime:
                return FormatMask::formatDateTime(
                    e.displayFormat().isEmpty() ? QStringLiteral("hh:nn:ss") : e.displayFormat(),
                    printTime);
            case ReportElement::Variable::PrintDateTime:
                return FormatMask::formatDateTime(e.displayFormat(), printTime);
            }
            break;
        default:
            break;
        }
        return {};
    }

    /// Numbers, dates and times, sums, page numbers: texts that a cut would turn into another
    /// value rather than a shorter one.
    bool isValue(const ReportElement& e, const Row* row) const {
        switch (e.kind()) {
        case ReportElement::Kind::Sum:
        case ReportElement::Kind::SystemVariable:
            return true;
        case ReportElement::Kind::DataText:
            return row && FormatMask::isValue(e.displayFormat(), valueOf(e, *row));
        default:
            return false;
        }
    }

    /// A text too wide for its box: a value keeps every character and its box grows toward
    /// the side its alignment leaves empty (leftward when right-aligned, both ways when
    /// centred); word-wrapped text goes on over more lines; any other text is shortened to
    /// end in "…", so the reader sees it was cut.
    void layText(Laid& out, const ReportElement& e, const QString& given, bool value) {
        const QString raw = withVisibleControls(given);
        TextMetrics& tm = TextMetrics::of(e.font());
        const QRectF g = e.geometry();
        const double lineH = tm.lineHeightMm();
        PageItem it;
        it.kind = PageItem::Kind::Text;
        it.font = e.font();
        it.alignment = e.alignment();
        if (e.wordWrap() && g.width() > 0.0) {
            const QStringList lines = tm.wrap(raw, g.width());
            double top = g.top();
            for (const QString& line : lines) {
                it.text = line;
                it.textWidthMm = tm.advanceMm(line);
                it.rect = QRectF(g.left(), top, g.width(), lineH);
                out.items.append(it);
                top += lineH;
            }
            out.height = std::max(out.height, std::max(g.bottom(), top));
            return;
        }
        QString text = raw;
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        }
        double left = g.left();
        double width = g.width();
        if (width <= 0.0) {
            width = tm.advanceMm(text);
            if (e.alignment() & Qt::AlignRight)
                left -= width;
            else if (e.alignment() & Qt::AlignHCenter)
                left -= width / 2;
        } else if (const double full = tm.advanceMm(text); full > width + 1e-6) {
            if (value) {
                out.grown.push_back({out.items.size(), g.left(), g.width()});
                if (e.alignment() & Qt::AlignRight)
                    left -= full - width;
                else if (e.alignment() & Qt::AlignHCenter)
                    left -= (full - width) / 2;
                width = full;
            } else {
                text = tm.elided(text, width);
            }
        }
        it.textWidthMm = tm.advanceMm(text);
        it.text = std::move(text);
        const double h = g.height() > 0.0 ? g.height() : lineH;
        it.rect = QRectF(left, g.top(), width, std::max(h, lineH));
        out.items.append(std::move(it));
        out.height = std::max(out.height, g.top() + std::max(h, lineH));
    }

    /// A value wider than its box grows toward the side its alignment leaves empty, but only
    /// into room no other text of its line takes (a blank apart) and not past the paper's
    /// edge: two figures that ran into each other would read as one other number. Where that
    /// room is too narrow the value is set in a smaller size that fits it, on the same
    /// baseline, every character kept; not below kMinTenths, under which it goes on over
    /// more lines of its room.
    void fitGrownValues(Laid& out) {
        const double pageLeft = -report.marginsMm().left();
        const double pageRight = report.pageSizeMm().width() - report.marginsMm().left();
        const qsizetype laidItems = out.items.size();
        // The lines after the first of each value that went on over more lines.
        std::vector<std::pair<qsizetype, QVector<PageItem>>> more;
        for (size_t k = 0; k < out.grown.size(); ++k) {
            const Laid::Grown& grown = out.grown[k];
            PageItem& it = out.items[grown.index];
            const QRectF box(grown.left, it.rect.top(), grown.width, it.rect.height());
            double leftBound = pageLeft;
            double rightBound = pageRight;
            for (qsizetype j = 0; j < out.items.size(); ++j) {
                const PageItem& o = out.items.at(j);
                if (j == grown.index || o.kind != PageItem::Kind::Text || o.text.isEmpty() ||
                    o.rect.bottom() <= box.top() + 1e-6 || o.rect.top() >= box.bottom() - 1e-6)
                    continue;
                // A value still to be fitted claims its own box; any other text its ink.
                std::pair<double, double> ink{o.textLeftMm(), o.textLeftMm() + o.textWidthMm};
                for (size_t later = k + 1; later < out.grown.size(); ++later)
                    if (out.grown[later].index == j)
                        ink = {out.grown[later].left,
                               out.grown[later].left + out.grown[later].width};
                if ((ink.first + ink.second) / 2 < box.center().x())
                    leftBound = std::max(leftBound, ink.second);
                else
                    rightBound = std::min(rightBound, ink.first);
            }
            TextMetrics& tm = TextMetrics::of(it.font);
            const double blank = tm.advanceMm(QStringLiteral(" "));
            leftBound = std::min(leftBound + blank, box.left());
            rightBound = std::max(rightBound - blank, box.right());
            double room = 0.0;
            if (it.alignment & Qt::AlignRight)
                room = box.right() - leftBound;
            else if (it.alignment & Qt::AlignHCenter)
                room = 2 * std::min(box.center().x() - leftBound, rightBound - box.center().x());
            else
                room = rightBound - box.left();
            if (it.textWidthMm <= room + 1e-6)
                continue;
            // The largest size, in tenths of a point, at which the value fits its room; not
            // below the floor (nor above the size it was given).
            ReportFont font = it.font;
            const int floorTenths = std::min(kMinTenths, int(std::lround(font.pointSize * 10)));
            int tenths = int(std::floor(font.pointSize * room / it.textWidthMm * 10));
            for (; tenths > floorTenths; --tenths) {
                font.pointSize = tenths / 10.0;
                if (TextMetrics::of(font).advanceMm(it.text) <= room + 1e-6)
                    break;
            }
            font.pointSize = std::max(tenths, floorTenths) / 10.0;
            TextMetrics& small = TextMetrics::of(font);
            const QStringList lines = valueLines(small, it.text, room);
            const Qt::Alignment alignment = it.alignment;
            auto leftOf = [&](double w) {
                if (alignment & Qt::AlignRight)
                    return box.right() - w;
                if (alignment & Qt::AlignHCenter)
                    return box.center().x() - w / 2;
                return box.left();
            };
            const double top = it.rect.top() + tm.ascentMm() - small.ascentMm();
            const double width = small.advanceMm(lines.first());
            const double w = std::max(width, box.width());
            it.font = font;
            it.text = lines.first();
            it.textWidthMm = width;
            it.rect = QRectF(leftOf(w), top, w, it.rect.bottom() - top);
            if (lines.size() > 1) {
                const qsizetype from = out.items.size();
                continueBelow(out, grown.index, lines.mid(1), room, box.width(), leftOf);
                more.emplace_back(grown.index, out.items.mid(from));
            }
        }
        if (more.empty())
            return;
        // Each value's lines follow its first in the band's order, as a wrapped text's do.
        out.items.resize(laidItems);
        std::sort(more.begin(), more.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [index, lines] : more)
            for (qsizetype i = 0; i < lines.size(); ++i)
                out.items.insert(index + 1 + i, std::move(lines[i]));
    }

    /// The smallest size a value is set in, in tenths of a point: smaller print cannot be
    /// read on paper. A value that does not fit its room even then goes on over more lines.
    static constexpr int kMinTenths = 50;

    /// The lines after the first of a value too wide for its room even at the smallest size:
    /// one under another, from the first line of the band below the value's first that is
    /// free across that room, so they overlap nothing; the band grows to hold them.
    template <typename LeftOf>
    static void continueBelow(Laid& out, qsizetype index, const QStringList& lines, double room,
                              double boxWidth, const LeftOf& leftOf) {
        const PageItem first = out.items.at(index);
        const double spanLeft = leftOf(room);
        const double spanRight = spanLeft + room;
        double top = first.rect.bottom();
        for (qsizetype j = 0; j < out.items.size(); ++j) {
            const PageItem& o = out.items.at(j);
            const QRectF r = o.rect.normalized();
            if (j == index || o.kind == PageItem::Kind::Box || r.bottom() <= first.rect.top() ||
                r.right() <= spanLeft || r.left() >= spanRight)
                continue;
            top = std::max(top, r.bottom());
        }
        TextMetrics& tm = TextMetrics::of(first.font);
        PageItem line = first;
        for (const QString& text : lines) {
            line.text = text;
            line.textWidthMm = tm.advanceMm(text);
            const double w = std::max(line.textWidthMm, boxWidth);
            line.rect = QRectF(leftOf(w), top, w, tm.lineHeightMm());
            out.items.append(line);
            top += tm.lineHeightMm();
        }
        out.minHeight = std::max(out.minHeight, top);
    }

    /// A value cut into lines no wider than `room`, every character kept, each line broken
    /// after a separator (a thousands or decimal mark, a blank) where one allows it.
    static QStringList valueLines(TextMetrics& tm, const QString& text, double room) {
        QStringList lines;
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype end = from + 1;
            while (end < text.size() && tm.advanceMm(text.mid(from, end + 1 - from)) <= room + 1e-6)
                ++end;
            if (end < text.size()) {
                for (qsizetype k = end; k > from + 1; --k)
                    if (!text.at(k - 1).isLetterOrNumber()) {
                        end = k;
                        break;
                    }
                if (text.at(end - 1).isHighSurrogate())
                    --end;
            }
            lines << text.mid(from, std::max<qsizetype>(end - from, 1));
            from += std::max<qsizetype>(end - from, 1);
        }
        return lines;
    }

    Laid layBand(const ReportBand& band, const Row* row) {
        Laid out;
        out.items.reserve(band.elements().size()); // one item each, but for wrapped texts
        for (const auto& ep : band.elements()) {
            const ReportElement& e = *ep;
            if (!e.visible())
                continue;
            switch (e.kind()) {
            case ReportElement::Kind::Label:
            case ReportElement::Kind::DataText:
            case ReportElement::Kind::Sum:
            case ReportElement::Kind::SystemVariable:
                layText(out, e, textOf(e, row), isValue(e, row));
                break;
            case ReportElement::Kind::Line: {
                PageItem it;
                it.kind = PageItem::Kind::Line;
                const QRectF g = e.geometry();
                it.rect = e.orientation() == Qt::Horizontal
                              ? QRectF(g.left(), g.top(), g.width(), 0)
                              : QRectF(g.left(), g.top(), 0, g.height());
                it.lineWeightPt = e.lineWeightPt();
                out.items.append(it);
                break;
            }
            case ReportElement::Kind::Image:
                if (!e.image().isNull()) {
                    PageItem it;
                    it.kind = PageItem::Kind::Image;
                    it.rect = e.geometry();
                    it.image = e.image();
                    out.items.append(it);
                }
                break;
            case ReportElement::Kind::Shape: {
                PageItem it;
                it.kind = PageItem::Kind::Box;
                it.rect = e.geometry();
                it.fill = e.fillColor();
                it.lineWeightPt = e.lineWeightPt();
                out.items.append(it);
                break;
            }
            }
        }
        if (!out.grown.empty())
            fitGrownValues(out);
        out.height = std::max(band.stretch() ? std::max(band.height(), out.height) : band.height(),
                              out.minHeight);
        return out;
    }

    void emitAt(Laid&& laid, double top) {
        const double left = report.marginsMm().left();
        for (PageItem& it : laid.items) {
            it.rect.translate(left, top);
            page.items.append(std::move(it));
        }
    }

    // ---- pages ----

    void openPage() {
        ++pageNo;
        page = ReportPage();
        // The pages of a report are much alike: room for as many items as the last one had.
        page.items.reserve(lastPageItems);
        page.pageNumber = pageNo;
        page.sizeMm = report.pageSizeMm();
        pageOpen = true;
        bandsOnPage = 0;
        y = report.marginsMm().top();
        limit = contentBottom();
        const ReportBand& ph = *report.pageHeader();
        double headerBottom = y;
        if (ph.visible() && !ph.isEmpty()) {
            Laid header = layBand(ph, currentRow());
            // A value that went on over more lines makes the header taller than drawn.
            headerBottom = y + header.height;
            emitAt(std::move(header), y);
        }
        y = std::max(contentTop(), headerBottom);
        for (int i = 0; i < int(groups.size()); ++i) {
            ReportGroup* g = groups[size_t(i)];
            if (groupOpen[i] && g->reprintOnSubsequentPage() && g->header()->visible())
                place(*g->header(), &groupRow[i], false);
        }
    }

    const Row* currentRow() const {
        if (hasRow)
            return &cur;
        return anyRowPrinted ? &prev : nullptr;
    }

    void closePage() {
        const ReportBand& pf = *report.pageFooter();
        if (pf.visible() && !pf.isEmpty()) {
            emitAt(layBand(pf, lastPrintedRow()),
                   report.pageSizeMm().height() - report.marginsMm().bottom() - pf.height());
        }
        pageOpen = false;
        lastPageItems = page.items.size();
        ++pagesDone;
        ready.push_back(std::move(page));
        page = ReportPage();
        emit report.pageGenerated(pagesDone);
    }

    const Row* lastPrinted = nullptr;
    const Row* lastPrintedRow() const { return lastPrinted; }

    [[noreturn]] void noProgress(const ReportBand& band) const {
        throw ReportError(QStringLiteral("O relatório não avança: a faixa \"%1\" não cabe "
                                         "numa página depois dos cabeçalhos repetidos.")
                              .arg(bandName(band)));
    }

    /// Puts a band at the cursor, on a new page when it does not fit on this one. A band
    /// that its data makes taller than a page (a long text wrapped over many lines) goes on
    /// over the pages that follow; only a band drawn taller than the page is an error.
    void place(const ReportBand& band, const Row* row, bool counts = true) {
        if (!band.visible() || band.isEmpty())
            return;
        if (band.height() > contentBottom() - contentTop() + 1e-6)
            throw ReportError(QStringLiteral("A faixa \"%1\" (%2 mm) é mais alta que o espaço da "
                                             "página (%3 mm).")
                                  .arg(bandName(band))
                                  .arg(band.height(), 0, 'f', 1)
                                  .arg(contentBottom() - contentTop(), 0, 'f', 1));
        Laid laid = layBand(band, row);
        if (!pageOpen)
            openPage();
        if (y + laid.height > limit + 1e-6 && counts && bandsOnPage > 0) {
            closePage();
            openPage();
            // Page number and the like belong to the new page.
            laid = layBand(band, row);
        }
        if (y + laid.height > limit + 1e-6) {
            // What the band is drawn with must fit below the repeated headers; only what its
            // data adds may go on over the following pages.
            if (band.height() > limit - y + 1e-6 ||
                limit - y < TextMetrics::of(ReportFont()).lineHeightMm())
                noProgress(band);
            if (counts)
                placeAcrossPages(band, std::move(laid));
            else
                placeRepeatedHead(std::move(laid));
        } else {
            const double height = laid.height;
            emitAt(std::move(laid), y);
            y += height;
        }
        if (counts)
            ++bandsOnPage;
        lastPrinted = row;
    }

    static bool isLine(const PageItem& it) {
        return it.kind == PageItem::Kind::Line || it.kind == PageItem::Kind::Box;
    }

    /// A band taller than the room left: each page takes the lines that end above its
    /// bottom, and the rest goes on at the top of the next, under its repeated headers. A
    /// line of text is never cut through; rules and boxes that cross the cut are drawn in
    /// two parts.
    void placeAcrossPages(const ReportBand& band, Laid&& laid) {
        QVector<PageItem> rest = std::move(laid.items);
        double offset = 0.0; // band-relative top of what is still to be placed
        for (;;) {
            const double room = limit - y;
            if (laid.height - offset <= room + 1e-6)
                break;
            double cut = offset + room;
            for (const PageItem& it : rest) {
                const QRectF r = it.rect.normalized();
                if (!isLine(it) && r.top() > offset + 1e-6 && r.top() < cut - 1e-6 &&
                    r.bottom() > cut + 1e-6)
                    cut = r.top();
            }
            QVector<PageItem> next;
            const double shift = y - offset;
            const double left = report.marginsMm().left();
            auto put = [&](PageItem it) {
                it.rect.translate(left, shift);
                page.items.append(std::move(it));
            };
            for (PageItem& it : rest) {
                const QRectF r = it.rect.normalized();
                if (r.bottom() <= cut + 1e-6) {
                    put(std::move(it));
                } else if (r.top() >= cut - 1e-6) {
                    next.append(std::move(it));
                } else if (isLine(it)) {
                    PageItem lower = it;
                    it.rect = QRectF(r.left(), r.top(), r.width(), cut - r.top());
                    lower.rect = QRectF(r.left(), cut, r.width(), r.bottom() - cut);
                    put(std::move(it));
                    next.append(std::move(lower));
                } else {
                    // A single line or picture taller than a whole page: it stays whole.
                    put(std::move(it));
                }
            }
            rest = std::move(next);
            offset = cut;
            closePage();
            openPage();
            if (limit - y < TextMetrics::of(ReportFont()).lineHeightMm())
                noProgress(band);
        }
        const double shift = y - offset;
        const double left = report.marginsMm().left();
        for (PageItem& it : rest) {
            it.rect.translate(left, shift);
            page.items.append(std::move(it));
        }
        y += laid.height - offset;
    }

    /// A group header repeated at the top of a page, taller than the room it has there: what
    /// fits in half that room is repeated (the header was printed whole where its group
    /// began), so the page keeps room for the rows it continues with.
    void placeRepeatedHead(Laid&& laid) {
        const double cut = (limit - y) / 2;
        const double left = report.marginsMm().left();
        for (PageItem& it : laid.items) {
            if (it.rect.normalized().bottom() > cut + 1e-6)
                continue;
            it.rect.translate(left, y);
            page.items.append(std::move(it));
        }
        y += cut;
    }

    double heightOf(const ReportBand& band, const Row* row) {
        return band.visible() && !band.isEmpty() ? layBand(band, row).height : 0.0;
    }

    // ---- rows ----

    void resetSums(const ReportGroup* g) {
        for (SumState& s : sums)
            if (s.resetGroup == g)
                s.value = Decimal();
    }

    void accumulate() {
        for (SumState& s : sums) {
            const QVariant& v = cur.at(s.slot);
            if (!v.isNull())
                s.value += numberOf(v);
        }
    }

    void closeGroupsFrom(int level) {
        for (int i = int(groups.size()) - 1; i >= level; --i) {
            if (!groupOpen[i])
                continue;
            place(*groups[size_t(i)]->footer(), anyRowPrinted ? &prev : nullptr);
            groupOpen[i] = false;
        }
    }

    void step() {
        if (!hasRow) {
            closeGroupsFrom(0);
            place(*report.summary(), anyRowPrinted ? &prev : nullptr);
            if (!pageOpen && pagesDone == 0)
                openPage();
            if (pageOpen)
                closePage();
            phase = Phase::Done;
            return;
        }
        int level = int(groups.size());
        for (int i = 0; i < int(groups.size()); ++i) {
            if (!groupOpen[i] || groupKey[i] != cur.at(groupSlot[i])) {
                level = i;
                break;
            }
        }
        if (level < int(groups.size())) {
            closeGroupsFrom(level);
            // Group headers stay with the first detail row beneath them, at the height that
            // row really takes once its texts wrap.
            double need = heightOf(*report.detail(), &cur);
            for (int i = level; i < int(groups.size()); ++i)
                need += heightOf(*groups[size_t(i)]->header(), &cur);
            if (pageOpen && bandsOnPage > 0 && y + need > limit + 1e-6 &&
                need <= contentBottom() - contentTop()) {
                closePage();
            }
            for (int i = level; i < int(groups.size()); ++i) {
                resetSums(groups[size_t(i)]);
                groupKey[i] = cur.at(groupSlot[i]);
                groupRow[i] = cur;
                place(*groups[size_t(i)]->header(), &cur);
                groupOpen[i] = true;
            }
        }
        accumulate();
        if (!pageOpen)
            openPage();
        place(*report.detail(), &cur);
        anyRowPrinted = true;
        advance();
        // The row just printed is now `prev`; a footer or the page footer reads it there.
        lastPrinted = hasRow ? &prev : &cur;
        if (!hasRow)
            prev = cur;
    }
};

ReportGenerator::ReportGenerator(Report& report, NotANumberHandler onNotANumber)
    : d(std::make_unique<Impl>(report, std::move(onNotANumber))) {
    d->start();
}

ReportGenerator::~ReportGenerator() = default;

bool ReportGenerator::nextPage(ReportPage& page) {
    while (d->ready.empty() && d->phase != Impl::Phase::Done)
        d->step();
    if (d->ready.empty())
        return false;
    page = std::move(d->ready.front());
    d->ready.pop_front();
    return true;
}

bool ReportGenerator::atEnd() const {
    return d->ready.empty() && d->phase == Impl::Phase::Done;
}

int ReportGenerator::pageCount() const {
    return d->pagesDone;
}

qint64 ReportGenerator::rowCount() const {
    return d->rowsRead;
}

QDateTime ReportGenerator::printDateTime() const {
    return d->printTime;
}

} // namespace platform
