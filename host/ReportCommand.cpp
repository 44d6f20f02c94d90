/*
 * Runs one report from the command line and ends with an exit code. The words are parsed and the
 * database location resolved first; only then is a session opened, its module loaded and the
 * module's batch export called by generate. Standard output carries just the finished file's
 * absolute path, or the usage text when help is asked for, while progress, timings and errors go
 * to standard error. Exceptions from the session become exit codes in runReportCommand, and a code
 * returned by the export is passed on unchanged.
 */
#include "ReportCommand.h"

#include "DisplayCheck.h"
#include "HostSession.h"
#include "ReportArguments.h"
#include "module/VeltaModuleApi.h"

#include "platform/db/DbError.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kProgram = u"velta-host report"_s;

int fail(const QString& message, int code) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(message));
    return code;
}

// Handed to the batch export as its callback. The first argument is the context pointer, for which
// generate passes null, so it is ignored.
void progress(void*, const char* text) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), text);
    std::fflush(stderr);
}

/// The same file for the system: a link, "..", or another spelling of the path leads to it.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    // Not there yet: the same name in the same folder.
    const QString da = QFileInfo(fa.absolutePath()).canonicalFilePath();
    const QString db = QFileInfo(fb.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist, so without the first test two
    // different missing folders would compare equal.
    return !da.isEmpty() && da == db && fa.fileName() == fb.fileName();
}

// Needs a session on which open() and loadModule() have already succeeded, since it resolves the
// export from the loaded module.
int generate(HostSession& session, const ReportArguments& args) {
    // The output replaces its file when complete: one of the database's own would be lost.
    for (const QString& file : session.databaseFiles())
        if (sameFile(args.outputFile, file))
            return fail(u"%1 is a file of the database being read (%2); choose another name"_s.arg(
                            QFileInfo(args.outputFile).absoluteFilePath(), file),
                        HostSession::BadArguments);
    // resolve() gives an untyped function pointer, so the compiler cannot check that VeltaBatchFn
    // matches the module's real signature; the two must change together.
    const auto batch = reinterpret_cast<VeltaBatchFn>(session.module().resolve(veltaapi::kBatch));
    if (!batch)
        return fail(u"the report module has no batch export"_s, HostSession::ModuleFailed);
    std::fprintf(stderr, "%s: generating on %s\n", qPrintable(kProgram),
                 qPrintable(session.options().where.toString()));
    QElapsedTimer timer;
    timer.start();
    char error[2048];
    // Filled by the export and printed below: milliseconds of query, milliseconds of layout and
    // writing, pages, rows.
    long long times[4] = {0, 0, 0, 0};
    // One JSON object: a file name is one string, whatever characters it holds.
    const QByteArray request = QJsonDocument(args.request).toJson(QJsonDocument::Compact);
    const int rc = batch(request.constData(), &progress, nullptr, error, int(sizeof error), times);
    // When the session reports that the demo was replaced, that message leads and the module's own
    // error follows in brackets.
    if (rc != 0) {
        const QString replaced = session.replacedDemo();
        return fail(replaced.isEmpty() ? QString::fromUtf8(error)
                                       : u"%1; run the report again (%2)"_s.arg(
                                             replaced, QString::fromUtf8(error)),
                    rc);
    }
    std::fprintf(stderr,
                 "%s: query %lld ms, layout and writing %lld ms, %lld pages, %lld rows, "
                 "total %.1f s\n",
                 qPrintable(kProgram), static_cast<long long>(times[0]),
                 static_cast<long long>(times[1]), static_cast<long long>(times[2]),
                 static_cast<long long>(times[3]), timer.elapsed() / 1000.0);
    // Reached only on success, so a script that captures standard output gets either a path or
    // nothing.
    std::printf("%s\n", qPrintable(QFileInfo(args.outputFile).absoluteFilePath()));
    return 0;
}

} // namespace

int runReportCommand(int argc, char** argv) {
    // Must come before the QApplication, whose constructor chooses the platform plugin.
    DisplayCheck::useOffscreen();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"velta-host"_s);
    QApplication::setOrganizationName(u"velta"_s);

    // Drops the program name and the word "report".
    QStringList words = app.arguments().mid(2);
    // Tested before parsing, so help is shown even when other words would be refused.
    if (words.contains(u"--help"_s) || words.contains(u"-h"_s)) {
        std::printf("%s\n", qPrintable(ReportArguments::usage()));
        return 0;
    }
    ReportArguments args;
    HostSession::Options options;
    try {
        args = ReportArguments::parse(words);
        options.defaultDemo = !args.databaseGiven;
        options.where = options.defaultDemo ? HostSession::defaultDemo()
                                            : hostdb::Location::parse(args.database);
    } catch (const std::invalid_argument& e) {
        fail(QString::fromUtf8(e.what()), HostSession::BadArguments);
        std::fprintf(stderr, "%s\n", qPrintable(ReportArguments::usage()));
        return HostSession::BadArguments;
    } catch (const platform::DbError& e) {
        return fail(e.message(), HostSession::BadArguments);
    }
    options.language = args.language;
    options.company = args.company;
    options.user = args.user;
    options.module = args.modulePath;
    try {
        HostSession session(kProgram, options);
        session.open();
        session.loadModule();
        return generate(session, args);
    } catch (const HostSession::Failure& f) {
        return fail(f.message, f.exitCode);
    } catch (const std::exception& e) {
        // A Failure brings its own exit code; other standard exceptions count as a database
        // failure.
        return fail(QString::fromUtf8(e.what()), HostSession::DatabaseFailed);
    }
}
