// exportar_excel2 against the bare work it cannot avoid: a forward-only read of the same rows
// with QSqlQuery plus a plain libxlsxwriter constant-memory loop writing the same cells, side by
// side in one run, alternating, after a warm-up. Both files' sheet XML must be identical.
// A second part runs each side alone in child processes at two row counts and compares their
// peak memory: the export's must stay the bare loop's plus a constant.
//   bench_exportar_excel2 [--rows N] [--runs N]
//   bench_exportar_excel2 --memory FILE        (child: one export of FILE's rows; peak RSS)
//   bench_exportar_excel2 --memory-bare FILE   (child: the bare loop over FILE's rows)
#include "data/DataModule_Library.h"
#include "framework/C_Print_Form5.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace {

const QString kSelect = QStringLiteral(
    "select ID \"Código\", VALOR \"Valor\", DATA \"Data\", NOME \"Nome\", CIDADE \"Cidade\", "
    "QTD \"Quantidade\" from T_EXPORT order by ID");

[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "bench_exportar_excel2: %s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

/// A SQLite database with `rows` deterministic rows: integers, floats, ISO dates, texts, and a
/// null in every column now and then (never in the first row).
QSqlDatabase openData(const QString& file) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(file);
    if (!db.open())
        die(db.lastError().text());
    return db;
}

QSqlDatabase createData(const QString& file, int rows) {
    QSqlDatabase db = openData(file);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE T_EXPORT (ID INTEGER, VALOR REAL, DATA DATE, NOME "
                               "VARCHAR(60), CIDADE VARCHAR(40), QTD INTEGER)")))
        die(q.lastError().text());
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO T_EXPORT VALUES (?, ?, ?, ?, ?, ?)"));
    const QDate base(2024, 1, 1);
    for (int i = 1; i <= rows; ++i) {
        const bool gap = i > 1 && i % 97 == 0;
        q.addBindValue(i);
        q.addBindValue(gap ? QVariant(QMetaType::fromType<double>()) : QVariant(i * 1.25 + 0.5));
        q.addBindValue(gap ? QVariant(QMetaType::fromType<QString>())
                           : QVariant(base.addDays(i % 700).toString(Qt::ISODate)));
        q.addBindValue(gap ? QVariant(QMetaType::fromType<QString>())
                           : QVariant(QStringLiteral("Cliente número %1 Ltda.").arg(i)));
        q.addBindValue(QStringLiteral("Cidade %1").arg(i % 313));
        q.addBindValue(i % 50);
        if (!q.exec())
            die(q.lastError().text());
    }
    db.commit();
    return db;
}

double exportarExcel2(platform::Database& database, const QString& path) {
    std::unique_ptr<TF_Print_Form5> form(
        platform::Application::instance().createForm<TF_Print_Form5>());
    platform::Prompts::clearLog();
    QElapsedTimer t;
    t.start();
    platform::Query q(database);
    q.setSql({kSelect});
    q.setForwardOnly(true);
    q.open();
    form->exportar_excel2(&q, path);
    const double ms = t.nsecsElapsed() / 1e6;
    const auto& log = platform::Prompts::log();
    if (log.size() != 1 || log.at(0).kind != platform::Prompts::Kind::Confirmation)
        die(QStringLiteral("the export failed: ") + (log.isEmpty() ? QString() : log.at(0).text));
    return ms;
}

// The same cells as the export writes them, with nothing between the driver and the writer.
double bare(QSqlDatabase& db, const QString& path) {
    // The library prints numbers with the thread's locale: under pt_BR "1,75" unless C's.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(kSelect))
        die(q.lastError().text());
    const QByteArray file = QFile::encodeName(path);
    QByteArray tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatório");
    workbook_add_worksheet(wb, "Sheet2");
    const QSqlRecord rec = q.record();
    for (int c = 0; c < rec.count(); ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c),
                               rec.fieldName(c).toUtf8().constData(), nullptr);
    lxw_row_t row = 1;
    while (q.next()) {
        // A null is no cell.
        worksheet_write_number(ws, row, 0, static_cast<double>(q.value(0).toLongLong()), nullptr);
        if (!q.value(1).isNull())
            worksheet_write_number(ws, row, 1, q.value(1).toDouble(), nullptr);
        const QVariant d = q.value(2);
        if (!d.isNull()) {
            const QDate day = QDate::fromString(d.toString(), Qt::ISODate);
            lxw_datetime dt{day.year(), day.month(), day.day(), 0, 0, 0.0};
            worksheet_write_datetime(ws, row, 2, &dt, date);
        }
        for (int c = 3; c <= 4; ++c) {
            const QString s = q.value(c).toString();
            if (!s.isEmpty())
                worksheet_write_string(ws, row, static_cast<lxw_col_t>(c), s.toUtf8().constData(),
                                       nullptr);
        }
        worksheet_write_number(ws, row, 5, static_cast<double>(q.value(5).toLongLong()), nullptr);
        ++row;
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        die(QStringLiteral("bare write failed"));
    const double ms = t.nsecsElapsed() / 1e6;
    uselocale(previous);
    return ms;
}

/// sha256 of the data sheet's XML and its number of cells, read by an independent unzip.
QString sheetChecksum(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import hashlib,sys,zipfile\n"
                            "x=zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')\n"
                            "print(hashlib.sha256(x).hexdigest()[:16], x.count(b'<c '))"),
             path});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

long rssKiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

/// The highest resident size seen while it lives, sampled every millisecond.
class RssSampler {
public:
    RssSampler() : m_peak(rssKiB()) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                m_peak = std::max(m_peak.load(), rssKiB());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~RssSampler() { stop(); }
    long stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_peak = std::max(m_peak.load(), rssKiB());
        return m_peak;
    }

private:
    std::atomic<long> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One export (or one bare loop) of the rows in `file`, in a process of its own: its resident
// size before and its peak during the write.
int childMemory(const QString& file, bool bareSide) {
    QSqlDatabase sql = openData(file);
    platform::Database database(TDataModule_Library::DatabaseName());
    database.attach(sql.driver());
    const long before = rssKiB();
    RssSampler sampler;
    if (bareSide)
        bare(sql, file + QStringLiteral(".bare.xlsx"));
    else
        exportarExcel2(database, file + QStringLiteral(".xlsx"));
    std::printf("%ld %ld\n", before, sampler.stop());
    return 0;
}

long childPeak(const QString& folder, int rows, bool bareSide, long* beforeExport) {
    const QString file = folder + QStringLiteral("/mem%1.db").arg(rows);
    if (!QFile::exists(file)) {
        QSqlDatabase db = createData(file, rows);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {bareSide ? QStringLiteral("--memory-bare") : QStringLiteral("--memory"), file});
    p.waitForFinished(-1);
    const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (p.exitCode() != 0 || parts.size() != 2)
        die(QStringLiteral("memory child failed"));
    *beforeExport = parts.at(0).toLong();
    return parts.at(1).trimmed().toLong();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Prompts::setScript([](const platform::Prompts::Request&) {
        return platform::Prompts::Answer{false, {}};
    });
    int rows = 100000;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QStringLiteral("--memory") ||
            args.at(i) == QStringLiteral("--memory-bare"))
            return childMemory(args.at(i + 1), args.at(i) == QStringLiteral("--memory-bare"));
        if (args.at(i) == QStringLiteral("--rows"))
            rows = args.at(i + 1).toInt();
        else if (args.at(i) == QStringLiteral("--runs"))
            runs = args.at(i + 1).toInt();
    }

    QTemporaryDir dir;
    QSqlDatabase sql = createData(dir.filePath(QStringLiteral("bench.db")), rows);
    {
        platform::Database database(TDataModule_Library::DatabaseName());
        database.attach(sql.driver());
        const QString a = dir.filePath(QStringLiteral("export.xlsx"));
        const QString b = dir.filePath(QStringLiteral("bare.xlsx"));

        exportarExcel2(database, a); // warm-up: caches, page cache, code paths
        bare(sql, b);
        const QString sumA = sheetChecksum(a);
        const QString sumB = sheetChecksum(b);
        std::printf("checksum export %s | bare %s\n", qPrintable(sumA), qPrintable(sumB));
        if (sumA != sumB || sumA.isEmpty()) {
            dir.setAutoRemove(false);
            die(QStringLiteral("the two sides wrote different cells: %1 and %2 kept").arg(a, b));
        }

        std::vector<double> ratios, ta, tb;
        for (int i = 0; i < runs; ++i) {
            double x, y;
            if (i % 2 == 0) {
                x = exportarExcel2(database, a);
                y = bare(sql, b);
            } else {
                y = bare(sql, b);
                x = exportarExcel2(database, a);
            }
            ta.push_back(x);
            tb.push_back(y);
            ratios.push_back(x / y);
            std::printf("run %d: exportar_excel2 %.0f ms, bare %.0f ms, ratio %.3f\n", i + 1, x, y,
                        x / y);
        }
        std::printf("rows %d: exportar_excel2 median %.0f ms, bare median %.0f ms, "
                    "median ratio %.3f (target <= 1.2)\n",
                    rows, median(ta), median(tb), median(ratios));
    }
    sql.close();
    sql = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    // Memory: each side alone in a child process, at a quarter of the rows and at all of them.
    // Constant memory means the export's peak stays the bare loop's plus the same constant.
    const int small = std::max(1, rows / 4);
    long before = 0;
    const long exportSmall = childPeak(dir.path(), small, false, &before);
    const long bareSmall = childPeak(dir.path(), small, true, &before);
    const long exportAll = childPeak(dir.path(), rows, false, &before);
    const long bareAll = childPeak(dir.path(), rows, true, &before);
    std::printf("peak RSS, %d rows: export %ld KiB, bare %ld KiB, difference %ld KiB\n", small,
                exportSmall, bareSmall, exportSmall - bareSmall);
    std::printf("peak RSS, %d rows: export %ld KiB, bare %ld KiB, difference %ld KiB\n", rows,
                exportAll, bareAll, exportAll - bareAll);
    std::printf("growth from %d to %d rows: export %ld KiB, bare %ld KiB\n", small, rows,
                exportAll - exportSmall, bareAll - bareSmall);
    return 0;
}
