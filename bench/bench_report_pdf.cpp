// The analytic report to PDF the way `velta-host report` makes it, against three other ways of
// writing the same pages in one process run: a bare QPdfWriter loop, cairo's PDF surface and
// ReportLab (/usr/bin/python3 with python3-reportlab), each drawing the engine's page list
// (texts, lines, the grey box, the logo), and against the floor (bench_report_pdf_floor.h: a
// bare read of the same rows and a minimal writer of the same pages; SQLite only). The order of
// the sides turns with every run.
//   bench_report_pdf --database LOCATION [--runs N] [--company N] [--no-reportlab]
//                    [--layout A|S] (analytic, the default, or synthetic)
//                    [--keep FILE] (a copy of the engine's first file, to compare builds)
//                    [--sides DIGITS] (only some sides: 0 engine, 1 bare QPdfWriter, 2 cairo,
//                    3 the engine's former QPdfWriter path, 4 ReportLab, 5 the floor)
// --company names the session's company (default 1), whose logo heads the pages; the report
// covers every company.
// Prints per run each side's time, pages per second and file size, then the medians, a checksum
// of the strings each side drew, and the peak memory of the process. The engine's time covers
// reading the rows, laying out and writing the PDF; copying its pages for the other sides is
// left out of it. The clock is pinned so that every run draws the same strings.
#include "data/DataModule_Library.h"
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/db/Query.h"
#include "platform/report/PageItem.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PdfOutput.h"
#include "platform/report/Report.h"
#include "platform/report/ReportGenerator.h"
#include "platform/report/TextMetrics.h"
#include "reports/RDevolucaoLayout.h"
#include "reports/RDevolucaoLote.h"
#include "reports/RDevolucaoPedido.h"
#include "reports/RDevolucaoRelatorio.h"
#include "reports/RDevolucaoSql.h"

#include "bench_report_pdf_floor.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

using Pages = QList<platform::ReportPage>;
// Points per millimetre: an A4 width of 210 mm becomes 595.28 pt. The cairo side and the ReportLab
// list both measure in points.
constexpr double kPt = 72.0 / 25.4;

// What one side reports for one run. main compares sum with the warm run's and shows the other
// fields.
struct Result {
    double ms = 0;
    double writeMs = 0; ///< the engine's: of ms, the time in the PDF output
    // The default of -1 means not measured: main prints and collects processor time only when it
    // is 0 or more.
    double cpuMs = -1;  ///< the engine's and the floor's: processor time, every thread
    // Size of the finished file, or -1 when the cairo or ReportLab side failed.
    qint64 bytes = 0;
    // Hex SHA-1 over the non-empty texts as UTF-8, in page and item order. Two sides agree only if
    // they drew the same strings in the same order.
    QByteArray sum;
};

/// Where a text's baseline starts, in millimetres, by the rules of the page painter.
QPointF baseline(const platform::PageItem& it) {
    return {it.textLeftMm(), it.rect.top() + platform::TextMetrics::of(it.font).ascentMm()};
}

// The engine's side: the batch export's own steps. Its pages are kept for the other sides
// with the clock stopped.
/// The engine's former PDF path, for the before-and-after: the page painter onto a QPdfWriter
/// at 1200 dpi, as the PDF output drew until it wrote the file itself.
class FormerPdf {
public:
    // The painter is not begun here, because the page size is known only when the first page
    // arrives in addPage.
    explicit FormerPdf(const QString& path) : m_writer(path) {
        m_writer.setResolution(1200);
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    // Sets the size first, then opens the page: begin() opens page one and newPage() each later
    // one. QPdfWriter applies a new size to the page that is opened next, so setting it afterwards
    // would give this page the previous size.
    void addPage(const platform::ReportPage& page) {
        m_writer.setPageSize(QPageSize(page.sizeMm, QPageSize::Millimeter));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (m_first)
            m_painter.begin(&m_writer);
        else
            m_writer.newPage();
        m_first = false;
        // The scale is in dots per millimetre, about 47.24, and has to match the 1200 dpi set in
        // the constructor.
        m_pagePainter.paint(m_painter, page, QPointF(0, 0), 1200 / 25.4);
    }
    // Ending the painter completes the PDF, so this must run before engine() reads the file size.
    void commit() { m_painter.end(); }

private:
    // Declared before the painter, so it is destroyed after it: a QPainter must not outlive the
    // device it paints on.
    QPdfWriter m_writer;
    QPainter m_painter;
    platform::PagePainter m_pagePainter;
    bool m_first = true;
};

// Runs the whole report once into pdf. Output needs a constructor taking the path, addPage(page)
// and commit(), which lets PdfOutput and FormerPdf share the same measuring. keep may be null, and
// then no page is copied; queryMs must point to a double.
template <class Output>
Result engine(const RDevolucaoLote& lote, const QString& pdf, Pages* keep, double* queryMs) {
    Result r;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The statement and the layout are prepared before the timer starts, so their cost is in
    // neither queryMs nor ms.
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setSql(RDevolucaoPedidos::comando(lote.pedido()));
    q.setForwardOnly(true);
    RDevolucaoLayout layout(lote.pedido().analitico, &q);
    layout.setCabecalho(RDevolucaoRelatorio::cabecalho(lote.pedido()));
    QElapsedTimer t;
    t.start();
    // Reading the session's data, binding the values and opening the query make up queryMs. The
    // values are bound after setSql and before open.
    layout.leDadosDaSessao();
    RDevolucaoPedidos::vincula(q, lote.pedido());
    q.open();
    *queryMs = double(t.nsecsElapsed()) / 1e6;
    qint64 ns = 0;
    qint64 cpu = 0;
    // A fresh start for ms, which therefore leaves out the time already stored in queryMs.
    // Creating the output and the generator does count.
    t.restart();
    qint64 cpu0 = floorside::cpuNs();
    Output out(pdf);
    platform::ReportGenerator g(*layout.report());
    platform::ReportPage page;
    QElapsedTimer w;
    qint64 writeNs = 0;
    // Each turn adds one lap, the layout of a page plus its output, then hashes and copies the
    // page off the clock. With laps of 2 ms and 3 ms and a closing lap of 1 ms, ms is 6 however
    // long the hashing took.
    while (g.nextPage(page)) {
        // A second timer runs inside the lap, so writeMs is a part of ms and not an addition to
        // it.
        w.start();
        out.addPage(page);
        writeNs += w.nsecsElapsed();
        // Both totals are taken here, before the hashing and copying below. Work added after this
        // point and before the restart is not measured.
        ns += t.nsecsElapsed();
        cpu += floorside::cpuNs() - cpu0;
        for (const platform::PageItem& it : page.items)
            if (it.kind == platform::PageItem::Kind::Text && !it.text.isEmpty())
                hash.addData(it.text.toUtf8());
        if (keep)
            *keep << page;
        // Starts the next lap. Without it the hashing and copying just done would be charged to
        // the next page.
        t.restart();
        cpu0 = floorside::cpuNs();
    }
    w.start();
    out.commit();
    writeNs += w.nsecsElapsed();
    // This last lap holds the nextPage call that returned false as well as the commit.
    ns += t.nsecsElapsed();
    cpu += floorside::cpuNs() - cpu0;
    r.ms = double(ns) / 1e6;
    r.cpuMs = double(cpu) / 1e6;
    r.writeMs = double(writeNs) / 1e6;
    r.bytes = QFileInfo(pdf).size();
    r.sum = hash.result().toHex();
    return r;
}

// A bare QPdfWriter loop: the same strings, fonts, lines, boxes and images at the same places.
Result bare(const Pages& pages, const QString& pdf) {
    // Timed from creating the writer to ending the painter, with all layout already done, since
    // the pages come from the warm run.
    Result r;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QElapsedTimer t;
    t.start();
    QPdfWriter w(pdf);
    // Needs at least one page. The first page's size is set once and stays in force for the whole
    // file.
    w.setPageSize(QPageSize(pages.first().sizeMm, QPageSize::Millimeter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(1200);
    const double k = 1200 / 25.4;
    QPainter p(&w);
    bool first = true;
    for (const platform::ReportPage& page : pages) {
        if (!first)
            w.newPage();
        first = false;
        for (const platform::PageItem& it : page.items) {
            switch (it.kind) {
            case platform::PageItem::Kind::Text: {
                if (it.text.isEmpty())
                    break;
                // The size is given in dots: at 1200 dpi a 10 pt font is 10 * 1200 / 72, about
                // 166.7.
                p.setFont(platform::TextMetrics::deviceFont(it.font,
                                                            it.font.pointSize * 1200 / 72.0, 1200));
                p.setPen(it.font.color);
                // drawText with a point takes it as the left end of the baseline, not as the top
                // of the text, hence the ascent added in baseline().
                p.drawText(baseline(it) * k, it.text);
                hash.addData(it.text.toUtf8());
                break;
            }
            case platform::PageItem::Kind::Line: {
                QPen pen(Qt::black);
                // Points to dots, with one dot as the least: 0.5 pt gives 8.33 and a weight of 0
                // gives 1.
                pen.setWidthF(std::max(1.0, it.lineWeightPt * 1200 / 72.0));
                // QPen's default square cap would lengthen the line by half its width at both
                // ends.
                pen.setCapStyle(Qt::FlatCap);
                p.setPen(pen);
                p.drawLine(it.rect.topLeft() * k, it.rect.bottomRight() * k);
                break;
            }
            case platform::PageItem::Kind::Box: {
                const QRectF rect(it.rect.topLeft() * k, it.rect.size() * k);
                // Filled before the outline is drawn, so the outline stays on top. An invalid
                // colour means no fill, and a weight of 0 means no outline.
                if (it.fill.isValid())
                    p.fillRect(rect, it.fill);
                if (it.lineWeightPt > 0) {
                    p.setPen(QPen(Qt::black, it.lineWeightPt * 1200 / 72.0));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(rect);
                }
                break;
            }
            case platform::PageItem::Kind::Image:
                p.drawImage(QRectF(it.rect.topLeft() * k, it.rect.size() * k), it.image);
                break;
            }
        }
    }
    // Ended while the clock runs, so finishing the file is part of the time and the size below is
    // that of a complete PDF.
    p.end();
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.bytes = QFileInfo(pdf).size();
    r.sum = hash.result().toHex();
    return r;
}

// cairo's PDF surface drawing the same list: the route of a PDF device on a library made for
// it, measured before choosing. Texts go through cairo's own glyph lookup of the same face.
Result cairoSide(const Pages& pages, const QString& pdf) {
    Result r;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // One face per family and style, with the style as two letters after the family: bold upright
    // ends in "b-", bold italic in "bi". The family only separates entries, as each face is made
    // from Liberation Sans.
    std::map<QString, cairo_font_face_t*> faces;
    // Keyed by QImage::cacheKey(), so a logo whose image data is shared between pages is converted
    // only once.
    std::map<qint64, cairo_surface_t*> images;
    QElapsedTimer t;
    t.start();
    const QSizeF first = pages.first().sizeMm * kPt;
    // The sizes are in points, the unit of cairo's PDF surface. The list must not be empty,
    // because the first page gives the starting size.
    cairo_surface_t* surface =
        cairo_pdf_surface_create(QFile::encodeName(pdf).constData(), first.width(), first.height());
    cairo_t* cr = cairo_create(surface);
    for (const platform::ReportPage& page : pages) {
        // cairo wants the size of a page set before anything is drawn on it, so this comes first
        // in each turn.
        cairo_pdf_surface_set_size(surface, page.sizeMm.width() * kPt, page.sizeMm.height() * kPt);
        for (const platform::PageItem& it : page.items) {
            switch (it.kind) {
            case platform::PageItem::Kind::Text: {
                if (it.text.isEmpty())
                    break;
                const QString key = it.font.family + QLatin1Char(it.font.bold ? 'b' : '-') +
                                    QLatin1Char(it.font.italic ? 'i' : '-');
                // A reference into the map: an unknown key inserts a null pointer, which is then
                // filled in place and found again by later texts.
                cairo_font_face_t*& face = faces[key];
                if (!face)
                    face = cairo_toy_font_face_create(
                        "Liberation Sans",
                        it.font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                        it.font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
                cairo_set_font_face(cr, face);
                cairo_set_font_size(cr, it.font.pointSize);
                cairo_set_source_rgb(cr, it.font.color.redF(), it.font.color.greenF(),
                                     it.font.color.blueF());
                const QPointF at = baseline(it) * kPt;
                cairo_move_to(cr, at.x(), at.y());
                // Held in a variable because cairo_show_text reads a zero-terminated UTF-8 string,
                // and the same bytes then go into the hash.
                const QByteArray utf8 = it.text.toUtf8();
                cairo_show_text(cr, utf8.constData());
                hash.addData(utf8);
                break;
            }
            case platform::PageItem::Kind::Line:
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_set_line_width(cr, it.lineWeightPt);
                cairo_move_to(cr, it.rect.left() * kPt, it.rect.top() * kPt);
                cairo_line_to(cr, it.rect.right() * kPt, it.rect.bottom() * kPt);
                cairo_stroke(cr);
                break;
            case platform::PageItem::Kind::Box:
                cairo_rectangle(cr, it.rect.left() * kPt, it.rect.top() * kPt,
                                it.rect.width() * kPt, it.rect.height() * kPt);
                // The preserving fill keeps the rectangle as the current path, so the stroke below
                // can outline it without building it again.
                if (it.fill.isValid()) {
                    cairo_set_source_rgb(cr, it.fill.redF(), it.fill.greenF(), it.fill.blueF());
                    cairo_fill_preserve(cr);
                }
                if (it.lineWeightPt > 0) {
                    cairo_set_source_rgb(cr, 0, 0, 0);
                    cairo_set_line_width(cr, it.lineWeightPt);
                    cairo_stroke(cr);
                }
                // Drops a rectangle that was filled but not stroked, or neither. Otherwise it
                // would still be in the path when the next line or box is drawn.
                cairo_new_path(cr);
                break;
            case platform::PageItem::Kind::Image: {
                if (it.image.isNull())
                    break;
                cairo_surface_t*& img = images[it.image.cacheKey()];
                if (!img) {
                    // Premultiplied ARGB32 has the same pixel layout as cairo's
                    // CAIRO_FORMAT_ARGB32, so the rows can be copied as they are, four bytes a
                    // pixel.
                    const QImage argb =
                        it.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb.width(),
                                                     argb.height());
                    // cairo requires a flush before its pixels are written directly and mark_dirty
                    // afterwards, so that it does not work from stale contents.
                    cairo_surface_flush(img);
                    // Copied row by row because the two libraries may pad their rows differently;
                    // each side steps by its own row length.
                    for (int y = 0; y < argb.height(); ++y)
                        std::memcpy(cairo_image_surface_get_data(img) +
                                        y * cairo_image_surface_get_stride(img),
                                    argb.constScanLine(y), size_t(argb.width()) * 4);
                    cairo_surface_mark_dirty(img);
                }
                // Save and restore confine the shift and scale to this image. Without them every
                // later item on the page would be moved and resized.
                cairo_save(cr);
                cairo_translate(cr, it.rect.left() * kPt, it.rect.top() * kPt);
                // User space becomes image pixels: a 400 pixel wide image in a 40 mm box is scaled
                // by 113.39 / 400, about 0.283.
                cairo_scale(cr, it.rect.width() * kPt / it.image.width(),
                            it.rect.height() * kPt / it.image.height());
                cairo_set_source_surface(cr, img, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
                break;
            }
            }
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read after it to include a
    // failed write, and before the surface is released.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // The clock stops before the cached faces and images are released; both maps own one reference
    // to each entry.
    r.ms = double(t.nsecsElapsed()) / 1e6;
    for (auto& [key, face] : faces)
        cairo_font_face_destroy(face);
    for (auto& [key, img] : images)
        cairo_surface_destroy(img);
    r.bytes = ok ? QFileInfo(pdf).size() : -1;
    r.sum = hash.result().toHex();
    return r;
}

// Makes a text fit one field of the page list, where a tab separates fields and a newline ends a
// record. The backslash is replaced first, or the backslashes added for tabs and newlines would be
// doubled.
QByteArray escaped(const QString& s) {
    QByteArray b = s.toUtf8();
    b.replace("\\", "\\\\");
    b.replace("\t", "\\t");
    b.replace("\n", "\\n");
    return b;
}

/// The page list for ReportLab: positions in points from the bottom left, baselines resolved.
void exportPages(const Pages& pages, const QString& path, const QString& imageDir) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // Numbers fonts and images from 0 as they are first met. Their F and M records go straight to
    // the file while the page records gather in out, so every definition stands ahead of the first
    // page that refers to it.
    std::map<QString, int> fonts;
    std::map<qint64, int> images;
    QByteArray out;
    // Three decimals, a thousandth of a point. QByteArray::number writes a decimal point whatever
    // the locale.
    auto num = [&](double v) { out += QByteArray::number(v, 'f', 3); };
    for (const platform::ReportPage& page : pages) {
        const double h = page.sizeMm.height() * kPt;
        out += "P\t";
        num(page.sizeMm.width() * kPt);
        out += '\t';
        num(h);
        out += '\n';
        for (const platform::PageItem& it : page.items) {
            switch (it.kind) {
            case platform::PageItem::Kind::Text: {
                if (it.text.isEmpty())
                    break;
                const QString key = it.font.family + QLatin1Char(it.font.bold ? 'b' : '-') +
                                    QLatin1Char(it.font.italic ? 'i' : '-');
                auto fi = fonts.find(key);
                if (fi == fonts.end()) {
                    fi = fonts.emplace(key, int(fonts.size())).first;
                    f.write("F\t" + QByteArray::number(fi->second) + "\tLiberation Sans\t" +
                            (it.font.bold ? "1" : "0") + '\t' + (it.font.italic ? "1" : "0") +
                            '\n');
                }
                const QPointF at = baseline(it);
                out += "T\t";
                num(at.x() * kPt);
                out += '\t';
                // Page items count down from the top and the list counts up from the bottom. On a
                // page 841.89 pt high, a baseline 25.4 mm down is at 841.89 - 72 = 769.89.
                num(h - at.y() * kPt);
                out += '\t' + QByteArray::number(fi->second) + '\t';
                num(it.font.pointSize);
                out += '\t';
                num(it.font.color.redF());
                out += '\t';
                num(it.font.color.greenF());
                out += '\t';
                num(it.font.color.blueF());
                out += '\t' + escaped(it.text) + '\n';
                break;
            }
            case platform::PageItem::Kind::Line:
                out += "L\t";
                num(it.rect.left() * kPt);
                out += '\t';
                num(h - it.rect.top() * kPt);
                out += '\t';
                num(it.rect.right() * kPt);
                out += '\t';
                num(h - it.rect.bottom() * kPt);
                out += '\t';
                num(it.lineWeightPt);
                out += '\n';
                break;
            case platform::PageItem::Kind::Box:
                out += "B\t";
                num(it.rect.left() * kPt);
                out += '\t';
                // The corner given is the lower left one, so the flip uses the bottom edge; width
                // and height stay positive.
                num(h - it.rect.bottom() * kPt);
                out += '\t';
                num(it.rect.width() * kPt);
                out += '\t';
                num(it.rect.height() * kPt);
                out += '\t';
                // The fill takes one tab field in both cases, three numbers with spaces between
                // them or a single dash, so the line weight keeps its position.
                if (it.fill.isValid()) {
                    num(it.fill.redF());
                    out += ' ';
                    num(it.fill.greenF());
                    out += ' ';
                    num(it.fill.blueF());
                } else {
                    out += '-';
                }
                out += '\t';
                num(it.lineWeightPt);
                out += '\n';
                break;
            case platform::PageItem::Kind::Image: {
                if (it.image.isNull())
                    break;
                auto ii = images.find(it.image.cacheKey());
                if (ii == images.end()) {
                    ii = images.emplace(it.image.cacheKey(), int(images.size())).first;
                    const QString png = imageDir + u"/logo%1.png"_s.arg(ii->second);
                    it.image.save(png);
                    f.write("M\t" + QByteArray::number(ii->second) + '\t' + QFile::encodeName(png) +
                            '\n');
                }
                out += "I\t";
                num(it.rect.left() * kPt);
                out += '\t';
                num(h - it.rect.bottom() * kPt);
                out += '\t';
                num(it.rect.width() * kPt);
                out += '\t';
                num(it.rect.height() * kPt);
                out += '\t' + QByteArray::number(ii->second) + '\n';
                break;
            }
            }
        }
    }
    f.write(out);
}

// The script prints time in milliseconds, file size and checksum, separated by spaces. The time is
// the one it reports, not the life of the process as seen from here.
Result reportlab(const QString& script, const QString& list, const QString& pdf) {
    Result r;
    QProcess p;
    p.start(u"/usr/bin/python3"_s, {script, list, pdf});
    // Waits without a time limit. A process that could not start also ends here, and the empty sum
    // then counts as a difference in main.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "ReportLab failed: %s\n", p.readAllStandardError().constData());
        r.bytes = -1;
        return r;
    }
    // value() yields an empty entry for a missing field, so a short answer gives zeros and a
    // checksum that does not match, not an access out of range.
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    r.ms = f.value(0).toDouble();
    r.bytes = f.value(1).toLongLong();
    r.sum = f.value(2);
    return r;
}

// The high-water mark of this process since it started, in kilobytes on Linux. RUSAGE_SELF leaves
// out child processes, so ReportLab's memory is not in it.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

/// What the floor must do for the same file: the engine's statement as it ran on SQLite, its
/// values bound the same way, and the number of rows it returned.
floorside::Plan floorPlan(const RDevolucaoLote& lote, const QSqlDatabase& db) {
    floorside::Plan plan;
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setSql(RDevolucaoPedidos::comando(lote.pedido()));
    q.setForwardOnly(true);
    RDevolucaoPedidos::vincula(q, lote.pedido());
    q.open();
    // The opened query is taken to stand on its first row already, so a non-empty result starts at
    // 1: for three rows, two successful next() calls bring it to 3.
    plan.rows = q.isEmpty() ? 0 : 1;
    while (q.next())
        ++plan.rows;
    const platform::TranslatedStatement& st = q.translated().constFirst();
    plan.sql = st.sql.toUtf8();
    // For the QSQLITE driver the handle is a QVariant holding a sqlite3*, so its data is a pointer
    // to that pointer. main calls this function only for that driver. The connection still belongs
    // to db, which has to stay open while the plan is used.
    plan.connection = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    const QList<RDevolucaoParametro> params = RDevolucaoPedidos::parametros(lote.pedido());
    // Adds one value per entry of paramOrder, in that order. A value the translation recorded as a
    // literal comes first; otherwise the report's parameter of that name is used, ignoring case.
    for (const QString& name : st.paramOrder) {
        if (st.literalValues.contains(name)) {
            plan.values << st.literalValues.value(name);
            continue;
        }
        const auto p = std::find_if(params.begin(), params.end(), [&](const auto& p) {
            return p.nome.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (p == params.end())
            qFatal("no value for %s", qPrintable(name));
        using platform::SqlTranslator;
        // Dates are bound as ISO text, so 1 June 2026 becomes 2026-06-01. Other types go through
        // the translator's own conversion.
        plan.values << (p->tipo == platform::ParamType::Date
                            ? QVariant(p->valor.toDate().toString(Qt::ISODate))
                            : SqlTranslator::bindingValue(
                                  SqlTranslator::bindingType(p->tipo, p->valor), p->valor));
    }
    return plan;
}

// Hashes a page list by the same rule as engine(), so the kept pages give the warm run's checksum.
QByteArray textSum(const Pages& pages) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const platform::ReportPage& page : pages)
        for (const platform::PageItem& it : page.items)
            if (it.kind == platform::PageItem::Kind::Text && !it.text.isEmpty())
                hash.addData(it.text.toUtf8());
    return hash.result().toHex();
}

// Sorts its own copy, leaving the caller's run order intact. An even count gives the upper of the
// two middle values: 10, 12, 20, 30 yields 20. An empty list yields 0.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is created, which is when Qt picks its platform plugin. A
    // value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString database;
    int runs = 3;
    int company = 1;
    bool withReportLab = true;
    QByteArray only; // --sides 03: only these sides (0 engine, 1 bare, 2 cairo, 3 former, 4 RL,
                     // 5 floor)
    QString layoutName = u"A"_s;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const QByteArray o = argv[i];
        // The only option without a value, so it is tested before the check that another argument
        // follows. Any other word in last place ends the parsing, and unknown words are skipped.
        if (o == "--no-reportlab")
            withReportLab = false;
        else if (i + 1 >= argc)
            break;
        else if (o == "--database")
            database = QString::fromLocal8Bit(argv[++i]);
        else if (o == "--runs")
            runs = std::max(1, atoi(argv[++i]));
        else if (o == "--company")
            company = atoi(argv[++i]);
        else if (o == "--sides")
            only = argv[++i];
        else if (o == "--keep")
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (o == "--layout")
            layoutName = QString::fromLatin1(argv[++i]);
    }
    if (database.isEmpty()) {
        std::fprintf(stderr, "usage: bench_report_pdf --database LOCATION [--runs N] "
                             "[--company N] [--no-reportlab]\n");
        return 2;
    }
    const QString scriptPath =
        QStringLiteral(VELTA_BENCH_SOURCE_DIR) + u"/bench_report_pdf_reportlab.py"_s;
    platform::setWorkstationClock([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 41, 7)); });
    const hostdb::Location where = hostdb::Location::parse(database);
    QSqlDatabase db = hostdb::open(where, u"bench"_s);
    hostdb::setSessionUser(db, u"VELTA"_s);
    TDataModule_Library dm;
    dm.Database1->attach(db.driver());
    dm.SetEmpresa(company); // the session's company: its logo heads the pages
    // The pdf entry is only a file name for the batch arguments; engine() writes to the path it is
    // given.
    const RDevolucaoLote lote({u"layout="_s + layoutName, u"quebra=D"_s, u"de=01/06/2026"_s,
                               u"ate=14/12/2026"_s, u"pdf=x.pdf"_s, u"empresa=0"_s});
    // Deleted with its contents when main returns, which is why --keep copies a file out of it.
    QTemporaryDir dir;
    Pages pages;
    double queryMs = 0;
    // The untimed first pass: it fills pages for the other sides and gives the checksum that every
    // later result is compared with.
    const Result warm =
        engine<platform::PdfOutput>(lote, dir.filePath(u"warm.pdf"_s), &pages, &queryMs);
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite, so an existing file is removed first.
        QFile::remove(keep);
        QFile::copy(dir.filePath(u"warm.pdf"_s), keep);
    }
    const QString list = dir.filePath(u"pages.txt"_s);
    exportPages(pages, list, dir.path());
    // Unrecorded passes, so that one-time costs such as loading fonts do not fall on the first
    // measured run.
    if (only.isEmpty() || only.contains('1'))
        bare(pages, dir.filePath(u"warm-bare.pdf"_s));
    if (only.isEmpty() || only.contains('2'))
        cairoSide(pages, dir.filePath(u"warm-cairo.pdf"_s));
    qint64 items = 0;
    bool logo = false;
    for (const auto& p : pages) {
        items += p.items.size();
        for (const auto& it : p.items)
            logo |= it.kind == platform::PageItem::Kind::Image;
    }
    const bool withFloor = db.driverName() == u"QSQLITE"_s;
    const floorside::Plan plan = withFloor ? floorPlan(lote, db) : floorside::Plan{};
    std::printf("%s, layout %s: %lld pages, %lld items, %lld rows, logo %s%s\n",
                qPrintable(where.toString()), lote.pedido().analitico ? "analytic" : "synthetic",
                static_cast<long long>(pages.size()), static_cast<long long>(items),
                static_cast<long long>(plan.rows), logo ? "yes" : "no",
                withFloor ? "" : " (no floor: its bare read is SQLite's)");
    const char* names[] = {
        "engine (layout + PDF)",     "bare QPdfWriter", "cairo PDF surface",
        "engine, former QPdfWriter", "ReportLab",       "floor (read + minimal PDF)"};
    QList<int> active;
    // A side runs if --sides is absent or contains its digit, and if its own condition holds:
    // \"05\" on SQLite leaves the engine and the floor.
    for (int side = 0; side < 6; ++side)
        if ((only.isEmpty() || only.contains(char('0' + side))) && (side != 4 || withReportLab) &&
            (side != 5 || withFloor))
            active << side;
    const int sides = 6;
    if (active.contains(5))
        floorside::run(plan, pages, dir.filePath(u"warm-floor.pdf"_s));
    QList<double> floorRatios;
    QList<double> floorCpuRatios;
    std::map<int, QList<double>> cpus;
    QList<double> floorReads;
    QList<double> floorWrites;
    std::map<int, QList<double>> times;
    std::map<int, qint64> sizes;
    std::map<int, QList<double>> writes;
    QList<double> queries;
    bool same = true;
    for (int r = 0; r < runs; ++r) {
        std::printf("run %d:", r + 1);
        for (qsizetype n = 0; n < active.size(); ++n) {
            // Shifts the starting side by one per run: with sides 0, 1, 2 the second run goes 1,
            // 2, 0, so no side always has the same place.
            const int side = active[(n + r) % active.size()];
            Result res;
            const QString pdf = dir.filePath(u"side%1.pdf"_s.arg(side));
            if (side == 0) {
                double q = 0;
                res = engine<platform::PdfOutput>(lote, pdf, nullptr, &q);
                queries << q;
            } else if (side == 3) {
                double q = 0;
                res = engine<FormerPdf>(lote, pdf, nullptr, &q);
            } else if (side == 1) {
                res = bare(pages, pdf);
            } else if (side == 2) {
                res = cairoSide(pages, pdf);
            } else if (side == 4) {
                res = reportlab(scriptPath, list, pdf);
            } else if (side == 5) {
                // A different row count would mean the floor did other work than the engine, so
                // the program stops instead of printing a ratio.
                const floorside::Times f = floorside::run(plan, pages, pdf);
                if (f.rows != plan.rows)
                    qFatal("the floor read %lld rows, the engine's query %lld",
                           static_cast<long long>(f.rows), static_cast<long long>(plan.rows));
                res.ms = f.readMs + f.writeMs;
                res.cpuMs = f.cpuMs;
                res.bytes = f.bytes;
                res.sum = textSum(pages);
                floorReads << f.readMs;
                floorWrites << f.writeMs;
            }
            // Stays false once a single result differs, whichever side and run it came from.
            same &= res.sum == warm.sum;
            times[side] << res.ms;
            if (side == 0 || side == 3)
                writes[side] << res.writeMs;
            // Overwritten in every run, so the summary shows the size from the last one.
            sizes[side] = res.bytes;
            if (res.cpuMs >= 0)
                cpus[side] << res.cpuMs;
            std::printf(" %s %.0f ms", names[side], res.ms);
            if (res.cpuMs >= 0)
                std::printf(" (CPU %.0f ms)", res.cpuMs);
            std::printf(";");
            QFile::remove(pdf);
        }
        // Divides times of the same run, so a slow spell of the machine tends to weigh on both:
        // 900 ms against 300 ms gives 3.00. It needs both sides to be active.
        if (!times[0].isEmpty() && !times[5].isEmpty() && times[5].size() == times[0].size()) {
            floorRatios << times[0].last() / times[5].last();
            floorCpuRatios << cpus[0].last() / cpus[5].last();
            std::printf(" engine/floor %.2f (CPU %.2f)", floorRatios.last(), floorCpuRatios.last());
        }
        std::printf("\n");
    }
    // Only side 0 records query times, so without it the figure printed here is 0.
    std::printf("medians over %d runs, %lld pages (query %.0f ms, not included):\n", runs,
                static_cast<long long>(pages.size()), median(queries));
    for (int side = 0; side < sides; ++side) {
        if (times[side].isEmpty())
            continue;
        const double ms = median(times[side]);
        // 500 pages in a median of 250 ms are 2000 pages/s. Megabytes here are millions of bytes.
        std::printf("  %-26s %8.0f ms %8.0f pages/s %10.1f MB", names[side], ms,
                    pages.size() / (ms / 1000.0), sizes[side] / 1e6);
        if (!cpus[side].isEmpty())
            std::printf("  CPU %.0f ms", median(cpus[side]));
        if (side == 0 || side == 3) {
            const double w = median(writes[side]);
            std::printf("  (PDF writing alone %.0f ms, %.0f pages/s)", w,
                        pages.size() / (w / 1000.0));
        }
        std::printf("\n");
    }
    // The median is taken over the per-run ratios, which can differ from the ratio of the two
    // medians printed above.
    if (!floorRatios.isEmpty())
        std::printf("engine/floor: median of the runs' ratios %.2f, of their CPU times %.2f "
                    "(floor: read %.0f ms, PDF %.0f ms; engine/floor size %.2f)\n",
                    median(floorRatios), median(floorCpuRatios), median(floorReads),
                    median(floorWrites), double(sizes[0]) / double(sizes[5]));
    std::printf("checksum %s (%s on every side); peak memory %ld MB\n", warm.sum.constData(),
                same ? "same" : "DIFFERENT", peakKb() / 1024);
    // Exit status 1 reports a checksum difference, including a failed ReportLab run; 2 is kept for
    // a missing --database.
    return same ? 0 : 1;
}
