#include "TextMetrics.h"

#include "ReportError.h"
#include "platform/ui/FontFamily.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <atomic>
#include <memory>
#include <unordered_map>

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

QString cacheKey(const ReportFont& f) {
    return f.family + QLatin1Char('|') + QString::number(f.pointSize) +
           (f.bold ? QLatin1Char('b') : QLatin1Char('-')) +
           (f.italic ? QLatin1Char('i') : QLatin1Char('-'));
}

} // namespace

struct TextMetrics::Impl {
    explicit Impl(const QFont& f) : fm(f, referenceDevice()) {}
    QFontMetricsF fm;
    QHash<QString, double> advances;
};

/// The measured fonts, owned. A function-local static: it is built on first use, and goes
/// (with every font in it) when the library holding it is unloaded, so a module loaded and
/// unloaded again and again keeps no fonts of earlier loads.
struct TextMetrics::Cache {
    std::unordered_map<QString, std::unique_ptr<TextMetrics>> fonts;

    ~Cache() {
        // After the application object is gone (the end of a process that never unloaded the
        // library) the font engines behind these measures are gone with it; the process is
        // ending and takes the memory back.
        if (!QCoreApplication::instance())
            for (auto& [key, metrics] : fonts)
                (void)metrics.release();
    }

    static Cache& instance() {
        static Cache cache;
        return cache;
    }
};

TextMetrics& TextMetrics::of(const ReportFont& font) {
    auto& fonts = Cache::instance().fonts;
    const QString key = cacheKey(font);
    auto it = fonts.find(key);
    if (it != fonts.end())
        return *it->second;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw ReportError(QStringLiteral("Report layout needs a running GUI application"));
    auto m = std::unique_ptr<TextMetrics>(new TextMetrics(font));
    TextMetrics& ref = *m;
    fonts.emplace(key, std::move(m));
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
    auto it = d->advances.constFind(text);
    if (it != d->advances.constEnd())
        return *it;
    if (d->advances.size() > kAdvanceCacheLimit)
        d->advances.clear();
    const double w = d->fm.horizontalAdvance(text) * kMmPerPx;
    d->advances.insert(text, w);
    return w;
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
        if (d->fm.horizontalAdvance(text.left(mid) + mark) * kMmPerPx <= widthMm + 1e-6)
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
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    const double widthPx = widthMm / kMmPerPx + 1e-3;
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
            if (d->fm.horizontalAdvance(candidate) <= widthPx) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word wider than the line goes on as many lines as it takes.
            QString rest = word;
            while (d->fm.horizontalAdvance(rest) > widthPx) {
                int n = 1;
                while (n < rest.size() && d->fm.horizontalAdvance(rest.left(n + 1)) <= widthPx)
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
