/*
 * Measures the least time a report PDF can take, in two separately timed phases. First the plan's
 * statement is stepped on the given connection and its values are touched; then the laid-out pages
 * are turned into a PDF, one deflated content stream per page. The phases share no data: the read
 * yields a row count and times, while the pages arrive ready-made. Object numbers are reserved
 * early so that pages can point to the page tree and resources, which are written after the last
 * page, once the used glyphs and the image are known. A failed check ends the process.
 */
#include "bench_report_pdf_floor.h"

#include "platform/report/PdfFont.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/TextMetrics.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRawFont>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace floorside {

namespace {

// Points per millimetre: a 210 mm wide page becomes 210 * 72 / 25.4 = 595.28 points.
constexpr double kPt = 72.0 / 25.4;
constexpr int kLevel = 2; // the engine's deflate level

volatile double g_sink; // what the read took, so that it is not optimised away

[[noreturn]] void die(const char* what, const char* why) {
    std::fprintf(stderr, "floor: %s: %s\n", what, why);
    std::exit(1);
}

qint64 readRows(const Plan& plan, double* ms, double* cpuMs) {
    sqlite3* db = plan.connection;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, plan.sql.constData(), int(plan.sql.size()), &st, nullptr) !=
        SQLITE_OK)
        die("prepare", sqlite3_errmsg(db));
    for (int i = 0; i < plan.values.size(); ++i) {
        const QVariant& v = plan.values.at(i);
        // Null is tested first, because a null QVariant can still carry a type and would otherwise
        // be bound as empty text or zero. Parameters count from 1 in SQLite, hence i + 1.
        // SQLITE_TRANSIENT makes SQLite copy the text, whose UTF-8 buffer is a temporary that dies
        // with the statement.
        if (v.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::QString)
            sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, v.toDouble());
        else
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
    }
    // The result code is carried into the loop, so the first row's values are still read inside
    // the timed part, and an empty result gives zero rows.
    int rc = sqlite3_step(st); // the statement up to its first row: left out, as the engine's
    QElapsedTimer t;
    t.start();
    const qint64 cpu = cpuNs();
    qint64 rows = 0;
    double numbers = 0;
    qint64 chars = 0;
    const int columns = sqlite3_column_count(st);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st), ++rows)
        for (int c = 0; c < columns; ++c) {
            // The type is asked before the value is fetched, since a conversion by a column call
            // can make a later type query meaningless.
            const int type = sqlite3_column_type(st, c);
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
                numbers += sqlite3_column_double(st, c);
            else if (type != SQLITE_NULL)
                chars += sqlite3_column_bytes(st, c) + *sqlite3_column_text(st, c);
        }
    *ms = double(t.nsecsElapsed()) / 1e6;
    *cpuMs = double(cpuNs() - cpu) / 1e6;
    // The loop stops at whatever is not a row, so this tells the normal end from an error.
    if (rc != SQLITE_DONE)
        die("step", sqlite3_errmsg(db));
    sqlite3_finalize(st);
    g_sink = numbers + double(chars);
    return rows;
}

/// A stream deflated by zlib in one call.
void deflated(platform::PdfWriter& w, int object, QByteArray dict, const QByteArray& data) {
    // compressBound gives the worst case, so the output always fits, even for an empty page.
    // `size` goes in as the capacity and comes back as the length written.
    QByteArray z(qsizetype(compressBound(uLong(data.size()))), Qt::Uninitialized);
    uLongf size = uLongf(z.size());
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  kLevel) != Z_OK)
        die("deflate", "zlib failed");
    z.truncate(qsizetype(size));
    w.streamObject(object, dict + "/Filter/FlateDecode", z, false);
}

} // namespace

Times run(const Plan& plan, const QList<platform::ReportPage>& pages, const QString& pdf) {
    using platform::PageItem;
    using platform::PdfWriter;
    Times r;
    // cpuMs is assigned here and added to after the write, so this call has to come first.
    r.rows = readRows(plan, &r.readMs, &r.cpuMs);
    QElapsedTimer t;
    t.start();
    const qint64 cpu = cpuNs();
    QFile file(pdf);
    if (!file.open(QIODevice::WriteOnly))
        die("create", qPrintable(file.errorString()));
    PdfWriter w(file);
    // Reserved now because each page names its parent and its resources by number before either
    // object is written.
    const int pagesObject = w.reserve();
    const int resources = w.reserve();
    // One face for every text: the regular style of the first text's family.
    platform::ReportFont regular;
    for (const auto& page : pages)
        for (const PageItem& it : page.items)
            if (it.kind == PageItem::Kind::Text && regular.family.isEmpty())
                regular = it.font;
    // Bold and italic texts are also drawn with this one regular face.
    regular.bold = regular.italic = false;
    const QFont qfont = platform::TextMetrics::deviceFont(regular, 100, 72);
    const QRawFont raw = QRawFont::fromFont(qfont);
    platform::PdfFont face(qfont, w.reserve());
    // -1 marks a unit not looked up yet, which keeps glyph 0, a valid lookup result, cacheable.
    std::vector<qint32> glyphs(0x10000, -1); // by UTF-16 unit
    QString used;
    std::vector<std::pair<quint32, double>> ascents; // (size and style, ascent in mm)
    // Object number of the image; 0 means none yet, as PDF reserves object 0.
    int image = 0;
    QList<int> pageObjects;
    QByteArray c;
    for (const auto& page : pages) {
        // PDF's y axis runs up from the bottom while the items measure down from the top, so each
        // y is subtracted from this. On a 297 mm page (841.89 pt), 10 mm from the top is 813.54.
        const double height = page.sizeMm.height() * kPt;
        auto num = [&](double v) {
            PdfWriter::appendReal(c, v);
            c += ' ';
        };
        c.clear();
        bool inText = false;
        double lineX = 0;
        double lineY = 0;
        // Each content stream starts with a fresh graphics state. No font size equals -1, so the
        // first text sets one; black is PDF's initial colour and needs no operator.
        double size = -1;
        QRgb color = qRgb(0, 0, 0);
        for (const PageItem& it : page.items) {
            // Paths and images may not stand inside a text object, so it is closed first. Size and
            // colour outlive ET, which is why they are not reset.
            if (it.kind != PageItem::Kind::Text && inText) {
                c += "ET\n";
                inText = false;
            }
            if (it.kind == PageItem::Kind::Text && !it.text.isEmpty()) {
                // Packs size and style into one key: 10 pt bold gives 1000 << 2 | 1 << 1 = 4002.
                // The ascent is measured once for each key.
                const quint32 key =
                    quint32(it.font.pointSize * 100) << 2 | it.font.bold << 1 | it.font.italic;
                double ascent = -1;
                for (const auto& [k, a] : ascents)
                    if (k == key)
                        ascent = a;
                if (ascent < 0)
                    ascents.emplace_back(key,
                                         ascent = platform::TextMetrics::of(it.font).ascentMm());
                // BT puts the text position back at the origin, so the tracked position must
                // follow.
                if (!inText) {
                    c += "BT\n";
                    lineX = lineY = 0;
                }
                inText = true;
                if (it.font.pointSize != size) {
                    c += "/F0 ";
                    num(size = it.font.pointSize);
                    c += "Tf\n";
                }
                if (it.font.color.rgb() != color) {
                    color = it.font.color.rgb();
                    num(qRed(color) / 255.0);
                    num(qGreen(color) / 255.0);
                    num(qBlue(color) / 255.0);
                    c += "rg\n";
                }
                // Moved from the last text, to a hundredth of a point: short numbers.
                const double x = std::round(it.textLeftMm() * kPt * 100) / 100;
                const double y = std::round((height - (it.rect.top() + ascent) * kPt) * 100) / 100;
                // Td moves from the start of the previous text, whatever its width. Subtracting
                // positions that are already rounded keeps errors from adding up: from 100.12 to
                // 150.25 writes 50.13.
                num(x - lineX);
                num(y - lineY);
                lineX = x;
                lineY = y;
                c += "Td<";
                for (const QChar ch : it.text) {
                    qint32& g = glyphs[ch.unicode()];
                    // Looked up once in the whole document; `used` thereby collects each unit once
                    // for the subset.
                    if (g < 0) {
                        quint32 index = 0;
                        int n = 1;
                        raw.glyphIndexesForChars(&ch, 1, &index, &n);
                        g = qint32(index);
                        used += ch;
                    }
                    static const char kHex[] = "0123456789ABCDEF";
                    // Two bytes per glyph, high digit first: glyph 43 becomes 002B.
                    const char h[4] = {kHex[g >> 12 & 15], kHex[g >> 8 & 15], kHex[g >> 4 & 15],
                                       kHex[g & 15]};
                    c.append(h, 4);
                }
                c += ">Tj\n";
            } else if (it.kind == PageItem::Kind::Line) {
                num(it.lineWeightPt);
                c += "w ";
                num(it.rect.left() * kPt);
                num(height - it.rect.top() * kPt);
                c += "m ";
                num(it.rect.right() * kPt);
                num(height - it.rect.bottom() * kPt);
                c += "l S\n";
            } else if (it.kind == PageItem::Kind::Box) {
                num(it.rect.left() * kPt);
                // `re` starts at the lower left corner, hence the bottom edge.
                num(height - it.rect.bottom() * kPt);
                num(it.rect.width() * kPt);
                num(it.rect.height() * kPt);
                c += it.fill.isValid() ? "re f\n" : "re S\n";
            } else if (it.kind == PageItem::Kind::Image && !it.image.isNull()) {
                // The pixels are written once, and later image items draw the same object. Writing
                // it mid-page is possible because the page's operators are still gathering in `c`.
                if (!image) {
                    const QImage rgb = it.image.convertToFormat(QImage::Format_RGB888);
                    QByteArray pixels;
                    // Scan lines are padded to four bytes, so only width * 3 are copied: 303 of
                    // 304 at 101 pixels.
                    for (int y = 0; y < rgb.height(); ++y)
                        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                                      qsizetype(rgb.width()) * 3);
                    deflated(w, image = w.reserve(),
                             "/Type/XObject/Subtype/Image/BitsPerComponent 8/ColorSpace/DeviceRGB"
                             "/Width " +
                                 QByteArray::number(rgb.width()) + "/Height " +
                                 QByteArray::number(rgb.height()),
                             pixels);
                }
                // An image fills the unit square; the matrix scales it to the rectangle, and q/Q
                // confine that matrix to this image.
                c += "q ";
                num(it.rect.width() * kPt);
                c += "0 0 ";
                num(it.rect.height() * kPt);
                num(it.rect.left() * kPt);
                num(height - it.rect.bottom() * kPt);
                c += "cm/Im0 Do Q\n";
            }
        }
        if (inText)
            c += "ET\n";
        const int content = w.reserve();
        deflated(w, content, QByteArray(), c);
        pageObjects << w.reserve();
        w.beginObject(pageObjects.back());
        w.out() += "<</Type/Page/Parent " + QByteArray::number(pagesObject) + " 0 R/MediaBox[0 0 ";
        PdfWriter::appendReal(w.out(), page.sizeMm.width() * kPt);
        w.out() += ' ';
        PdfWriter::appendReal(w.out(), height);
        w.out() += "]/Resources " + QByteArray::number(resources) + " 0 R/Contents " +
                   QByteArray::number(content) + " 0 R>>";
        w.endObject();
    }
    // appendShow is called for its effect on the face; the operators it produces are dropped. It
    // has to precede write.
    QByteArray sink;
    face.appendShow(sink, used); // the subset: the glyphs the pages used
    face.write(w);
    w.beginObject(resources);
    w.out() += "<</Font<</F0 " + QByteArray::number(face.objectNumber()) + " 0 R>>";
    if (image)
        w.out() += "/XObject<</Im0 " + QByteArray::number(image) + " 0 R>>";
    w.out() += ">>";
    w.endObject();
    w.beginObject(pagesObject);
    w.out() += "<</Type/Pages/Count " + QByteArray::number(pageObjects.size()) + "/Kids[";
    for (int p : std::as_const(pageObjects))
        w.out() += QByteArray::number(p) + " 0 R ";
    w.out() += "]>>";
    w.endObject();
    const int catalog = w.reserve();
    w.beginObject(catalog);
    w.out() += "<</Type/Catalog/Pages " + QByteArray::number(pagesObject) + " 0 R>>";
    w.endObject();
    const int info = w.reserve();
    w.beginObject(info);
    w.out() += "<</Producer(floor)>>";
    w.endObject();
    w.finish(catalog, info);
    // Flushed before the clock is read, so that handing over buffered bytes counts as writing.
    if (w.failed() || !file.flush())
        die("write", qPrintable(w.errorString()));
    file.close();
    r.writeMs = double(t.nsecsElapsed()) / 1e6;
    r.cpuMs += double(cpuNs() - cpu) / 1e6;
    r.bytes = QFileInfo(pdf).size();
    return r;
}

} // namespace floorside
