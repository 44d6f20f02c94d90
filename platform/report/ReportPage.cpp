#include "ReportPage.h"

#include "ReportError.h"

#include <QDataStream>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>
#include <cmath>
#include <zlib.h>

namespace platform {

namespace {

QString mm(double v) {
    return QString::number(v, 'f', 2);
}

QString alignName(Qt::Alignment a) {
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

} // namespace

QString ReportPage::toText() const {
    QString out = QStringLiteral("page %1 %2x%3\n")
                      .arg(pageNumber)
                      .arg(mm(sizeMm.width()), mm(sizeMm.height()));
    for (const PageItem& it : items) {
        const QString geo = mm(it.rect.left()) + QLatin1Char(' ') + mm(it.rect.top()) +
                            QLatin1Char(' ') + mm(it.rect.width()) + QLatin1Char('x') +
                            mm(it.rect.height());
        switch (it.kind) {
        case PageItem::Kind::Text:
            out += QStringLiteral("text ") + geo + QLatin1Char(' ') + alignName(it.alignment) +
                   QStringLiteral(" \"") + it.font.toString() + QStringLiteral("\" \"") + it.text +
                   QStringLiteral("\"\n");
            break;
        case PageItem::Kind::Line:
            out += QStringLiteral("line ") + geo + QLatin1Char(' ') +
                   QString::number(it.lineWeightPt) + QStringLiteral("pt\n");
            break;
        case PageItem::Kind::Box:
            out += QStringLiteral("box ") + geo + QLatin1Char(' ') + it.fill.name() +
                   (it.lineWeightPt > 0
                        ? QLatin1Char(' ') + QString::number(it.lineWeightPt) + QStringLiteral("pt")
                        : QString()) +
                   QLatin1Char('\n');
            break;
        case PageItem::Kind::Image:
            out += QStringLiteral("image ") + geo + QLatin1Char(' ') +
                   QString::number(it.image.width()) + QLatin1Char('x') +
                   QString::number(it.image.height()) + QStringLiteral("px\n");
            break;
        }
    }
    return out;
}

namespace {

// Every field of an item is written here and read back in PageReader, bound by name: an item
// or font that gains a field no longer compiles there until the stored form keeps it too. A page
// that comes back with a field missing draws differently from the page that was laid out.
void writeFont(QDataStream& s, const ReportFont& font) {
    const auto& [family, pointSize, bold, italic, color] = font;
    s << family << pointSize << bold << italic << color;
}

void writeItem(QDataStream& s, const PageItem& it) {
    const auto& [kind, rect, text, textWidthMm, font, alignment, lineWeightPt, fill, image] = it;
    Q_UNUSED(font); // written before the item, once per distinct font
    s << quint8(kind) << rect << text << textWidthMm << quint32(alignment.toInt()) << lineWeightPt
      << fill << bool(!image.isNull());
    if (!image.isNull())
        s << image;
}

} // namespace

QByteArray ReportPage::pack() const {
    QByteArray raw;
    {
        QDataStream s(&raw, QIODevice::WriteOnly);
        s << qint32(pageNumber) << sizeMm << qint32(items.size());
        // Fonts repeat on every line of a page: each distinct one is written once.
        QVector<ReportFont> fonts;
        for (const PageItem& it : items) {
            qint32 fi = qint32(fonts.indexOf(it.font));
            if (fi < 0) {
                fi = qint32(fonts.size());
                fonts.append(it.font);
                s << qint32(-1);
                writeFont(s, it.font);
            } else {
                s << fi;
            }
            writeItem(s, it);
        }
    }
    // qCompress() leaves room for the worst case; a kept page holds only its own bytes.
    QByteArray packed = qCompress(raw, 1);
    packed.squeeze();
    return packed;
}

ReportPage ReportPage::unpack(const QByteArray& packed) {
    ReportPage page;
    if (!read(packed, page))
        throw ReportError(QStringLiteral("Uma página guardada do relatório está danificada."));
    return page;
}

namespace {

// A packed page from outside: every read is checked before it is used, and nothing is
// allocated for a size or a count that the remaining bytes cannot hold.
class PageReader {
public:
    explicit PageReader(QDataStream& s, qsizetype budget) : m_s(s), m_budget(budget) {}

    bool read(ReportPage& page) {
        qint32 number = 0, count = 0;
        m_s >> number >> page.sizeMm >> count;
        if (!ok() || number < 1 || !paperSize(page.sizeMm) || count < 0 ||
            count > remaining() / kMinItemBytes)
            return false;
        page.pageNumber = number;
        QVector<ReportFont> fonts;
        for (qint32 i = 0; i < count; ++i) {
            PageItem it;
            if (!readItem(it, fonts) || !spend(qsizetype(sizeof(PageItem)) + it.text.size() * 2))
                return false;
            page.items.append(std::move(it));
        }
        return ok() && m_s.atEnd();
    }

private:
    // The fewest bytes an item takes packed: font index, kind, rectangle, an empty text,
    // width, alignment, line weight, colour and the picture flag.
    static constexpr qsizetype kMinItemBytes = 4 + 1 + 32 + 4 + 8 + 4 + 8 + 11 + 1;
    // Far beyond any paper, yet small enough that no drawing arithmetic overflows.
    static constexpr double kMaxMm = 10000.0;

    bool ok() const { return m_s.status() == QDataStream::Ok; }
    qsizetype remaining() const { return m_s.device()->bytesAvailable(); }
    bool spend(qsizetype bytes) {
        m_budget -= bytes;
        return m_budget >= 0;
    }
    static bool inRange(double v, double lo, double hi) {
        return std::isfinite(v) && v >= lo && v <= hi;
    }
    static bool paperSize(const QSizeF& s) {
        return inRange(s.width(), 1.0, kMaxMm) && inRange(s.height(), 1.0, kMaxMm);
    }
    static bool colour(const QColor& c) {
        switch (c.spec()) {
        case QColor::Invalid:
        case QColor::Rgb:
        case QColor::Hsv:
        case QColor::Cmyk:
        case QColor::Hsl:
        case QColor::ExtendedRgb:
            return true;
        }
        return false;
    }

    bool readFont(ReportFont& font) {
        auto& [family, pointSize, bold, italic, color] = font;
        m_s >> family >> pointSize >> bold >> italic >> color;
        return ok() && !family.isEmpty() && family.size() <= 256 && inRange(pointSize, 0.1, 1000) &&
               color.isValid() && colour(color);
    }

    bool readItem(PageItem& it, QVector<ReportFont>& fonts) {
        qint32 fi = 0;
        m_s >> fi;
        if (!ok())
            return false;
        if (fi == -1) {
            if (!readFont(it.font))
                return false;
            fonts.append(it.font);
        } else if (fi >= 0 && fi < fonts.size()) {
            it.font = fonts.at(fi);
        } else {
            return false;
        }
        auto& [kind, rect, text, textWidthMm, font, alignment, lineWeightPt, fill, image] = it;
        Q_UNUSED(font);
        quint8 k = 0;
        quint32 align = 0;
        bool hasImage = false;
        m_s >> k >> rect >> text >> textWidthMm >> align >> lineWeightPt >> fill >> hasImage;
        constexpr quint32 knownAlignment =
            quint32(Qt::AlignHorizontal_Mask) | quint32(Qt::AlignVertical_Mask);
        if (!ok() || k > quint8(PageItem::Kind::Image) || (align & ~knownAlignment) != 0 ||
            !inRange(rect.left(), -kMaxMm, kMaxMm) || !inRange(rect.top(), -kMaxMm, kMaxMm) ||
            !inRange(rect.width(), -kMaxMm, kMaxMm) || !inRange(rect.height(), -kMaxMm, kMaxMm) ||
            !inRange(textWidthMm, 0, kMaxMm) || !inRange(lineWeightPt, 0, 100) || !colour(fill))
            return false;
        kind = PageItem::Kind(k);
        alignment = Qt::Alignment(int(align));
        return !hasImage || readImage(image);
    }

    // As QDataStream writes a picture: a non-null marker, then a PNG file. Its size is read
    // from the PNG header before the decoder allocates anything.
    bool readImage(QImage& image) {
        qint32 marker = 0;
        m_s >> marker;
        QIODevice* d = m_s.device();
        const QByteArray head = d->peek(24);
        if (!ok() || marker == 0 || head.size() < 24 ||
            !head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")) || head.mid(12, 4) != "IHDR")
            return false;
        const quint32 w = qFromBigEndian<quint32>(head.constData() + 16);
        const quint32 h = qFromBigEndian<quint32>(head.constData() + 20);
        if (w == 0 || h == 0 || w > 32768 || h > 32768 || !spend(qsizetype(w) * h * 4))
            return false;
        QImageReader reader(d, "png");
        reader.setDecideFormatFromContent(false);
        image = reader.read();
        return !image.isNull() && image.width() == int(w) && image.height() == int(h);
    }

    QDataStream& m_s;
    qsizetype m_budget;
};

} // namespace

bool ReportPage::read(const QByteArray& packed, ReportPage& out) {
    // qCompress's form: the unpacked size (big-endian), then a zlib stream. The size is
    // checked before the buffer is made, and zlib writes no further than it.
    if (packed.size() < 4)
        return false;
    const quint32 size = qFromBigEndian<quint32>(packed.constData());
    if (size == 0 || qsizetype(size) > kMaxUnpackedBytes)
        return false;
    QByteArray raw(qsizetype(size), Qt::Uninitialized);
    uLongf rawSize = size;
    if (::uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                     reinterpret_cast<const Bytef*>(packed.constData() + 4),
                     uLong(packed.size() - 4)) != Z_OK ||
        rawSize != size)
        return false;
    QDataStream s(raw);
    out = ReportPage();
    return PageReader(s, kMaxUnpackedBytes - raw.size()).read(out);
}

} // namespace platform
