// velta-host: plays the ERP host. Opens the host database, prepares the session, loads the
// report module, hands it the connection and opens its window; or, with --init-demo, creates
// the demo database.
#include "HostWindow.h"
#include "ModuleLoader.h"
#include "ReportCommand.h"
#include "SessionWriter.h"
#include "SoapCommand.h"

#include "hostdb/HostDb.h"
#include "platform/db/DbError.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

namespace {

int fail(const QString& message, int code = 1) {
    std::fprintf(stderr, "velta-host: %s\n", qPrintable(message));
    return code;
}

QString defaultDemoDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/velta/demo");
}

bool sqliteDemoExists(const QString& dir) {
    return QFileInfo::exists(dir + QStringLiteral("/velta.db"));
}

void initDemo(const hostdb::Location& where, int scale) {
    if (where.backend == hostdb::Backend::SQLite)
        QDir().mkpath(where.sqliteDir);
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = hostdb::open(where, QStringLiteral("velta-host-init"), true);
    hostdb::createSchema(db);
    int lastPercent = -1;
    hostdb::generateDemo(db, hostdb::DemoOptions{scale, hostdb::DemoOptions{}.seed},
                         [&](qint64 done, qint64 total, const QString& stage) {
                             const int percent = total > 0 ? int(done * 100 / total) : 0;
                             if (percent == lastPercent)
                                 return;
                             lastPercent = percent;
                             std::fprintf(stderr, "\rdemo data: %3d%% %-40s", percent,
                                          qPrintable(stage));
                             std::fflush(stderr);
                         });
    std::fprintf(stderr, "\rdemo data: 100%% done in %.1f s%-30s\n", timer.elapsed() / 1000.0, "");
    db.close();
}

bool batchRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--init-demo") == 0 || qstrcmp(argv[i], "-init-demo") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "soap") == 0)
        return runSoapCommand(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return runReportCommand(argc, argv);
    // Batch work shows no window and must run where there is no display.
    if (batchRequested(argc, argv) && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velta-host"));
    QApplication::setOrganizationName(QStringLiteral("velta"));

    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Velta ERP host for the returns-by-destination report module"));
    cli.addHelpOption();
    QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral(
            "sqlite:DIR or postgresql://user@host:port/dbname (default: the SQLite demo database)"),
        QStringLiteral("location"));
    QCommandLineOption language(QStringLiteral("language"),
                                QStringLiteral("1 Portuguese, 2 Spanish, 3 English"),
                                QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Database user of the session"),
                            QStringLiteral("name"), QStringLiteral("VELTA"));
    QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Company of the session"),
                               QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption init(QStringLiteral("init-demo"),
                            QStringLiteral("Create or replace the demo database and exit"));
    QCommandLineOption scale(QStringLiteral("scale"),
                             QStringLiteral("Demo size (1 small, 100 about 100,000 return items)"),
                             QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption module(QStringLiteral("module"), QStringLiteral("Path of the report module"),
                              QStringLiteral("path"));
    QCommandLineOption noOpen(QStringLiteral("no-open"),
                              QStringLiteral("Do not open the report window at start"));
    cli.addOptions({database, language, user, company, init, scale, module, noOpen});
    cli.process(app);

    hostdb::Location where;
    try {
        where = hostdb::Location::parse(cli.isSet(database)
                                            ? cli.value(database)
                                            : QStringLiteral("sqlite:") + defaultDemoDir());
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()), 2);
    }

    try {
        if (cli.isSet(init)) {
            const int n = cli.value(scale).toInt();
            if (n < 1)
                return fail(QStringLiteral("--scale must be a positive number"), 2);
            initDemo(where, n);
            return 0;
        }
        if (!cli.isSet(database) && !sqliteDemoExists(where.sqliteDir)) {
            std::fprintf(stderr, "velta-host: creating the demo database in %s\n",
                         qPrintable(where.sqliteDir));
            initDemo(where, 1);
        }
    } catch (const std::exception& e) {
        return fail(
            QStringLiteral("cannot create the demo database: %1").arg(QString::fromUtf8(e.what())));
    }

    QSqlDatabase db;
    try {
        db = hostdb::open(where, QStringLiteral("velta-host"));
        hostdb::setSessionUser(db, cli.value(user));
        SessionWriter::setCompany(db, where.backend, cli.value(company).toInt());
        SessionWriter::write(db, SessionWriter::connectionParams(where, cli.value(language).toInt(),
                                                                 cli.value(company).toInt(),
                                                                 cli.value(user)));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("cannot open the database %1: %2")
                        .arg(where.toString(), QString::fromUtf8(e.what())));
    }

    ModuleLoader loader;
    if (!loader.load(cli.isSet(module) ? cli.value(module) : ModuleLoader::defaultPath()))
        return fail(QStringLiteral("cannot load the report module: %1").arg(loader.errorString()),
                    3);
    try {
        loader.dbSync(db.driver());
    } catch (const std::exception& e) {
        loader.release();
        return fail(QStringLiteral("the module rejected the connection: %1")
                        .arg(QString::fromUtf8(e.what())));
    }

    int rc = 0;
    {
        HostWindow window(loader, where.toString());
        window.show();
        if (!cli.isSet(noOpen))
            QTimer::singleShot(0, &window, [&window] { window.openReport(true); });
        rc = app.exec();
    }
    loader.release();
    db.close();
    return rc;
}
