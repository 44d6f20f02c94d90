// The analytic report to PDF the way `velta-host report` makes it, against a bare QPdfWriter
// loop drawing the same strings at the same places, alternating in one process.
//   bench_report_pdf --database LOCATION [--runs N] [--company N]
// Prints per run the query time (binding, opening) and the layout time (reading rows, laying
// out pages, writing the PDF), the bare loop's time, the median of the per-pair ratios, a
// checksum of the strings each side drew, and the peak memory of the process.
#include "data/DataModule_Library.h"
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/PageItem.h"
#include "platform/report/PdfOutput.h"
#include "platform/report/Report.h"
#include "platform/report/ReportGenerator.h"
#include "platform/report/TextMetrics.h"
#include "reports/RDevolucaoLayout.h"
#include "reports/RDevolucaoLote.h"
#include "reports/RDevolucaoSql.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

struct Texto {
    QRectF rect;
    QString texto;
    platform::ReportFont fonte;
    Qt::Alignment alinhamento;
};

struct Lado {
    qint64 consultaMs = 0;
    qint64 layoutMs = 0;
    QByteArray soma;
};

// The engine's side: the batch export's own steps, keeping each page's strings for the other
// side and for the checksum.
Lado relatorio(const RDevolucaoLote& lote, const QString& pdf, QList<QList<Texto>>* paginas) {
    Lado l;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setSql(RDevolucaoSql::analitico());
    q.setForwardOnly(true);
    RDevolucaoLayout layout(true, &q);
    layout.setCabecalho(lote.cabecalho());
    QElapsedTimer t;
    t.start();
    layout.leDadosDaSessao();
    RDevolucaoPedidos::vincula(q, lote.pedido());
    q.open();
    l.consultaMs = t.restart();
    platform::PdfOutput out(pdf);
    platform::ReportGenerator g(*layout.report());
    platform::ReportPage page;
    while (g.nextPage(page)) {
        out.addPage(page);
        QList<Texto> textos;
        for (const platform::PageItem& it : page.items) {
            if (it.kind != platform::PageItem::Kind::Text)
                continue;
            hash.addData(it.text.toUtf8());
            if (paginas)
                textos << Texto{it.rect, it.text, it.font, it.alignment};
        }
        if (paginas)
            *paginas << textos;
    }
    out.commit();
    l.layoutMs = t.elapsed();
    l.soma = hash.result().toHex();
    return l;
}

// The bare side: the same strings, fonts and places, straight onto a QPdfWriter.
Lado simples(const QList<QList<Texto>>& paginas, const QString& pdf) {
    Lado l;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QElapsedTimer t;
    t.start();
    QPdfWriter w(pdf);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(QPageLayout::Landscape);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(1200);
    const double porMm = 1200 / 25.4;
    QPainter p(&w);
    bool primeira = true;
    for (const QList<Texto>& pagina : paginas) {
        if (!primeira)
            w.newPage();
        primeira = false;
        for (const Texto& x : pagina) {
            p.setFont(
                platform::TextMetrics::deviceFont(x.fonte, x.fonte.pointSize * 1200 / 72.0, 1200));
            const QRectF r(x.rect.left() * porMm, x.rect.top() * porMm,
                           std::max(x.rect.width(), 0.1) * porMm,
                           std::max(x.rect.height(), 0.1) * porMm);
            p.drawText(r, int(x.alinhamento | Qt::AlignTop) | Qt::TextDontClip, x.texto);
            hash.addData(x.texto.toUtf8());
        }
    }
    p.end();
    l.layoutMs = t.elapsed();
    l.soma = hash.result().toHex();
    return l;
}

long picoKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString database;
    int runs = 5;
    int company = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray o = argv[i];
        if (o == "--database")
            database = QString::fromLocal8Bit(argv[i + 1]);
        else if (o == "--runs")
            runs = std::max(1, atoi(argv[i + 1]));
        else if (o == "--company")
            company = atoi(argv[i + 1]);
    }
    if (database.isEmpty()) {
        std::fprintf(stderr, "usage: bench_report_pdf --database LOCATION [--runs N]\n");
        return 2;
    }
    const hostdb::Location where = hostdb::Location::parse(database);
    QSqlDatabase db = hostdb::open(where, u"bench"_s);
    hostdb::setSessionUser(db, u"VELTA"_s);
    TDataModule_Library dm;
    dm.Database1->attach(db.driver());
    const RDevolucaoLote lote({u"layout=A"_s, u"quebra=D"_s, u"de=01/06/2026"_s,
                               u"ate=14/12/2026"_s, u"pdf=x.pdf"_s, u"empresa=%1"_s.arg(company)});
    QTemporaryDir dir;
    QList<QList<Texto>> paginas;
    const Lado aquece = relatorio(lote, dir.filePath(u"warm.pdf"_s), &paginas);
    simples(paginas, dir.filePath(u"warm-bare.pdf"_s));
    std::printf("%s: %lld pages\n", qPrintable(where.toString()),
                static_cast<long long>(paginas.size()));
    QList<double> razoes, consultas, layouts, bares;
    for (int r = 0; r < runs; ++r) {
        // The footer carries the time of printing, so each run draws its own strings; the bare
        // side draws exactly those of the run it is paired with.
        QList<QList<Texto>> daRodada;
        const Lado a = relatorio(lote, dir.filePath(u"a.pdf"_s), &daRodada);
        const Lado b = simples(daRodada, dir.filePath(u"b.pdf"_s));
        if (b.soma != a.soma || daRodada.size() != paginas.size()) {
            std::fprintf(stderr, "checksums differ: %s %s\n", a.soma.constData(),
                         b.soma.constData());
            return 1;
        }
        razoes << double(a.layoutMs) / std::max<qint64>(1, b.layoutMs);
        consultas << a.consultaMs;
        layouts << a.layoutMs;
        bares << b.layoutMs;
        std::printf("run %d: query %lld ms, layout+PDF %lld ms, bare QPdfWriter %lld ms\n", r + 1,
                    static_cast<long long>(a.consultaMs), static_cast<long long>(a.layoutMs),
                    static_cast<long long>(b.layoutMs));
    }
    auto mediana = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("median: query %.0f ms, layout+PDF %.0f ms, bare %.0f ms, ratio %.2f; "
                "checksum %s; peak memory %ld MB\n",
                mediana(consultas), mediana(layouts), mediana(bares), mediana(razoes),
                aquece.soma.constData(), picoKb() / 1024);
    return 0;
}
