// The customer search dialog over 1,000, 100,000 and 1,000,000 customers, in an order that an
// index supplies (by name), alternating in one run: from Open to the first rows painted, the
// statement's own time apart, the memory the dialog holds at that moment, Cancel (from the
// click to Open's return, the read closed) and the close of a read of the first rows. Every
// size must paint the same first rows (checksum).
//   bench_search_dialog [--runs N]
// SQLite in a temporary folder, plus PostgreSQL when VELTA_BENCH_PG names a server database.
#include "data/DataModule_Library.h"
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QueryTableModel.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/SearchStatement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

// Heap in use (not the resident size, which freed memory reused from earlier runs hides).
qint64 heapInUse() {
    // malloc serves big blocks from separate mappings, which glibc counts in hblkhd and leaves out
    // of uordblks; without the sum, a large row buffer would be missing from the growth.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Creates and fills one table, given as schema.name, then indexes nome and gathers statistics. A
// failing statement ends the program through exec.
void createCustomers(QSqlDatabase db, const QString& table, int count) {
    exec(db, QStringLiteral("CREATE TABLE %1 (codigo INTEGER PRIMARY KEY, nome VARCHAR(60), "
                            "fantasia VARCHAR(40), cidade VARCHAR(30))")
                 .arg(table));
    // One transaction spans the inserts, so the 1,000,000-row table doesn't pay for a commit per
    // batch.
    db.transaction();
    const char* cidades[] = {"Curitiba", "Londrina", "Maringá", "Cascavel", "Ponta Grossa"};
    // Codes in another order than the names, as customers are registered over the years.
    const auto code = [count](int n) { return int((qint64(n) * 7919) % count) + 1; };
    // Each INSERT carries up to 500 rows: 1,000 customers take two statements, starting at 1 and
    // 501. The test on count cuts the last batch short when count isn't a multiple of 500.
    for (int from = 1; from <= count; from += 500) {
        QString sql = QStringLiteral("INSERT INTO %1 VALUES ").arg(table);
        for (int n = from; n < from + 500 && n <= count; ++n) {
            if (n != from)
                sql += QLatin1Char(',');
            // The name carries n padded to six digits, so text order follows n up to 999999. The
            // code is n * 7919 modulo count, plus 1: for 1,000 customers n = 1 gets 920 and n = 2
            // gets 839. 7919 shares no factor with the three sizes, so no code repeats, and the
            // product is 64-bit because 1,000,000 * 7919 overflows an int.
            sql += QStringLiteral("(%1, 'Cliente %2 Comércio Ltda', 'Fantasia %3', '%4')")
                       .arg(code(n))
                       .arg(n, 6, 10, QLatin1Char('0'))
                       .arg(n % 977)
                       .arg(QString::fromUtf8(cidades[n % 5]));
        }
        exec(db, sql);
    }
    db.commit();
    const QString bare = table.section(u'.', 1);
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    // SQLite wants the schema on the index name and a bare table name; PostgreSQL wants the
    // reverse. For velta_fin.bench_clientes_1k that gives "velta_fin.ix_bench_clientes_1k_nome ON
    // bench_clientes_1k" in the first case and "ix_bench_clientes_1k_nome ON
    // velta_fin.bench_clientes_1k" in the second.
    exec(db, QStringLiteral("CREATE INDEX %1ix_%2_nome ON %3 (nome)")
                 .arg(sqlite ? table.section(u'.', 0, 0) + u'.' : QString(), bare,
                      sqlite ? bare : table));
    // Gives the planner statistics on the finished data. With SQLite the argument is the schema
    // name, which analyses the whole attached database, including tables filled earlier.
    exec(db, QStringLiteral("ANALYZE %1").arg(sqlite ? table.section(u'.', 0, 0) : table));
}

// Must stay equal to the alias that customersSql gives c.nome, the indexed column; another column
// would measure a sort instead of an index read.
const QString kOrder = QStringLiteral("Razão Social");

QString customersSql(const QString& table) {
    return QStringLiteral("select c.codigo \"Código\", c.nome \"Razão Social\", c.fantasia "
                          "\"Fantasia\", c.cidade \"Cidade\" from %1 c")
        .arg(table);
}

// The figures of one opening. queryMs and closeMs come from a separate run of the statement after
// the dialog has closed; rssGrowth is heap growth in bytes, taken from heapInUse.
struct Sample {
    double openToPaintMs = 0;
    double queryMs = 0;
    qint64 rssGrowth = 0;
    int rowsHeld = 0;
    double closeMs = 0;
    double cancelMs = 0;
    double inOpenStatementMs = 0;
    size_t checksum = 0;
};

// Opens the dialog; the first paint of the grid's rows is painted at once, measured, and the
// dialog closes.
Sample openUntilPainted(TF_PesquisaGlobal5& form, const QString& sql) {
    // Event filter for the grid's viewport that acts once, on the first paint with rows in the
    // model. It works through pointers to the locals of openUntilPainted, which outlive it because
    // Open returns before they go.
    struct PaintWatch : QObject {
        TF_PesquisaGlobal5* form;
        QElapsedTimer* clock;
        Sample* sample;
        qint64 rssBefore;
        QElapsedTimer* cancel;
        bool eventFilter(QObject* watched, QEvent* event) override {
            // A paint of the still empty grid passes through untouched, so it doesn't stop the
            // clock.
            if (event->type() != QEvent::Paint || form->model()->rowCount() == 0)
                return false;
            // The filter must go first, or the event sent next would come straight back here.
            // sendEvent paints before it returns, so the time read after it includes the painting;
            // returning true at the end keeps the original event from painting again.
            watched->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            sample->openToPaintMs = double(clock->nsecsElapsed()) / 1e6;
            sample->rssGrowth = heapInUse() - rssBefore;
            sample->rowsHeld = form->model()->rowCount();
            QTableView* grid = form->DBGrid1;
            const int first = grid->rowAt(0);
            // rowAt gives -1 when the rows end above the bottom edge of the viewport; the last row
            // of the model then closes the range.
            int last = grid->rowAt(grid->viewport()->height() - 1);
            if (last < 0)
                last = form->model()->rowCount() - 1;
            // Covers the visible rows only, cell by cell. Multiplying by 31 at each step makes the
            // sum depend on order, so swapped rows change it.
            size_t sum = 0;
            for (int r = first; r <= last; ++r)
                for (int c = 0; c < form->model()->columnCount(); ++c)
                    sum = sum * 31 + qHash(form->model()->index(r, c).data().toString());
            sample->checksum = sum;
            // The rejection waits for the event loop, so the dialog isn't closed from inside its
            // own paint event. The cancel clock starts just before reject and is read after Open
            // returns.
            QTimer::singleShot(0, form, [f = form, c = cancel] {
                c->start();
                f->reject();
            });
            return true;
        }
    };
    Sample s;
    QElapsedTimer clock;
    PaintWatch watch;
    watch.form = &form;
    watch.clock = &clock;
    watch.sample = &s;
    watch.rssBefore = heapInUse();
    QElapsedTimer cancel;
    watch.cancel = &cancel;
    form.DBGrid1->viewport()->installEventFilter(&watch);
    // The statement's part of Open: until the grid holds its first rows.
    double rowsReadyMs = -1;
    // The handler refers to locals of this call while the model lives on with the form, hence the
    // disconnect after Open. Only the first insertion is timed; later batches leave rowsReadyMs
    // alone.
    const QMetaObject::Connection ready =
        QObject::connect(form.model(), &QAbstractItemModel::rowsInserted, [&] {
            if (rowsReadyMs < 0)
                rowsReadyMs = double(clock.nsecsElapsed()) / 1e6;
        });
    clock.start();
    form.Open(sql, 1, 2, 3, pgWordSearch, kOrder);
    s.cancelMs = double(cancel.nsecsElapsed()) / 1e6;
    QObject::disconnect(ready);
    s.inOpenStatementMs = rowsReadyMs;
    platform::Prompts::clearLog();

    // The statement alone: run and read the rows the grid shows first.
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setForwardOnly(true);
    q.setFirstRowsSoon(true);
    q.setSql(SearchStatement::wrapped(sql, kOrder));
    QElapsedTimer qt;
    qt.start();
    q.open();
    // open() already stands on the first row, so counting from 1 makes batchSize - 1 steps and
    // covers batchSize rows in all. A shorter result ends the loop through next().
    for (int i = 1; i < platform::QueryTableModel::batchSize && q.next(); ++i)
        (void)q.field(1).asString();
    s.queryMs = double(qt.nsecsElapsed()) / 1e6;
    // With the larger tables, rows are still unread here, so this times the abandoning of a read
    // in progress.
    QElapsedTimer closing;
    closing.start();
    q.close();
    s.closeMs = double(closing.nsecsElapsed()) / 1e6;
    return s;
}

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 yields 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the whole comparison on one database: fills the three tables, opens the dialog on them in
// turn, prints the medians and drops the tables.
void bench(const hostdb::Location& where, int runs) {
    QSqlDatabase db = hostdb::open(where, QStringLiteral("bench-") + where.toString(), true);
    hostdb::createSchema(db);
    const bool sqlite = where.backend == hostdb::Backend::SQLite;
    struct Size {
        Size(int n, const QString& name) : rows(n), table(name) {}
        int rows;
        QString table;
        std::vector<double> paint, statement, heap, cancel, close;
        int held = 0;
        size_t checksum = 0;
    };
    // Keep these ascending: the final ratio divides the last entry by the first.
    std::vector<Size> sizes{{1000, QStringLiteral("velta_fin.bench_clientes_1k")},
                            {100000, QStringLiteral("velta_fin.bench_clientes_100k")},
                            {1000000, QStringLiteral("velta_fin.bench_clientes_1m")}};
    QElapsedTimer fill;
    fill.start();
    for (const Size& size : sizes)
        createCustomers(db, size.table, size.rows);
    std::printf("%s: customers created in %.1f s\n", sqlite ? "SQLite" : "PostgreSQL",
                double(fill.elapsed()) / 1000);
    {
        // The dialog and the bare query both look the database up by this name, so the alias must
        // exist before the form and outlive it. The enclosing block destroys both before the
        // tables are dropped.
        platform::Database alias(TDataModule_Library::DatabaseName());
        alias.attach(db.driver());
        TF_PesquisaGlobal5 form;
        // An unrecorded round, so first-use costs of the form and of each table stay out of the
        // medians.
        for (const Size& size : sizes)
            openUntilPainted(form, customersSql(size.table));
        bool same = true;
        for (int i = 0; i < runs; ++i) {
            for (Size& size : sizes) {
                const Sample a = openUntilPainted(form, customersSql(size.table));
                // Each paint is compared with the previous run of the same size; codes differ
                // between sizes, as they depend on count. A stored 0 means no earlier run, while a
                // fresh 0 counts as a mismatch. Once false, the result stays false.
                same =
                    same && a.checksum != 0 && (size.checksum == 0 || a.checksum == size.checksum);
                size.checksum = a.checksum;
                size.paint.push_back(a.openToPaintMs);
                size.statement.push_back(a.queryMs);
                size.heap.push_back(double(a.rssGrowth) / 1024);
                size.cancel.push_back(a.cancelMs);
                size.close.push_back(a.closeMs);
                size.held = a.rowsHeld;
            }
        }
        for (const Size& size : sizes)
            std::printf("  %9d customers: Open to first paint %6.1f ms (statement %5.1f ms), "
                        "%d rows held, heap growth %5.0f KiB, Cancel %5.2f ms, close %5.2f ms\n",
                        size.rows, median(size.paint), median(size.statement), size.held,
                        median(size.heap), median(size.cancel), median(size.close));
        std::printf("  ratio 1M/1k of the first paint, median of %d runs: %.2f; "
                    "same rows painted: %s\n",
                    runs, median(sizes.back().paint) / median(sizes.front().paint),
                    same ? "yes" : "NO");
    }
    for (const Size& size : sizes)
        exec(db, QStringLiteral("DROP TABLE ") + size.table);
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin on construction. A value already
    // set by the user wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 7;
    const QStringList args = app.arguments();
    // Stopping one short of the end keeps args.at(i + 1) valid, so a trailing --runs without a
    // number leaves the default of 7.
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
    // Holds the SQLite files and deletes them when main returns.
    QTemporaryDir dir;
    bench(hostdb::Location::parse(QStringLiteral("sqlite:") + dir.path()), runs);
    if (qEnvironmentVariableIsSet("VELTA_BENCH_PG"))
        bench(hostdb::Location::parse(qEnvironmentVariable("VELTA_BENCH_PG")), runs);
    return 0;
}
