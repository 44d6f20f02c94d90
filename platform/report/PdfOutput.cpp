#include "PdfOutput.h"

#include "PdfFont.h"
#include "PdfWriter.h"
#include "ReportError.h"
#include "TextMetrics.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>
#include <cerrno>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

QString cannotWriteAction(const QString& path) {
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\"")
        .arg(QDir::toNativeSeparators(path));
}

QString cannotWrite(const QString& path, const QString& why) {
    return cannotWriteAction(path) + QStringLiteral(": ") + why;
}

/// The fault of a failed call on the file (`error`: the errno it left), as a ReportError.
ReportError writeFailure(int error, const QString& path, const QString& qtWords) {
    return ReportError(FileFault::ofWrite(error, path, cannotWriteAction(path), qtWords));
}

void appendColor(QByteArray& c, const QColor& color) {
    PdfWriter::appendReal(c, color.redF(), 3);
    c += ' ';
    PdfWriter::appendReal(c, color.greenF(), 3);
    c += ' ';
    PdfWriter::appendReal(c, color.blueF(), 3);
    c += " rg\n";
}

/// A PDF text string: UTF-16BE with its byte order mark, in hex (no escaping to get wrong).
QByteArray textString(const QString& s) {
    QByteArray out = "<FEFF";
    for (QChar c : s) {
        static const char kHex[] = "0123456789ABCDEF";
        const ushort u = c.unicode();
        out += kHex[u >> 12];
        out += kHex[(u >> 8) & 15];
        out += kHex[(u >> 4) & 15];
        out += kHex[u & 15];
    }
    return out + '>';
}

} // namespace

class PdfOutput::Impl {
public:
    /// A font as the pages use it: its embedded face, its resource name, its ascent.
    struct FontUse {
        ReportFont font;
        int face;
        double ascentMm;
    };
    struct ImageUse {
        QImage image;
        int object;
    };

    QString path;
    QString title;
    QString author;
    QSaveFile file;
    std::unique_ptr<PdfWriter> writer;
    int pagesObject = 0;
    int resourcesObject = 0;
    QList<int> pageObjects;
    std::vector<std::unique_ptr<PdfFont>> faces;
    QHash<QString, int> faceByKey;
    std::vector<FontUse> fontUses;
    std::vector<ImageUse> images;
    /// Page contents, taken in turn: the last page's is deflated on the writer's second thread
    /// while the next page is laid out and drawn into the other.
    QByteArray content[2];
    int current = 0;
    /// The last page, its content stream deflating: written by settle().
    struct Pending {
        int pageObject;
        int contentObject;
        QSizeF sizePt;
    };
    std::optional<Pending> pending;
    bool broken = false;

    const FontUse& fontUse(const ReportFont& font);
    /// The face that shows a character the face `primary` lacks, as the preview shows it:
    /// the one Qt falls back to; kMissing when no installed face has it.
    int fallbackFace(const ReportFont& font, int primary, char32_t ucs4);
    static constexpr int kMissing = -1;
    QHash<quint64, int> fallbacks; ///< (primary face, character) -> face or kMissing
    int imageIndex(const QImage& image);
    /// Shows `text` from the current point: runs of the characters the face has in it, the
    /// others in the face the preview falls back to, each run moving the point by its own
    /// face's advances as the layout measured them.
    template <typename SetFont>
    void showText(QByteArray& c, const FontUse& use, const ReportFont& font, const QString& text,
                  const SetFont& setFont);
    void writeImage(const QImage& image, int object);
    /// Writes the last page's objects, in their place: its content stream, then the page.
    void settle();
    void check();
};

const PdfOutput::Impl::FontUse& PdfOutput::Impl::fontUse(const ReportFont& font) {
    for (const FontUse& u : fontUses)
        if (u.font == font)
            return u;
    // Faces go by family and style: all sizes and colours of a face share one subset.
    const QString key =
        font.family + QLatin1Char(font.bold ? 'b' : '-') + QLatin1Char(font.italic ? 'i' : '-');
    auto it = faceByKey.constFind(key);
    if (it == faceByKey.constEnd()) {
        faces.push_back(
            std::make_unique<PdfFont>(TextMetrics::deviceFont(font, 100, 72), writer->reserve()));
        it = faceByKey.insert(key, int(faces.size()) - 1);
    }
    fontUses.push_back(FontUse{font, *it, TextMetrics::of(font).ascentMm()});
    return fontUses.back();
}

int PdfOutput::Impl::fallbackFace(const ReportFont& font, int primary, char32_t ucs4) {
    const quint64 key = quint64(quint32(primary)) << 32 | ucs4;
    auto it = fallbacks.constFind(key);
    if (it != fallbacks.constEnd())
        return *it;
    int face = kMissing;
    // The layout of the character alone gives the face Qt's font fallback draws it with.
    QTextLayout layout(QString::fromUcs4(&ucs4, 1), TextMetrics::deviceFont(font, 100, 72));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (!raw.isValid() || !raw.supportsCharacter(ucs4))
            continue;
        const QString faceKey =
            QStringLiteral("fallback:") + raw.familyName() + QLatin1Char(':') + raw.styleName();
        auto known = faceByKey.constFind(faceKey);
        if (known == faceByKey.constEnd()) {
            const int object = writer->reserve();
            try {
                faces.push_back(std::make_unique<PdfFont>(raw, raw.familyName(), object));
                known = faceByKey.insert(faceKey, int(faces.size()) - 1);
            } catch (const ReportError&) {
                // A face that cannot be embedded (not TrueType): the character goes as the
                // first face's box, its text kept, rather than as nothing. The number taken
                // for it still needs an object.
                writer->beginObject(object);
                writer->out() += "null";
                writer->endObject();
                known = faceByKey.insert(faceKey, kMissing);
            }
        }
        if (*known != kMissing && faces[size_t(*known)]->covers(ucs4))
            face = *known;
        break;
    }
    fallbacks.insert(key, face);
    return face;
}

template <typename SetFont>
void PdfOutput::Impl::showText(QByteArray& c, const FontUse& use, const ReportFont& font,
                               const QString& text, const SetFont& setFont) {
    PdfFont& primary = *faces[size_t(use.face)];
    // Texts the first face shows character by character need no look at other faces.
    if (primary.appendPlain(c, text))
        return;
    // By character start: the face it goes in (kMissing: none has it); a mark or a joiner
    // stays with the character before it, as the shaping keeps them together.
    constexpr int kSame = -2;
    std::vector<int> target;
    bool split = false;
    for (qsizetype i = 0; i < text.size();) {
        char32_t u = text.at(i).unicode();
        qsizetype n = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            n = 2;
        }
        int t = use.face;
        const auto category = QChar::category(u);
        if (i > 0 &&
            (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
             category == QChar::Mark_SpacingCombining || category == QChar::Other_Format)) {
            t = kSame;
        } else if (!primary.covers(u) && !QChar::isSpace(u) && category != QChar::Other_Control) {
            t = fallbackFace(font, use.face, u);
            split = true;
        }
        for (qsizetype k = 0; k < n; ++k)
            target.push_back(k == 0 ? t : kSame);
        i += n;
    }
    if (!split) {
        primary.appendShow(c, text);
        return;
    }
    for (qsizetype i = 0; i < text.size();) {
        const int t = target[size_t(i)];
        qsizetype end = i + 1;
        while (end < text.size() && (target[size_t(end)] == kSame || target[size_t(end)] == t))
            ++end;
        const QString run = text.mid(i, end - i);
        if (t == kMissing) {
            setFont(use.face);
            // Qt may draw it in a face that cannot be embedded (CFF, Type 1, bitmap), or as a box
            // of its own size: the boxes take the room the layout gave the run.
            primary.appendMissing(
                c, run, TextMetrics::of(font).advanceMm(run) * kPtPerMm / font.pointSize * 1000);
        } else {
            setFont(t);
            faces[size_t(t)]->appendShow(c, run);
        }
        i = end;
    }
}

int PdfOutput::Impl::imageIndex(const QImage& image) {
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].image.cacheKey() == image.cacheKey())
            return int(i);
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].image == image)
            return int(i);
    images.push_back(ImageUse{image, writer->reserve()});
    writeImage(image, images.back().object);
    return int(images.size()) - 1;
}

void PdfOutput::Impl::writeImage(const QImage& image, int object) {
    const bool alpha = image.hasAlphaChannel();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    QByteArray pixels;
    pixels.reserve(qsizetype(w) * h * 3);
    for (int y = 0; y < h; ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(w) * 3);
    QByteArray dict = "/Type/XObject/Subtype/Image/Width ";
    PdfWriter::appendInt(dict, w);
    dict += "/Height ";
    PdfWriter::appendInt(dict, h);
    dict += "/BitsPerComponent 8/Interpolate true";
    QByteArray rgbDict = dict + "/ColorSpace/DeviceRGB";
    if (alpha) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QByteArray mask;
        mask.reserve(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < w; ++x)
                mask += char(qAlpha(line[x]));
        }
        const int maskObject = writer->reserve();
        writer->streamObject(maskObject, dict + "/ColorSpace/DeviceGray", mask);
        rgbDict += "/SMask ";
        PdfWriter::appendInt(rgbDict, maskObject);
        rgbDict += " 0 R";
    }
    writer->streamObject(object, rgbDict, pixels);
}

void PdfOutput::Impl::settle() {
    if (!pending)
        return;
    const Pending p = *pending;
    pending.reset();
    writer->finishStream(p.contentObject, QByteArray());
    writer->beginObject(p.pageObject);
    QByteArray& o = writer->out();
    o += "<</Type/Page/Parent ";
    PdfWriter::appendInt(o, pagesObject);
    o += " 0 R/MediaBox[0 0 ";
    PdfWriter::appendReal(o, p.sizePt.width());
    o += ' ';
    PdfWriter::appendReal(o, p.sizePt.height());
    o += "]/Resources ";
    PdfWriter::appendInt(o, resourcesObject);
    o += " 0 R/Contents ";
    PdfWriter::appendInt(o, p.contentObject);
    o += " 0 R>>";
    writer->endObject();
}

void PdfOutput::Impl::check() {
    if (writer->failed()) {
        broken = true;
        FileFault fault = writer->fault();
        fault.action = cannotWriteAction(path);
        throw ReportError(fault);
    }
}

void PdfOutput::setDocumentInfo(const QString& title, const QString& author) {
    if (!title.isEmpty())
        d->title = title;
    d->author = author;
}

PdfOutput::PdfOutput(const QString& path, const QString& title) : d(std::make_unique<Impl>()) {
    d->path = path;
    d->title = title.isEmpty() ? QFileInfo(path).completeBaseName() : title;
    d->file.setFileName(path);
    errno = 0;
    if (!d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeFailure(errno, path, d->file.errorString());
    d->writer = std::make_unique<PdfWriter>(d->file);
    d->pagesObject = d->writer->reserve();
    d->resourcesObject = d->writer->reserve();
    for (QByteArray& c : d->content)
        c.reserve(64 * 1024);
}

// Without commit() the temporary file goes with QSaveFile; the writer waits for its thread.
PdfOutput::~PdfOutput() = default;

void PdfOutput::addPage(const ReportPage& page) {
    if (d->broken)
        throw ReportError(cannotWrite(d->path, QStringLiteral("a gravação já falhou")));
    PdfWriter& w = *d->writer;
    // The last page goes into the file first: what this one writes (a picture, a face) comes
    // after it, as it always has.
    d->settle();
    d->check();
    const double k = kPtPerMm;
    const double height = page.sizeMm.height() * k;
    d->current ^= 1;
    QByteArray& c = d->content[d->current];
    c.clear();
    // Qt's pen joins corners bevelled; lines end flat, which is PDF's default cap.
    c += "2 j\n";
    bool inText = false;
    int face = -1;
    double size = -1;
    double lineWidth = 1; // PDF's initial width
    QRgb fill = qRgb(0, 0, 0);
    double lineX = 0;
    double lineY = 0;
    auto point = [&](double v) { PdfWriter::appendReal(c, v); };
    auto endText = [&] {
        if (inText)
            c += "ET\n";
        inText = false;
    };
    auto setFill = [&](const QColor& color) {
        if (color.rgb() != fill) {
            appendColor(c, color);
            fill = color.rgb();
        }
    };
    auto setLineWidth = [&](double pt) {
        if (pt != lineWidth) {
            point(pt);
            c += " w\n";
            lineWidth = pt;
        }
    };
    try {
        for (const PageItem& it : page.items) {
            switch (it.kind) {
            case PageItem::Kind::Text: {
                if (it.text.isEmpty())
                    break;
                const Impl::FontUse& use = d->fontUse(it.font);
                const double x = it.textLeftMm();
                if (!inText) {
                    c += "BT\n";
                    inText = true;
                    lineX = lineY = 0;
                }
                auto setFont = [&](int f) {
                    if (f != face || it.font.pointSize != size) {
                        c += "/F";
                        PdfWriter::appendInt(c, f);
                        c += ' ';
                        PdfWriter::appendReal(c, it.font.pointSize, 3);
                        c += " Tf\n";
                        face = f;
                        size = it.font.pointSize;
                    }
                };
                setFont(use.face);
                setFill(it.font.color);
                // Positions to a hundredth of a point, moved relative to the last text so the
                // numbers stay short; the rounding does not add up along the page.
                const double tx = std::round(x * k * 100) / 100;
                const double ty =
                    std::round((height - (it.rect.top() + use.ascentMm) * k) * 100) / 100;
                point(tx - lineX);
                c += ' ';
                point(ty - lineY);
                c += " Td\n";
                lineX = tx;
                lineY = ty;
                d->showText(c, use, it.font, it.text, setFont);
                break;
            }
            case PageItem::Kind::Line:
                endText();
                setLineWidth(it.lineWeightPt);
                point(it.rect.left() * k);
                c += ' ';
                point(height - it.rect.top() * k);
                c += " m ";
                point(it.rect.right() * k);
                c += ' ';
                point(height - it.rect.bottom() * k);
                c += " l S\n";
                break;
            case PageItem::Kind::Box: {
                endText();
                auto rect = [&] {
                    point(it.rect.left() * k);
                    c += ' ';
                    point(height - it.rect.bottom() * k);
                    c += ' ';
                    point(it.rect.width() * k);
                    c += ' ';
                    point(it.rect.height() * k);
                    c += " re";
                };
                if (it.fill.isValid()) {
                    setFill(it.fill);
                    rect();
                    c += " f\n";
                }
                if (it.lineWeightPt > 0) {
                    setLineWidth(it.lineWeightPt);
                    rect();
                    c += " S\n";
                }
                break;
            }
            case PageItem::Kind::Image: {
                if (it.image.isNull())
                    break;
                endText();
                const int index = d->imageIndex(it.image);
                c += "q ";
                point(it.rect.width() * k);
                c += " 0 0 ";
                point(it.rect.height() * k);
                c += ' ';
                point(it.rect.left() * k);
                c += ' ';
                point(height - it.rect.bottom() * k);
                c += " cm/Im";
                PdfWriter::appendInt(c, index);
                c += " Do Q\n";
                break;
            }
            }
        }
        endText();
    } catch (...) {
        d->broken = true;
        throw;
    }

    const int pageObject = w.reserve();
    const int contentObject = w.reserve();
    // Deflated while the caller lays out the next page; written by the next addPage() or by
    // commit(), which report a failure of it.
    w.startStream(c);
    d->pending = Impl::Pending{pageObject, contentObject, page.sizeMm * k};
    d->pageObjects << pageObject;
    d->check();
}

void PdfOutput::commit() {
    if (d->broken)
        throw ReportError(cannotWrite(d->path, QStringLiteral("a gravação já falhou")));
    if (d->pageObjects.isEmpty())
        addPage(ReportPage{1, QSizeF(210, 297), {}});
    PdfWriter& w = *d->writer;
    d->settle();
    try {
        for (const auto& face : d->faces)
            face->write(w);
    } catch (...) {
        d->broken = true;
        throw;
    }
    QByteArray& o = w.out();
    w.beginObject(d->resourcesObject);
    o += "<</ProcSet[/PDF/Text/ImageC]/Font<<";
    for (size_t i = 0; i < d->faces.size(); ++i) {
        o += "/F";
        PdfWriter::appendInt(o, qsizetype(i));
        o += ' ';
        PdfWriter::appendInt(o, d->faces[i]->objectNumber());
        o += " 0 R";
    }
    o += ">>/XObject<<";
    for (size_t i = 0; i < d->images.size(); ++i) {
        o += "/Im";
        PdfWriter::appendInt(o, qsizetype(i));
        o += ' ';
        PdfWriter::appendInt(o, d->images[i].object);
        o += " 0 R";
    }
    o += ">>>>";
    w.endObject();

    w.beginObject(d->pagesObject);
    o += "<</Type/Pages/Count ";
    PdfWriter::appendInt(o, d->pageObjects.size());
    o += "/Kids[";
    for (int p : std::as_const(d->pageObjects)) {
        PdfWriter::appendInt(o, p);
        o += " 0 R ";
    }
    o += "]>>";
    w.endObject();

    const int catalog = w.reserve();
    w.beginObject(catalog);
    o += "<</Type/Catalog/Pages ";
    PdfWriter::appendInt(o, d->pagesObject);
    o += " 0 R>>";
    w.endObject();

    const int info = w.reserve();
    w.beginObject(info);
    o += "<</Title " + textString(d->title);
    if (!d->author.isEmpty())
        o += "/Author " + textString(d->author);
    o += "/Creator(Velta ERP)/Producer(Velta ERP)/CreationDate(D:" +
         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
         "Z)>>";
    w.endObject();

    w.finish(catalog, info);
    d->check();
    errno = 0;
    if (!d->file.commit()) {
        d->broken = true;
        throw writeFailure(errno, d->path, d->file.errorString());
    }
    d->broken = true; // committed: nothing more goes into this file
}

} // namespace platform
