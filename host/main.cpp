// velta-host: plays the ERP host. Opens the host database, prepares the session, loads the
// report module, hands it the connection and opens its window; or, with --init-demo, creates
// the demo database.
#include "DisplayCheck.h"
#include "HostWindow.h"
#include "ModuleLoader.h"
#include "ReportCommand.h"
#include "SessionWriter.h"
#include "SoapCommand.h"

#include "hostdb/HostDb.h"
#include "platform/db/DbError.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Exit codes, as the README lists them.
constexpr int kExitDatabase = 1;
constexpr int kExitArguments = 2;
constexpr int kExitModule = 3;
constexpr int kExitNoDisplay = 4;

int fail(const QString& message, int code = kExitDatabase) {
    std::fprintf(stderr, "velta-host: %s\n", qPrintable(message));
    return code;
}

QString defaultDemoDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/velta/demo");
}

/// What the command line asked for, every value already checked.
struct HostOptions {
    bool initDemo = false;
    bool noOpen = false;
    bool databaseGiven = false;
    hostdb::Location where;
    int language = 1;
    int company = 1;
    int scale = 1;
    QString user;
    QString module;
};

class CommandLine {
public:
    CommandLine()
        : m_database(QStringLiteral("database"),
                     QStringLiteral("sqlite:DIR or postgresql://user@host:port/dbname (default: "
                                    "the SQLite demo database)"),
                     QStringLiteral("location")),
          m_language(QStringLiteral("language"),
                     QStringLiteral("1 Portuguese, 2 Spanish, 3 English"), QStringLiteral("n"),
                     QStringLiteral("1")),
          m_user(QStringLiteral("user"), QStringLiteral("Database user of the session"),
                 QStringLiteral("name"), QStringLiteral("VELTA")),
          m_company(QStringLiteral("company"), QStringLiteral("Company of the session"),
                    QStringLiteral("n"), QStringLiteral("1")),
          m_init(QStringLiteral("init-demo"),
                 QStringLiteral("Create or replace the demo database and exit")),
          m_scale(QStringLiteral("scale"),
                  QStringLiteral("Demo size (1 small, 100 about 100,000 return items, at most "
                                 "%1)")
                      .arg(hostdb::kMaxDemoScale),
                  QStringLiteral("n"), QStringLiteral("1")),
          m_module(QStringLiteral("module"), QStringLiteral("Path of the report module"),
                   QStringLiteral("path")),
          m_noOpen(QStringLiteral("no-open"),
                   QStringLiteral("Do not open the report window at start")) {
        m_parser.setApplicationDescription(
            QStringLiteral("Velta ERP host for the returns-by-destination report module"));
        m_help = m_parser.addHelpOption();
        m_parser.addOptions(
            {m_database, m_language, m_user, m_company, m_init, m_scale, m_module, m_noOpen});
    }

    /// Parses without any application object (there may be no display). Returns the
    /// message for arguments that cannot be used, else an empty string.
    QString parse(const QStringList& arguments, HostOptions& out) {
        if (!m_parser.parse(arguments))
            return m_parser.errorText();
        if (!m_parser.positionalArguments().isEmpty())
            return QStringLiteral("unexpected argument '%1'")
                .arg(m_parser.positionalArguments().constFirst());
        if (m_parser.isSet(m_help))
            return {};
        out.initDemo = m_parser.isSet(m_init);
        out.noOpen = m_parser.isSet(m_noOpen);
        out.databaseGiven = m_parser.isSet(m_database);
        out.module = m_parser.value(m_module);
        QString why;
        if (!number(m_language, 1, 3, out.language, why) ||
            !number(m_company, 1, 999999, out.company, why) ||
            !number(m_scale, 1, hostdb::kMaxDemoScale, out.scale, why))
            return why;
        out.user = m_parser.value(m_user).trimmed();
        if (out.user.isEmpty())
            return QStringLiteral("--user needs a user name");
        try {
            out.where = hostdb::Location::parse(out.databaseGiven
                                                    ? m_parser.value(m_database)
                                                    : QStringLiteral("sqlite:") + defaultDemoDir());
        } catch (const platform::DbError& e) {
            return e.message();
        }
        return {};
    }

    bool helpRequested() const { return m_parser.isSet(m_help); }
    QString helpText() const { return m_parser.helpText(); }

private:
    bool number(const QCommandLineOption& option, int low, int high, int& out, QString& why) {
        const QString text = m_parser.value(option);
        bool ok = false;
        out = text.trimmed().toInt(&ok);
        if (ok && out >= low && out <= high)
            return true;
        why = QStringLiteral("--%1 must be a whole number from %2 to %3, not '%4'")
                  .arg(option.names().constFirst())
                  .arg(low)
                  .arg(high)
                  .arg(text);
        return false;
    }

    QCommandLineParser m_parser;
    QCommandLineOption m_help{QStringLiteral("help")};
    QCommandLineOption m_database, m_language, m_user, m_company, m_init, m_scale, m_module,
        m_noOpen;
};

void buildDemo(const hostdb::Location& where, int scale) {
    QElapsedTimer timer;
    timer.start();
    int lastPercent = -1;
    hostdb::buildDemo(where, hostdb::DemoOptions{scale, hostdb::DemoOptions{}.seed},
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
}

/// Why the default demo database cannot be used as it stands (absent, or cut short).
QString defaultDemoDefect(const hostdb::Location& where) {
    const QString cn = QStringLiteral("velta-host-check");
    QString defect;
    try {
        QSqlDatabase db = hostdb::open(where, cn);
        defect = hostdb::demoDefect(db);
        db.close();
    } catch (const platform::DbError& e) {
        defect = e.message();
    }
    QSqlDatabase::removeDatabase(cn);
    return defect;
}

int runHost(QApplication& app, const HostOptions& o) {
    try {
        if (!o.databaseGiven) {
            const QString defect = defaultDemoDefect(o.where);
            if (!defect.isEmpty()) {
                std::fprintf(stderr, "velta-host: creating the demo database in %s (%s)\n",
                             qPrintable(o.where.sqliteDir), qPrintable(defect));
                buildDemo(o.where, 1);
            }
        }
    } catch (const std::exception& e) {
        return fail(
            QStringLiteral("cannot create the demo database: %1").arg(QString::fromUtf8(e.what())));
    }

    QSqlDatabase db;
    try {
        db = hostdb::open(o.where, QStringLiteral("velta-host"));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("cannot open the database %1: %2")
                        .arg(o.where.toString(), QString::fromUtf8(e.what())));
    }
    const auto closeDb = qScopeGuard([&db] { db.close(); });
    const QString defect = hostdb::demoDefect(db);
    if (!defect.isEmpty())
        return fail(QStringLiteral("the database %1 is incomplete: %2 (create it again with "
                                   "velta-host --init-demo)")
                        .arg(o.where.toString(), defect));

    // The session rows hold this session's connection parameters: they go on every way out.
    const auto clearSession = qScopeGuard([&db] {
        try {
            SessionWriter::write(db, {});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velta-host: cannot remove the session rows: %s\n", e.what());
        }
    });
    try {
        hostdb::setSessionUser(db, o.user);
        SessionWriter::setCompany(db, o.where.backend, o.company);
        SessionWriter::write(
            db, SessionWriter::connectionParams(o.where, o.language, o.company, o.user));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("cannot open the database %1: %2")
                        .arg(o.where.toString(), QString::fromUtf8(e.what())));
    }

    ModuleLoader loader;
    if (!loader.load(o.module.isEmpty() ? ModuleLoader::defaultPath() : o.module))
        return fail(QStringLiteral("cannot load the report module: %1").arg(loader.errorString()),
                    kExitModule);
    try {
        loader.dbSync(db.driver());
    } catch (const std::exception& e) {
        loader.release();
        return fail(QStringLiteral("the module rejected the connection: %1")
                        .arg(QString::fromUtf8(e.what())));
    }

    int rc = 0;
    {
        HostWindow window(loader, o.where.toString());
        window.show();
        if (!o.noOpen)
            QTimer::singleShot(0, &window, [&window] { window.openReport(true); });
        rc = app.exec();
    }
    loader.release();
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "soap") == 0)
        return runSoapCommand(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return runReportCommand(argc, argv);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setApplicationName(QStringLiteral("velta-host"));
    QCoreApplication::setOrganizationName(QStringLiteral("velta"));

    CommandLine cli;
    HostOptions options;
    const QString bad = cli.parse(arguments, options);
    if (!bad.isEmpty()) {
        // "velta-host --database X report ..." reads the report's options as the host's.
        for (const char* command : {"report", "soap"})
            if (arguments.indexOf(QLatin1String(command), 2) > 0)
                return fail(QStringLiteral("%1. The command '%2' comes first: velta-host %2 "
                                           "[options] (see --help)")
                                .arg(bad.endsWith(QLatin1Char('.')) ? bad.chopped(1) : bad,
                                     QLatin1String(command)),
                            kExitArguments);
        return fail(bad + QStringLiteral(" (see --help)"), kExitArguments);
    }
    if (cli.helpRequested()) {
        const QCoreApplication app(argc, argv);
        std::fputs(qPrintable(cli.helpText()), stdout);
        return 0;
    }

    if (options.initDemo) {
        // Batch work shows no window and never needs a display; the company logos are still
        // drawn with fonts, which need the GUI application.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QGuiApplication app(argc, argv);
        try {
            buildDemo(options.where, options.scale);
        } catch (const std::exception& e) {
            return fail(QStringLiteral("cannot create the demo database: %1")
                            .arg(QString::fromUtf8(e.what())));
        }
        return 0;
    }

    const QString noDisplay = DisplayCheck::missingDisplay();
    if (!noDisplay.isEmpty())
        return fail(noDisplay, kExitNoDisplay);
    QApplication app(argc, argv);
    return runHost(app, options);
}
