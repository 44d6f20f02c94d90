#include "ReportCommand.h"

#include "ModuleLoader.h"
#include "ReportArguments.h"
#include "SessionWriter.h"

#include "hostdb/HostDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>
#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using BatchFn = int (*)(const char*, void (*)(void*, const char*), void*, char*, int, qint64*);

int fail(const QString& message, int code) {
    std::fprintf(stderr, "velta-host report: %s\n", qPrintable(message));
    return code;
}

void progress(void*, const char* text) {
    std::fprintf(stderr, "velta-host report: %s\n", text);
    std::fflush(stderr);
}

QString demoDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/velta/demo"_s;
}

void createDemo(const hostdb::Location& where) {
    std::fprintf(stderr, "velta-host report: creating the demo database in %s\n",
                 qPrintable(where.sqliteDir));
    QDir().mkpath(where.sqliteDir);
    QSqlDatabase db = hostdb::open(where, u"velta-host-report-init"_s, true);
    hostdb::createSchema(db);
    hostdb::generateDemo(db, hostdb::DemoOptions{});
    db.close();
}

} // namespace

int runReportCommand(int argc, char** argv) {
    // Batch output needs no display; fonts and pages work on the offscreen platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"velta-host"_s);
    QApplication::setOrganizationName(u"velta"_s);

    QStringList words = app.arguments().mid(2);
    if (words.contains(u"--help"_s) || words.contains(u"-h"_s)) {
        std::printf("%s\n", qPrintable(ReportArguments::usage()));
        return 0;
    }
    ReportArguments args;
    try {
        args = ReportArguments::parse(words);
    } catch (const std::invalid_argument& e) {
        fail(QString::fromUtf8(e.what()), 2);
        std::fprintf(stderr, "%s\n", qPrintable(ReportArguments::usage()));
        return 2;
    }

    hostdb::Location where;
    QSqlDatabase db;
    try {
        where = hostdb::Location::parse(args.database.isEmpty() ? u"sqlite:"_s + demoDir()
                                                                : args.database);
        if (args.database.isEmpty() && !QFileInfo::exists(where.sqliteDir + u"/velta.db"_s))
            createDemo(where);
        db = hostdb::open(where, u"velta-host"_s);
        hostdb::setSessionUser(db, args.user);
        SessionWriter::setCompany(db, where.backend, args.company);
        SessionWriter::write(
            db, SessionWriter::connectionParams(where, args.language, args.company, args.user));
    } catch (const std::exception& e) {
        return fail(u"cannot open the database: %1"_s.arg(QString::fromUtf8(e.what())), 1);
    }

    ModuleLoader loader;
    const QString path = args.modulePath.isEmpty() ? ModuleLoader::defaultPath() : args.modulePath;
    if (!loader.load(path))
        return fail(u"cannot load the report module: %1"_s.arg(loader.errorString()), 3);
    // The same library again: the handle is shared, so the export lives in the loaded module.
    QLibrary lib(path);
    const auto batch = reinterpret_cast<BatchFn>(lib.resolve("Ex_RDevolucaoProdutoDestinoLote"));
    if (!batch) {
        loader.release();
        return fail(u"the report module has no batch export: %1"_s.arg(lib.errorString()), 3);
    }
    int rc = 0;
    try {
        loader.dbSync(db.driver());
        std::fprintf(stderr, "velta-host report: generating on %s\n", qPrintable(where.toString()));
        QElapsedTimer timer;
        timer.start();
        char error[2048];
        qint64 times[4] = {0, 0, 0, 0};
        rc = batch(args.request.join(u'\n').toUtf8().constData(), &progress, nullptr, error,
                   int(sizeof error), times);
        if (rc != 0) {
            fail(QString::fromUtf8(error), rc);
        } else {
            std::fprintf(stderr,
                         "velta-host report: query %lld ms, layout and writing %lld ms, "
                         "%lld pages, %lld rows, total %.1f s\n",
                         static_cast<long long>(times[0]), static_cast<long long>(times[1]),
                         static_cast<long long>(times[2]), static_cast<long long>(times[3]),
                         timer.elapsed() / 1000.0);
            std::printf("%s\n", qPrintable(QFileInfo(args.outputFile).absoluteFilePath()));
        }
    } catch (const std::exception& e) {
        rc = fail(QString::fromUtf8(e.what()), 1);
    }
    loader.release();
    db.close();
    return rc;
}
