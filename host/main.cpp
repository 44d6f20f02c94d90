// velta-host: plays the ERP host. Opens the host database, prepares the session, loads the
// report module, hands it the connection and opens its window; or, with --init-demo, creates
// the demo database.
#include "DisplayCheck.h"
#include "HostSession.h"
#include "HostWindow.h"
#include "PreviewCommand.h"
#include "ReportCommand.h"
#include "SessionOptionCheck.h"
#include "SoapCommand.h"

#include "hostdb/HostDb.h"
#include "platform/db/ArgumentText.h"
#include "platform/db/DbError.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

// Returns the code it is given, so that a caller can report and leave in one statement.
int fail(const QString& message, int code = HostSession::DatabaseFailed) {
    std::fprintf(stderr, "velta-host: %s\n", qPrintable(message));
    return code;
}

/// What the command line asked for, every value already checked.
struct HostOptions {
    bool initDemo = false;
    bool noOpen = false;
    // When false, where holds the default demo location.
    bool databaseGiven = false;
    hostdb::Location where;
    int language = 1;
    int company = 1;
    // Used only together with initDemo.
    int scale = 1;
    QString user;
    QString module;
};

// Keeps the option objects beside the parser, because each value is looked up again through its
// option. parse must run before helpRequested is asked; its result is either a message or a filled
// HostOptions.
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
        // The returned option is kept because parse(), unlike QCommandLineParser::process(), does
        // not act on help itself.
        m_help = m_parser.addHelpOption();
        m_parser.addOptions(
            {m_database, m_language, m_user, m_company, m_init, m_scale, m_module, m_noOpen});
    }

    /// Parses without any application object (there may be no display). Returns the
    /// message for arguments that cannot be used, else an empty string.
    QString parse(const QStringList& arguments, HostOptions& out) {
        // The parser's own message quotes the option as given, whatever it holds.
        if (!m_parser.parse(arguments))
            return platform::ArgumentText::escaped(m_parser.errorText(), 200);
        // The commands soap, report and preview are taken by main when they come first, so a bare
        // word that arrives here has no meaning.
        if (!m_parser.positionalArguments().isEmpty())
            return QStringLiteral("unexpected argument '%1'")
                .arg(platform::ArgumentText::escaped(m_parser.positionalArguments().constFirst()));
        // Leaves before the values are read, so out still holds its defaults; the caller has to
        // ask helpRequested before using it.
        if (m_parser.isSet(m_help))
            return {};
        out.initDemo = m_parser.isSet(m_init);
        out.noOpen = m_parser.isSet(m_noOpen);
        out.databaseGiven = m_parser.isSet(m_database);
        out.module = m_parser.value(m_module);
        // All four checks run while the list is built, and the first message in this order is
        // returned. With both a bad language and a bad company, only the language is reported.
        for (const QString& why :
             {SessionOptionCheck::language(m_parser.value(m_language), out.language),
              SessionOptionCheck::company(m_parser.value(m_company), out.company),
              SessionOptionCheck::number(QStringLiteral("scale"), m_parser.value(m_scale), 1,
                                         hostdb::kMaxDemoScale, out.scale),
              SessionOptionCheck::user(m_parser.value(m_user), out.user)})
            if (!why.isEmpty())
                return why;
        try {
            out.where = out.databaseGiven ? hostdb::Location::parse(m_parser.value(m_database))
                                          : HostSession::defaultDemo();
        } catch (const platform::DbError& e) {
            // A location that cannot be parsed becomes a message like the others, so callers have
            // one way to see bad arguments.
            return e.message();
        }
        return {};
    }

    bool helpRequested() const { return m_parser.isSet(m_help); }
    QString helpText() const { return m_parser.helpText(); }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help{QStringLiteral("help")};
    QCommandLineOption m_database, m_language, m_user, m_company, m_init, m_scale, m_module,
        m_noOpen;
};

// Copies the checked options into a session and runs the window until the event loop ends. A
// session Failure is reported with its own exit code.
int runHost(QApplication& app, const HostOptions& o) {
    HostSession::Options options;
    options.where = o.where;
    options.defaultDemo = !o.databaseGiven;
    options.language = o.language;
    options.company = o.company;
    options.user = o.user;
    options.module = o.module;
    try {
        // Declared before the window, so it is destroyed after it: the window uses the session's
        // module for as long as it exists.
        HostSession session(QStringLiteral("velta-host"), options);
        session.open();
        session.loadModule();
        HostWindow window(session.module(), o.where.toString());
        window.show();
        // A zero timer fires once the event loop runs, after the window has been shown. The window
        // is also the timer's context, so the call is dropped if the window is gone by then.
        if (!o.noOpen)
            QTimer::singleShot(0, &window, [&window] { window.openReport(true); });
        return app.exec();
    } catch (const HostSession::Failure& f) {
        return fail(f.message, f.exitCode);
    }
}

} // namespace

// Picks the mode in a fixed order: the three commands, bad arguments, help, the demo build, then
// the window. Each mode creates its own kind of application object, so none may be created before
// the choice is made.
int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is reported with its
    // cause; by default the signal would end the process with no word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1 && qstrcmp(argv[1], "soap") == 0)
        return runSoapCommand(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return runReportCommand(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "preview") == 0)
        return runPreviewCommand(argc, argv);
    // Converted by hand because QCoreApplication::arguments() needs an application object, and
    // there is none yet.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // These setters are static and work without an application object, so the names are in place
    // before the default location is worked out in parse.
    QCoreApplication::setApplicationName(QStringLiteral("velta-host"));
    QCoreApplication::setOrganizationName(QStringLiteral("velta"));

    CommandLine cli;
    HostOptions options;
    const QString bad = cli.parse(arguments, options);
    // The search for a misplaced command starts at index 2, since one at index 1 was handled
    // above. In "velta-host --database X report", report is at index 3, and the message says that
    // it must come first. A full stop at the end of the parser's text is cut because the format
    // adds one.
    if (!bad.isEmpty()) {
        // "velta-host --database X report ..." reads the report's options as the host's.
        for (const char* command : {"report", "soap", "preview"})
            if (arguments.indexOf(QLatin1String(command), 2) > 0)
                return fail(QStringLiteral("%1. The command '%2' comes first: velta-host %2 "
                                           "[options] (see --help)")
                                .arg(bad.endsWith(QLatin1Char('.')) ? bad.chopped(1) : bad,
                                     QLatin1String(command)),
                            HostSession::BadArguments);
        return fail(bad + QStringLiteral(" (see --help)"), HostSession::BadArguments);
    }
    if (cli.helpRequested()) {
        // helpText() takes the program's name from the application object. The core application is
        // enough and needs no display.
        const QCoreApplication app(argc, argv);
        std::fputs(qPrintable(cli.helpText()), stdout);
        return 0;
    }

    // Builds at the location given with --database, or at the default demo location without it,
    // and exits without opening a session.
    if (options.initDemo) {
        // The company logos are drawn with fonts, which need the GUI application.
        DisplayCheck::useOffscreen();
        const QGuiApplication app(argc, argv);
        try {
            HostSession::buildDemo(QStringLiteral("velta-host"), options.where, options.scale);
        } catch (const std::exception& e) {
            return fail(QStringLiteral("cannot create the demo database: %1")
                            .arg(QString::fromUtf8(e.what())));
        }
        return 0;
    }

    // Asked before the QApplication is constructed, because Qt ends the process itself when its
    // platform plugin cannot start, and no exit code of ours would be returned.
    const QString noDisplay = DisplayCheck::missingDisplay();
    if (!noDisplay.isEmpty())
        return fail(noDisplay, HostSession::NoDisplay);
    QApplication app(argc, argv);
    return runHost(app, options);
}
