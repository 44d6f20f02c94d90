#include "TextMetrics.h"

#include "PlainGlyphs.h"
#include "ReportError.h"
#include "platform/ui/FontFamily.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace platform {

namespace {

constexpr int kReferenceDpi = 1200;
constexpr double kMmPerPx = 25.4 / kReferenceDpi;
constexpr int kAdvanceCacheLimit = 20000;

std::atomic<int> liveMetrics{0};

const QPaintDevice* referenceDevice() {
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dpm = qRound(kReferenceDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

/// What the measures of a font depend on (its colour does not count).
bool sameMeasures(const ReportFont& a, const ReportFont& b) {
    return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic &&
           a.family == b.family;
}

} // namespace

struct TextMetrics::Impl {
    explicit Impl(const QFont& f) : fm(f, referenceDevice()), plain(QRawFont::fromFont(f)) {}

    QFontMetricsF fm;
    /// The characters of the face Qt measures with that need no shaping: the width of a text
    /// made only of them is the sum of their advances, exactly as Qt shapes and adds it up.
    PlainGlyphs plain;
    /// By UTF-16 unit, in pages of 256 made as first asked for: the advance of a plain
    /// character in 1/64 reference pixels (Qt's own fixed-point unit), or a negative number.
    using Page = std::array<qint32, 256>;
    std::array<std::unique_ptr<Page>, 256> pages;
    /// Widths of texts that are not plain, measured by Qt.
    QHash<QString, double> advances;

    static constexpr qint32 kUnmeasured = -1;
    static constexpr qint32 kShaped = -2;

    qint32 plainAdvance(char16_t unit) {
        std::unique_ptr<Page>& page = pages[unit >> 8];
        if (!page) {
            page = std::make_unique<Page>();
            page->fill(kUnmeasured);
        }
        qint32& a = (*page)[unit & 0xff];
        if (a == kUnmeasured)
            a = plain.glyph(unit) < 0
                    ? kShaped
                    : qint32(qRound(fm.horizontalAdvance(QString(QChar(unit))) * 64.0));
        return a;
    }

    /// The text's width in reference pixels when every character of it is plain, else -1.
    double plainWidthPx(const QString& text) {
        qint64 sum = 0;
        for (const QChar c : text) {
            const qint32 a = plainAdvance(c.unicode());
            if (a < 0)
                return -1.0;
            sum += a;
        }
        return double(sum) / 64.0;
    }

    /// The text's width in reference pixels, as Qt lays it out.
    double widthPx(const QString& text) {
        const double w = plainWidthPx(text);
        return w >= 0.0 ? w : fm.horizontalAdvance(text);
    }
};

/// The measured fonts, owned. A function-local static: it is built on first use, and goes
/// (with every font in it) when the library holding it is unloaded, so a module loaded and
/// unloaded again and again keeps no fonts of earlier loads.
struct TextMetrics::Cache {
    /// A report has a handful of fonts: a list searched in order beats hashing a key.
    std::vector<std::pair<ReportFont, std::unique_ptr<TextMetrics>>> fonts;

    ~Cache() {
        // After the application object is gone (the end of a process that never unloaded the
        // library) the font engines behind these measures are gone with it; the process is
        // ending and takes the memory back.
        if (!QCoreApplication::instance())
            for (auto& [font, metrics] : fonts)
                (void)metrics.release();
    }

    static Cache& instance() {
        static Cache cache;
        return cache;
    }
};

TextMetrics& TextMetrics::of(const ReportFont& font) {
    auto& fonts = Cache::instance().fonts;
    for (auto& [known, metrics] : fonts)
        if (sameMeasures(known, font))
            return *metrics;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw ReportError(QStringLiteral("Report layout needs a running GUI application"));
    auto m = std::unique_ptr<TextMetrics>(new TextMetrics(font));
    TextMetrics& ref = *m;
    fonts.emplace_back(font, std::move(m));
    return ref;
}

void TextMetrics::releaseAll() {
    Cache::instance().fonts.clear();
}

int TextMetrics::liveCount() {
    return liveMetrics.load();
}

TextMetrics::~TextMetrics() {
    --liveMetrics;
}

QFont TextMetrics::deviceFont(const ReportFont& font, double pixelSize, int dpi) {
    QFont f(font.family);
    f.setFamilies({font.family, fontFamily("Liberation Sans"), fontFamily("Arimo")});
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setPointSizeF(pixelSize * 72.0 / dpi);
    return f;
}

TextMetrics::TextMetrics(const ReportFont& font)
    : d(std::make_unique<Impl>(
          deviceFont(font, font.pointSize * kReferenceDpi / 72.0, kReferenceDpi))) {
    ++liveMetrics;
    m_ascent = d->fm.ascent() * kMmPerPx;
    m_lineHeight = d->fm.height() * kMmPerPx;
}

double TextMetrics::advanceMm(const QString& text) {
    if (const double w = d->plainWidthPx(text); w >= 0.0)
        return w * kMmPerPx;
    auto it = d->advances.constFind(text);
    if (it != d->advances.constEnd())
        return *it;
    if (d->advances.size() > kAdvanceCacheLimit)
        d->advances.clear();
    const double w = d->fm.horizontalAdvance(text) * kMmPerPx;
    d->advances.insert(text, w);
    return w;
}

double TextMetrics::shapedAdvanceMm(const QString& text) {
    return d->fm.horizontalAdvance(text) * kMmPerPx;
}

QString TextMetrics::elided(const QString& text, double widthMm) {
    if (advanceMm(text) <= widthMm + 1e-6)
        return text;
    static const QString mark(QChar(0x2026));
    // The longest start of the text that fits with the mark, found by halving; a start that
    // ends in a space would hide the mark's meaning, so trailing spaces go.
    qsizetype lo = 0;
    qsizetype hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (d->widthPx(text.left(mid) + mark) * kMmPerPx <= widthMm + 1e-6)
            lo = mid;
        else
            hi = mid - 1;
    }
    QString start = text.left(lo);
    while (start.endsWith(QLatin1Char(' ')))
        start.chop(1);
    return start + mark;
}

QStringList TextMetrics::wrap(const QString& text, double widthMm) {
    const double widthPx = widthMm / kMmPerPx + 1e-3;
    // Most texts are one line that fits. A plain text (which has no line breaks: they are
    // controls) is as wide as its characters added up, so when the whole fits, every start of
    // it does and the lines below would be just it.
    if (const double w = d->plainWidthPx(text); w >= 0.0 && w <= widthPx)
        return {text};
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString& para : normal.split(QLatin1Char('\n'))) {
        if (para.isEmpty()) {
            lines << QString();
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (qsizetype wi = 0; wi < words.size(); ++wi) {
            const QString& word = words.at(wi);
            const QString candidate =
                line.isEmpty() && wi == 0 ? word : line + QLatin1Char(' ') + word;
            if (d->widthPx(candidate) <= widthPx) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word wider than the line goes on as many lines as it takes.
            QString rest = word;
            while (d->widthPx(rest) > widthPx) {
                int n = 1;
                while (n < rest.size() && d->widthPx(rest.left(n + 1)) <= widthPx)
                    ++n;
                lines << rest.left(n);
                rest = rest.mid(n);
            }
            line = rest;
        }
        lines << line;
    }
    return lines;
}

} // namespace platform
