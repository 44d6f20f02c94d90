// The report engine against bare Qt, side by side in one run (alternating, after a warm-up):
//   (a) a grouped report of 100,000 rows to PDF vs a bare QPdfWriter loop that reads the same
//       rows and draws the same strings and lines at the same positions;
//   (b) peak memory of the PDF of 400,000 rows vs 100,000 rows (each in a child process).
// Checksums of the strings drawn prove both sides produced the same output.
//   bench_report [--rows N] [--runs N] [--only a|b]
//
//   (c) the analytic report's first preview page on screen, over the module's own statement
//       and layout on a demo database (velta-host --init-demo --scale N), split into its
//       steps: the statement up to its first row, the layout of page 1, its paint.
//   bench_report --only c --database LOCATION [--runs N] [--compare]
//   --compare adds one opening whose statement is planned for every row (the read the preview
//   used before it asked for its first rows soon), with the ratio of the two.
//
//   (d) the same report laid out to its last page, side by side in one run (alternating):
//       the batch engine's layout (ReportGenerator over the statement, pages dropped) vs the
//       preview reaching its last page as Ctrl+End does (PageViewer::lastPage(), the layout
//       going on in slices from the event loop, every page kept packed). Target: preview <=
//       1.5 x batch.
//   bench_report --only d --database LOCATION [--runs N]
#include "data/DataModule_Library.h"
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/db/SqlTranslator.h"
#include "platform/report/PageViewer.h"
#include "platform/report/PdfOutput.h"
#include "platform/report/Report.h"
#include "platform/report/ReportGenerator.h"
#include "platform/report/TextMetrics.h"
#include "reports/RDevolucaoLayout.h"
#include "reports/RDevolucaoLote.h"
#include "reports/RDevolucaoRelatorio.h"
#include "reports/RDevolucaoSql.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace platform;

namespace {

/// CPU time of the process (seconds): on a machine shared with other builds the wall time
/// depends on how much of a core the run got.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

/// CPU time of the calling thread alone: the window's, without the pages compressed beside it.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// A table of `rows` items in report order: 3 companies, a break text every 500 rows and a
/// destination every 40.
void createData(const QString& file, int rows) {
    const QString cn = QStringLiteral("make");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cn);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE item (empresa TEXT, quebra TEXT, destino TEXT, "
                              "data_movimento TEXT, nf INTEGER, cliente INTEGER, razao TEXT, "
                              "produto INTEGER, descricao TEXT, quantidade REAL, peso REAL, "
                              "valor REAL, motivo TEXT)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO item VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < rows; ++i) {
            const int emp = i * 3 / rows;
            q.addBindValue(QStringLiteral("%1 - EMPRESA %1 LTDA").arg(emp + 1));
            q.addBindValue(
                QStringLiteral("Produto: %1 - PRODUTO %1").arg(i / 500, 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Destino: %1 - DESTINO %1         Almoxarifado: 1 - "
                                          "CENTRAL")
                               .arg(i / 40 % 7));
            q.addBindValue(QDate(2026, 1, 1).addDays(i % 300).toString(Qt::ISODate));
            q.addBindValue(100000 + i);
            q.addBindValue(i % 997);
            q.addBindValue(QStringLiteral("CLIENTE %1 COMERCIO DE ALIMENTOS").arg(i % 997));
            q.addBindValue(i % 311);
            q.addBindValue(QStringLiteral("PRODUTO %1 CONGELADO").arg(i % 311));
            q.addBindValue((i % 50) * 1.25);
            q.addBindValue((i % 70) * 0.731);
            q.addBindValue((i % 90) * 3.17);
            q.addBindValue(QStringLiteral("AVARIA NO TRANSPORTE"));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(cn);
}

QStringList itemSql() {
    return {QStringLiteral("SELECT * FROM item ORDER BY rowid")};
}

void buildReport(Report& r) {
    r.setOrientation(QPageLayout::Landscape);
    const double w = r.printableWidthMm();
    auto* ph = r.pageHeader();
    ph->setHeight(20);
    ph->addLabel(QStringLiteral("t"), QStringLiteral("Relatório de Itens (Analítico)"),
                 QRectF(w - 110, 5, 110, 0), ReportFont::arial(12, true), Qt::AlignRight);
    ph->addLine(QStringLiteral("l"), 0, 14, w, 0.75);
    ph->addLabel(QStringLiteral("c"), QStringLiteral("Empresa:"), QRectF(0, 15, 20, 0),
                 ReportFont::arial(7, false, true));
    auto* g1 = r.addGroup(QStringLiteral("g1"), QStringLiteral("EMPRESA"));
    g1->header()->setHeight(5.3);
    g1->header()->addDataText(QStringLiteral("e"), QStringLiteral("EMPRESA"), QRectF(0, 1, 120, 0),
                              ReportFont::arial(8));
    auto* g2 = r.addGroup(QStringLiteral("g2"), QStringLiteral("QUEBRA"));
    g2->header()->setHeight(5.8);
    g2->header()->addDataText(QStringLiteral("q"), QStringLiteral("QUEBRA"), QRectF(0, 0.5, 150, 0),
                              ReportFont::arial(8, true));
    g2->header()->addLine(QStringLiteral("ql"), 0, 5, w, 0.45);
    auto* g3 = r.addGroup(QStringLiteral("g3"), QStringLiteral("DESTINO"));
    g3->setReprintOnSubsequentPage(true);
    g3->header()->setHeight(9.5);
    g3->header()->addDataText(QStringLiteral("d"), QStringLiteral("DESTINO"),
                              QRectF(0, 0.5, 200, 0), ReportFont::arial(8));
    const char* headings[] = {"Data", "NF",   "Cliente", "",      "Produto",
                              "",     "Qtde", "Peso",    "Total", "Motivo"};
    const struct {
        const char* field;
        double left, width;
        Qt::Alignment align;
        const char* mask;
    } cols[] = {{"DATA_MOVIMENTO", 0.5, 14, Qt::AlignLeft, ""},
                {"NF", 15, 14, Qt::AlignRight, ""},
                {"CLIENTE", 30, 10, Qt::AlignRight, ""},
                {"RAZAO", 41, 45, Qt::AlignLeft, ""},
                {"PRODUTO", 87, 10, Qt::AlignRight, ""},
                {"DESCRICAO", 98, 40, Qt::AlignLeft, ""},
                {"QUANTIDADE", 140, 15, Qt::AlignRight, "#,0.0;-#,0.0"},
                {"PESO", 156, 18, Qt::AlignRight, "#,0.000;(#,0.000)"},
                {"VALOR", 175, 18, Qt::AlignRight, "#,0.00;(#,0.00)"},
                {"MOTIVO", 195, 60, Qt::AlignLeft, ""}};
    int i = 0;
    for (const auto& c : cols) {
        g3->header()->addLabel(QStringLiteral("h%1").arg(i), QString::fromUtf8(headings[i]),
                               QRectF(c.left, 5, c.width, 0), ReportFont::arial(7), c.align);
        r.detail()->addDataText(QStringLiteral("c%1").arg(i), QString::fromLatin1(c.field),
                                QRectF(c.left, 0, c.width, 0), ReportFont::arial(6), c.align,
                                QString::fromLatin1(c.mask));
        ++i;
    }
    r.detail()->setHeight(2.6);
    r.detail()->setStretch(true);
    for (ReportGroup* g : {g1, g2, g3}) {
        g->footer()->setHeight(5.3);
        g->footer()->addLine(QStringLiteral("fl"), 140, 0.3, 53, 0.45);
        g->footer()->addSum(QStringLiteral("s1"), QStringLiteral("QUANTIDADE"),
                            QRectF(140, 1, 15, 0), ReportFont::arial(6, true), Qt::AlignRight,
                            QStringLiteral("#,0.0;-#,0.0"));
        g->footer()->addSum(QStringLiteral("s2"), QStringLiteral("PESO"), QRectF(156, 1, 18, 0),
                            ReportFont::arial(6, true), Qt::AlignRight,
                            QStringLiteral("#,0.000;(#,0.000)"));
        g->footer()->addSum(QStringLiteral("s3"), QStringLiteral("VALOR"), QRectF(175, 1, 18, 0),
                            ReportFont::arial(6, true), Qt::AlignRight,
                            QStringLiteral("#,0.00;(#,0.00)"));
    }
    r.summary()->setHeight(9);
    r.summary()->addLabel(QStringLiteral("tt"), QStringLiteral("TOTAL"), QRectF(0, 2, 0, 0),
                          ReportFont::arial(7, true));
    r.summary()->addSum(QStringLiteral("ts"), QStringLiteral("VALOR"), QRectF(175, 2, 18, 0),
                        ReportFont::arial(6, true), Qt::AlignRight,
                        QStringLiteral("#,0.00;(#,0.00)"));
    auto* pf = r.pageFooter();
    pf->setHeight(4.2);
    pf->addLine(QStringLiteral("pl"), 0, 0, w, 0.75);
    pf->addLabel(QStringLiteral("v"), QStringLiteral("VELTA - Sistemas Corporativos"),
                 QRectF(0.3, 0.5, 0, 0), ReportFont::arial(8));
    pf->addSystemVariable(QStringLiteral("dt"), ReportElement::Variable::PrintDateTime,
                          QRectF(150, 0.5, 0, 0), ReportFont::arial(8));
    pf->addSystemVariable(QStringLiteral("pg"), ReportElement::Variable::PageNumber,
                          QRectF(w, 0.5, 0, 0), ReportFont::arial(8), Qt::AlignRight);
}

quint64 mix(quint64 h, const QString& s, double x, double y) {
    h = h * 1000003u ^ qHash(s);
    h = h * 1000003u ^ quint64(qRound64(x * 100));
    return h * 1000003u ^ quint64(qRound64(y * 100));
}

/// What the bare loop draws: per page, text at baselines and lines, in mm.
struct BareOp {
    bool line;
    int font;
    QPointF a, b;
    double weightPt;
    QString text;
};
struct BarePlan {
    QSizeF pageMm;
    std::vector<std::vector<BareOp>> pages;
    std::vector<ReportFont> fonts;
};

struct Side {
    double seconds;
    quint64 checksum;
    int pages;
    /// Where the time went (seconds): engine: opening, layout, drawing into the PDF, the
    /// file's commit; bare: opening and reading the rows, drawing, finishing the file.
    double steps[4] = {0, 0, 0, 0};
    double cpu = 0; ///< CPU seconds of the whole side
};

Side engineToPdf(Report& r, Query& q, const QString& path, BarePlan* plan) {
    QElapsedTimer t;
    t.start();
    QElapsedTimer step;
    step.start();
    Side side{};
    const double cpu0 = cpuSeconds();
    q.close();
    q.open();
    side.steps[0] = double(step.nsecsElapsed()) / 1e9;
    quint64 h = 0;
    int pages = 0;
    PdfOutput out(path);
    ReportGenerator gen(r);
    ReportPage page;
    for (;;) {
        step.restart();
        const bool more = gen.nextPage(page);
        side.steps[1] += double(step.nsecsElapsed()) / 1e9;
        if (!more)
            break;
        ++pages;
        if (plan)
            plan->pages.emplace_back();
        for (const PageItem& it : page.items) {
            if (it.kind == PageItem::Kind::Text && !it.text.isEmpty()) {
                const double y = it.rect.top() + TextMetrics::of(it.font).ascentMm();
                h = mix(h, it.text, it.textLeftMm(), y);
                if (plan) {
                    auto f = std::find(plan->fonts.begin(), plan->fonts.end(), it.font);
                    if (f == plan->fonts.end())
                        f = plan->fonts.insert(plan->fonts.end(), it.font);
                    plan->pages.back().push_back(BareOp{false,
                                                        int(f - plan->fonts.begin()),
                                                        QPointF(it.textLeftMm(), y),
                                                        {},
                                                        0,
                                                        it.text});
                }
            } else if (it.kind == PageItem::Kind::Line && plan) {
                plan->pages.back().push_back(
                    BareOp{true, 0, it.rect.topLeft(), it.rect.bottomRight(), it.lineWeightPt, {}});
            }
        }
        if (plan)
            plan->pageMm = page.sizeMm;
        step.restart();
        out.addPage(page);
        side.steps[2] += double(step.nsecsElapsed()) / 1e9;
    }
    step.restart();
    out.commit();
    side.steps[3] = double(step.nsecsElapsed()) / 1e9;
    side.cpu = cpuSeconds() - cpu0;
    side.seconds = t.elapsed() / 1000.0;
    side.checksum = h;
    side.pages = pages;
    return side;
}

Side bareToPdf(const BarePlan& plan, Query& q, const QString& path) {
    QElapsedTimer t;
    t.start();
    Side side{};
    const double cpu0 = cpuSeconds();
    // The same rows read forward, every column, as the engine reads them.
    q.close();
    q.open();
    qint64 sink = 0;
    while (!q.eof()) {
        for (int c = 0; c < q.fieldCount(); ++c)
            sink += q.field(c).value().toString().size();
        q.next();
    }
    side.steps[0] = t.elapsed() / 1000.0;
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(plan.pageMm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    const double k = 1200 / 25.4;
    std::vector<QFont> fonts;
    for (const ReportFont& f : plan.fonts)
        fonts.push_back(TextMetrics::deviceFont(f, f.pointSize * 25.4 / 72.0 * k, 1200));
    quint64 h = 0;
    int pages = 0;
    for (const auto& ops : plan.pages) {
        if (pages++ > 0)
            writer.newPage();
        int current = -1;
        for (const BareOp& op : ops) {
            if (op.line) {
                QPen pen(Qt::black);
                pen.setWidthF(op.weightPt * 25.4 / 72.0 * k);
                p.setPen(pen);
                p.drawLine(op.a * k, op.b * k);
                current = -1;
                continue;
            }
            if (op.font != current) {
                p.setFont(fonts[size_t(op.font)]);
                p.setPen(Qt::black);
                current = op.font;
            }
            p.drawText(op.a * k, op.text);
            h = mix(h, op.text, op.a.x(), op.a.y());
        }
    }
    side.steps[1] = t.elapsed() / 1000.0 - side.steps[0];
    p.end();
    side.seconds = t.elapsed() / 1000.0 + double(sink % 2) * 0.0;
    side.steps[2] = side.seconds - side.steps[0] - side.steps[1];
    side.cpu = cpuSeconds() - cpu0;
    side.checksum = h;
    side.pages = pages;
    return side;
}

/// The process's own peak resident set (VmHWM; getrusage's maximum would also count the
/// parent's memory inherited across fork and exec).
long peakRssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Env {
    Env(const QString& file, const QString& name) : db(name), query(name) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file);
        c.setDatabaseName(file);
        c.open();
        conn = c;
        db.attach(conn.driver());
        query.setSql(itemSql());
        query.setForwardOnly(true);
        buildReport(report);
        report.setDataSet(&query);
    }
    QSqlDatabase conn;
    Database db;
    Query query;
    Report report;
};

int childPdf(const QString& dbFile, const QString& out) {
    Env env(dbFile, QStringLiteral("Data_Base"));
    const Side s = engineToPdf(env.report, env.query, out, nullptr);
    std::printf("%ld %d\n", peakRssKb(), s.pages);
    std::fflush(stdout);
    return 0;
}

/// One opening of the report's first page in the preview, step by step (milliseconds).
struct FirstPage {
    double session = 0;   ///< the company's logo and the user's name, read before the statement
    double statement = 0; ///< binding and running the statement up to its first row
    double layout = 0;    ///< laying out page 1
    double paint = 0;     ///< painting it in the viewer
    size_t page = 0;      ///< hash of the page's text
    double total() const { return session + statement + layout + paint; }
};

/// The report window's preview steps (TF_RDevolucaoProdutoDestino's preview and
/// TF_Preview::Execute), timed one by one.
FirstPage firstPreviewPage(const RDevolucaoLote& lote, bool firstRowsSoon = true) {
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setSql(RDevolucaoPedidos::comando(lote.pedido()));
    q.setForwardOnly(true);
    q.setFirstRowsSoon(firstRowsSoon);
    RDevolucaoLayout layout(true, &q);
    layout.setCabecalho(RDevolucaoRelatorio::cabecalho(lote.pedido()));
    layout.report()->setDeviceType(Report::screenDevice());
    PageViewer viewer;
    viewer.resize(1000, 700);
    viewer.show();
    FirstPage f;
    QElapsedTimer t;
    t.start();
    layout.leDadosDaSessao();
    f.session = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    RDevolucaoPedidos::vincula(q, lote.pedido());
    q.open();
    f.statement = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    viewer.setReport(layout.report());
    viewer.printToScreen();
    f.layout = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    // What the window system's first expose does (the offscreen platform never exposes).
    const QPixmap shown = viewer.viewport()->grab();
    f.paint = double(t.nsecsElapsed()) / 1e6;
    viewer.stopGeneration();
    f.page = qHash(viewer.currentPage().toText());
    return f;
}

/// One layout of the report to its last page (milliseconds, CPU seconds, pages, last page).
struct ToLastPage {
    double ms = 0;
    double cpu = 0;
    double threadCpu = 0; ///< of the thread that lays out
    int pages = 0;
    size_t last = 0; ///< hash of the last page's text
};

/// The batch engine's way: every page laid out by the generator and dropped, as the batch
/// hands each to its PDF.
ToLastPage batchLayout(const RDevolucaoLote& lote) {
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setSql(RDevolucaoSql::analitico(u'D'));
    q.setForwardOnly(true);
    RDevolucaoLayout layout(true, &q);
    layout.setCabecalho(RDevolucaoRelatorio::cabecalho(lote.pedido()));
    ToLastPage r;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    const double threadCpu0 = threadCpuSeconds();
    layout.leDadosDaSessao();
    RDevolucaoPedidos::vincula(q, lote.pedido());
    q.open();
    ReportGenerator gen(*layout.report());
    ReportPage page;
    ReportPage last;
    while (gen.nextPage(page)) {
        ++r.pages;
        std::swap(last, page);
    }
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.cpu = cpuSeconds() - cpu0;
    r.threadCpu = threadCpuSeconds() - threadCpu0;
    r.last = qHash(last.toText());
    return r;
}

/// The preview's way: the first page on screen, then Ctrl+End; the event loop turns until
/// the last page shows.
ToLastPage previewToLastPage(const RDevolucaoLote& lote) {
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setSql(RDevolucaoSql::analitico(u'D'));
    q.setForwardOnly(true);
    RDevolucaoLayout layout(true, &q);
    layout.setCabecalho(RDevolucaoRelatorio::cabecalho(lote.pedido()));
    layout.report()->setDeviceType(Report::screenDevice());
    PageViewer viewer;
    viewer.resize(1000, 700);
    viewer.show();
    ToLastPage r;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    const double threadCpu0 = threadCpuSeconds();
    layout.leDadosDaSessao();
    RDevolucaoPedidos::vincula(q, lote.pedido());
    q.open();
    viewer.setReport(layout.report());
    viewer.printToScreen();
    viewer.lastPage();
    while (viewer.generating())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.cpu = cpuSeconds() - cpu0;
    r.threadCpu = threadCpuSeconds() - threadCpu0;
    r.pages = viewer.pageCount();
    if (viewer.absolutePageNo() == viewer.pageCount())
        r.last = qHash(viewer.currentPage().toText());
    return r;
}

/// Opens the demo database behind "Data_Base" as the window has it.
struct DemoSession {
    explicit DemoSession(const QString& database)
        : where(hostdb::Location::parse(database)),
          db(hostdb::open(where, QStringLiteral("bench"))) {
        hostdb::setSessionUser(db, QStringLiteral("VELTA"));
        dm.Database1->attach(db.driver());
    }
    hostdb::Location where;
    QSqlDatabase db;
    TDataModule_Library dm;
};

int lastPageOnDemo(const QString& database, int runs) {
    DemoSession session(database);
    const RDevolucaoLote lote({QStringLiteral("layout=A"), QStringLiteral("quebra=D"),
                               QStringLiteral("de=01/06/2026"), QStringLiteral("ate=14/12/2026"),
                               QStringLiteral("pdf=x.pdf"), QStringLiteral("empresa=0")});
    // Warm-up: the statement's pages in the file cache, the fonts measured.
    const ToLastPage warm = batchLayout(lote);
    std::vector<double> ratios, cpuRatios, threadRatios, bt, pt;
    bool same = true;
    for (int r = 0; r < runs; ++r) {
        const ToLastPage b = batchLayout(lote);
        const ToLastPage p = previewToLastPage(lote);
        same = same && b.pages == p.pages && b.last == p.last && b.pages == warm.pages;
        ratios.push_back(p.ms / b.ms);
        cpuRatios.push_back(p.cpu / b.cpu);
        threadRatios.push_back(p.threadCpu / b.threadCpu);
        bt.push_back(b.ms);
        pt.push_back(p.ms);
        std::printf("run %d: batch layout %.0f ms (CPU %.2f s), preview to its last page %.0f ms "
                    "(CPU %.2f s, of its window's thread %.2f s), %d pages\n",
                    r + 1, b.ms, b.cpu, p.ms, p.cpu, p.threadCpu, p.pages);
        std::fflush(stdout);
    }
    std::printf(
        "(d) %s: %d pages to the last one: batch layout %.0f ms, preview %.0f ms, median "
        "ratio %.2f (target <= 1.5; of CPU times %.2f, of the laying-out thread's %.2f), last "
        "pages %s\n",
        qPrintable(session.where.toString()), warm.pages, median(bt), median(pt), median(ratios),
        median(cpuRatios), median(threadRatios), same ? "equal" : "DIFFER");
    return same ? 0 : 1;
}

int previewOnDemo(const QString& database, int runs, bool compare) {
    const hostdb::Location where = hostdb::Location::parse(database);
    QSqlDatabase db = hostdb::open(where, QStringLiteral("bench"));
    hostdb::setSessionUser(db, QStringLiteral("VELTA"));
    TDataModule_Library dm;
    dm.Database1->attach(db.driver());
    const RDevolucaoLote lote({QStringLiteral("layout=A"), QStringLiteral("quebra=D"),
                               QStringLiteral("de=01/06/2026"), QStringLiteral("ate=14/12/2026"),
                               QStringLiteral("pdf=x.pdf"), QStringLiteral("empresa=0")});
    QSqlQuery count(db);
    count.exec(QStringLiteral("SELECT count(*) FROM velta.v_boletim_ocorrencia_devolucao"));
    const qint64 rows = count.next() ? count.value(0).toLongLong() : -1;
    count.finish();
    // VELTA_BENCH_EXPLAIN=1 prints the statement as the engine receives it, to read its plan.
    if (qEnvironmentVariableIsSet("VELTA_BENCH_EXPLAIN")) {
        QHash<QString, ParamType> types;
        for (const RDevolucaoParametro& p : RDevolucaoPedidos::parametros(lote.pedido()))
            types.insert(p.nome, p.tipo);
        const Dialect dialect =
            db.driverName() == QLatin1String("QPSQL") ? Dialect::PostgreSQL : Dialect::SQLite;
        for (const TranslatedStatement& st : SqlTranslator::translate(
                 RDevolucaoPedidos::comando(lote.pedido()).join(u'\n'), dialect, types))
            std::fprintf(stderr, "%s\n", qPrintable(st.sql));
    }
    // One warm-up unless a single run was asked for (the 1M-row case costs a whole read).
    if (runs > 1)
        firstPreviewPage(lote);
    std::vector<double> se, st, la, pa, to;
    size_t page = 0;
    bool samePage = true;
    for (int r = 0; r < runs; ++r) {
        const FirstPage f = firstPreviewPage(lote);
        samePage = samePage && (r == 0 || f.page == page);
        page = f.page;
        se.push_back(f.session);
        st.push_back(f.statement);
        la.push_back(f.layout);
        pa.push_back(f.paint);
        to.push_back(f.total());
        std::printf("run %d: session reads %.1f ms, statement to first row %.1f ms, layout of "
                    "page 1 %.1f ms, paint %.1f ms, in all %.1f ms\n",
                    r + 1, f.session, f.statement, f.layout, f.paint, f.total());
    }
    if (compare) {
        // The same page from a read planned for the whole result, as the preview read before.
        const FirstPage all = firstPreviewPage(lote, false);
        std::printf("(c) read planned for every row: first preview page %.1f ms (statement %.1f "
                    "ms), pages %s; ratio first-rows / every-row %.3f\n",
                    all.total(), all.statement, all.page == page ? "equal" : "DIFFER",
                    median(to) / all.total());
        samePage = samePage && all.page == page;
    }
    std::printf("(c) %s, %lld return items: first preview page %.1f ms = session reads %.1f ms "
                "+ statement to first row %.1f ms + layout %.1f ms + paint %.1f ms (medians of "
                "%d), pages %s\n",
                qPrintable(where.toString()), static_cast<long long>(rows), median(to), median(se),
                median(st), median(la), median(pa), runs, samePage ? "equal" : "DIFFER");
    return samePage ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormatSettings::instance().setDecimalSeparator(QLatin1Char(','));
    FormatSettings::instance().setThousandSeparator(QLatin1Char('.'));
    // One print date for every run, so the pages of every run are the same pages.
    setWorkstationClock([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 0)); });
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child-pdf"))
        return childPdf(args.at(2), args.at(3));
    int rows = 100000;
    int runs = 3;
    QString only; // "a", "b" or "c": that comparison alone
    QString database;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
        if (args.at(i) == QLatin1String("--database"))
            database = args.at(i + 1);
        if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
    }
    if (only == QLatin1String("c") || only == QLatin1String("d")) {
        if (database.isEmpty()) {
            std::fprintf(stderr, "usage: bench_report --only c|d --database LOCATION [--runs N]\n");
            return 2;
        }
        return only == QLatin1String("c")
                   ? previewOnDemo(database, runs, args.contains(QLatin1String("--compare")))
                   : lastPageOnDemo(database, runs);
    }
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("100k.db"));
    const QString huge = dir.filePath(QStringLiteral("400k.db"));
    std::fprintf(stderr, "creating data...\n");
    createData(big, rows);
    if (only.isEmpty() || only == QLatin1String("b"))
        createData(huge, rows * 4);

    // (a) engine vs bare QPdfWriter
    if (only.isEmpty() || only == QLatin1String("a")) {
        Env env(big, QStringLiteral("Data_Base"));
        BarePlan plan;
        const Side warm =
            engineToPdf(env.report, env.query, dir.filePath(QStringLiteral("e.pdf")), &plan);
        bareToPdf(plan, env.query, dir.filePath(QStringLiteral("b.pdf")));
        std::vector<double> ratios, cpuRatios;
        double te = 0, tb = 0;
        bool same = true;
        for (int r = 0; r < runs; ++r) {
            const Side e =
                engineToPdf(env.report, env.query, dir.filePath(QStringLiteral("e.pdf")), nullptr);
            const Side b = bareToPdf(plan, env.query, dir.filePath(QStringLiteral("b.pdf")));
            same = same && e.checksum == b.checksum && e.checksum == warm.checksum &&
                   e.pages == b.pages;
            std::printf("    run %d: engine %.2f s (open %.2f, layout %.2f, PDF drawing %.2f, "
                        "commit %.2f; CPU %.2f s), bare %.2f s (open and read %.2f, drawing "
                        "%.2f, end %.2f; CPU %.2f s)\n",
                        r + 1, e.seconds, e.steps[0], e.steps[1], e.steps[2], e.steps[3], e.cpu,
                        b.seconds, b.steps[0], b.steps[1], b.steps[2], b.cpu);
            cpuRatios.push_back(e.cpu / b.cpu);
            ratios.push_back(e.seconds / b.seconds);
            te += e.seconds;
            tb += b.seconds;
        }
        std::fflush(stdout);
        std::printf("(a) %d rows, %d pages to PDF: engine %.2f s, bare QPdfWriter %.2f s, "
                    "median ratio %.2f (target <= 2.0; of CPU times %.2f), checksums %s\n",
                    rows, warm.pages, te / runs, tb / runs, median(ratios), median(cpuRatios),
                    same ? "equal" : "DIFFER");
        std::fflush(stdout);
    }
    // (b) peak memory, each size in a child process
    if (only.isEmpty() || only == QLatin1String("b")) {
        std::vector<double> ratios;
        long m1 = 0, m4 = 0;
        int p1 = 0, p4 = 0;
        for (int r = 0; r < runs; ++r) {
            auto child = [&](const QString& file, long& rss, int& pages) {
                QProcess p;
                p.start(app.applicationFilePath(), {QStringLiteral("--child-pdf"), file,
                                                    dir.filePath(QStringLiteral("m.pdf"))});
                p.waitForFinished(-1);
                const QStringList out =
                    QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
                rss = out.value(0).toLong();
                pages = out.value(1).toInt();
            };
            child(big, m1, p1);
            child(huge, m4, p4);
            ratios.push_back(double(m4) / double(m1));
        }
        std::printf("(b) peak memory: %d rows %ld KB (%d pages), %d rows %ld KB (%d pages), "
                    "median ratio %.3f (target <= 1.15)\n",
                    rows, m1, p1, rows * 4, m4, p4, median(ratios));
        std::fflush(stdout);
    }
    return 0;
}
