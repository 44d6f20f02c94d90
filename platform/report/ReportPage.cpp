#include "ReportPage.h"

#include "ReportError.h"

#include <QDataStream>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>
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

// The stored form is QDataStream's (version 6, big-endian, doubles in 8 bytes): archives
// written by earlier versions hold it. The preview packs every page it lays out, so the bytes
// are written here straight into one buffer; pictures and colours, whose stream form Qt keeps
// to itself, still go through a QDataStream.
class PackWriter {
public:
    explicit PackWriter(qsizetype capacity) : m_buf(capacity, Qt::Uninitialized) {}

    void u8(quint8 v) { *room(1) = char(v); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u32(quint32 v) { qToBigEndian(v, room(4)); }
    void i32(qint32 v) { u32(quint32(v)); }
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToBigEndian(bits, room(8));
    }
    void size(const QSizeF& s) {
        f64(s.width());
        f64(s.height());
    }
    void rect(const QRectF& r) {
        f64(r.x());
        f64(r.y());
        f64(r.width());
        f64(r.height());
    }
    // A null text keeps its own marker: it comes back null, not empty.
    void string(const QString& t) {
        if (t.isNull()) {
            u32(0xffffffffu);
            return;
        }
        const qsizetype n = t.size();
        u32(quint32(n * 2));
        char* out = room(n * 2);
        // constData(), not utf16(): that one reallocates a string of static data in place.
        qToBigEndian<char16_t>(t.constData(), n, out);
    }
    void color(const QColor& c) {
        // QColor's components are private; a page has few colours, each streamed once.
        // Colours of the HSV and HSL kinds compare equal when their stored values differ
        // slightly, so only the others are taken from what was already streamed.
        const bool exact = c.spec() != QColor::Hsv && c.spec() != QColor::Hsl;
        if (exact) {
            for (const auto& [known, bytes] : m_colors) {
                if (known.spec() == c.spec() && known == c) {
                    std::memcpy(room(kColorBytes), bytes.data(), kColorBytes);
                    return;
                }
            }
        }
        QByteArray streamed;
        {
            QDataStream s(&streamed, QIODevice::WriteOnly);
            s << c;
        }
        Q_ASSERT(streamed.size() == kColorBytes);
        std::array<char, kColorBytes> bytes{};
        std::memcpy(bytes.data(), streamed.constData(), kColorBytes);
        std::memcpy(room(kColorBytes), bytes.data(), kColorBytes);
        if (exact)
            m_colors.emplace_back(c, bytes);
    }
    void image(const QImage& image) {
        QByteArray streamed;
        {
            QDataStream s(&streamed, QIODevice::WriteOnly);
            s << image;
        }
        std::memcpy(room(streamed.size()), streamed.constData(), size_t(streamed.size()));
    }

    /// The bytes written.
    QByteArray take() {
        m_buf.truncate(m_used);
        return std::move(m_buf);
    }

private:
    static constexpr qsizetype kColorBytes = 11; // spec, alpha, three components, padding

    char* room(qsizetype n) {
        if (m_used + n > m_buf.size())
            m_buf.resize(std::max(m_buf.size() * 2, m_used + n));
        char* at = m_buf.data() + m_used;
        m_used += n;
        return at;
    }

    QByteArray m_buf;
    qsizetype m_used = 0;
    std::vector<std::pair<QColor, std::array<char, kColorBytes>>> m_colors;
};

// Every field of an item is written here and read back in PageReader, bound by name: an item
// or font that gains a field no longer compiles there until the stored form keeps it too. A page
// that comes back with a field missing draws differently from the page that was laid out.
void writeFont(PackWriter& w, const ReportFont& font) {
    const auto& [family, pointSize, bold, italic, color] = font;
    w.string(family);
    w.f64(pointSize);
    w.boolean(bold);
    w.boolean(italic);
    w.color(color);
}

void writeItem(PackWriter& w, const PageItem& it) {
    const auto& [kind, rect, text, textWidthMm, font, alignment, lineWeightPt, fill, image] = it;
    Q_UNUSED(font); // written before the item, once per distinct font
    w.u8(quint8(kind));
    w.rect(rect);
    w.string(text);
    w.f64(textWidthMm);
    w.u32(quint32(alignment.toInt()));
    w.f64(lineWeightPt);
    w.color(fill);
    w.boolean(!image.isNull());
    if (!image.isNull())
        w.image(image);
}

// Room for an item without its picture: font index, kind, rectangle, text, width, alignment,
// line weight, colour, picture flag; and for its font, should it be a new one.
qsizetype itemBytes(const PageItem& it) {
    return 4 + 1 + 32 + 4 + it.text.size() * 2 + 8 + 4 + 8 + 11 + 1 +
           (4 + it.font.family.size() * 2 + 8 + 1 + 1 + 11);
}

} // namespace

QByteArray ReportPage::pack() const {
    return compress(stream());
}

QByteArray ReportPage::compress(const QByteArray& stream) {
    // As qCompress(stream, 1) packs: the size, big-endian, then a zlib stream.
    uLongf zipped = ::compressBound(uLong(stream.size()));
    QByteArray out(4 + qsizetype(zipped), Qt::Uninitialized);
    qToBigEndian(quint32(stream.size()), out.data());
    if (::compress2(reinterpret_cast<Bytef*>(out.data() + 4), &zipped,
                    reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()),
                    1) != Z_OK)
        throw std::bad_alloc();
    // A kept page holds only its own bytes.
    out.truncate(4 + qsizetype(zipped));
    out.squeeze();
    return out;
}

QByteArray ReportPage::stream() const {
    qsizetype capacity = 4 + 16 + 4;
    for (const PageItem& it : items)
        capacity += itemBytes(it);
    PackWriter w(capacity);
    w.i32(qint32(pageNumber));
    w.size(sizeMm);
    w.i32(qint32(items.size()));
    // Fonts repeat on every line of a page: each distinct one is written once.
    QVector<ReportFont> fonts;
    for (const PageItem& it : items) {
        qint32 fi = qint32(fonts.indexOf(it.font));
        if (fi < 0) {
            fonts.append(it.font);
            w.i32(-1);
            writeFont(w, it.font);
        } else {
            w.i32(fi);
        }
        writeItem(w, it);
    }
    return w.take();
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
    return readStream(raw, out);
}

bool ReportPage::readStream(const QByteArray& stream, ReportPage& out) {
    if (stream.isEmpty() || stream.size() > kMaxUnpackedBytes)
        return false;
    QDataStream s(stream);
    out = ReportPage();
    return PageReader(s, kMaxUnpackedBytes - stream.size()).read(out);
}

} // namespace platform
