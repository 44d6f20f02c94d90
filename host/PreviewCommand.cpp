/*
 * Runs the preview subcommand in one pass: arguments, display, application object, module, then
 * the module's archive preview, whose result becomes the exit code. Each step that fails prints
 * one line to stderr and ends the command with the code of its kind. No database connection is
 * made or handed to the module.
 */
#include "PreviewCommand.h"

#include "platform/db/ArgumentText.h"

#include "DisplayCheck.h"
#include "ModuleLoader.h"
#include "module/VeltaModuleApi.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

namespace {

int fail(const QString& message, int code) {
    std::fprintf(stderr, "velta-host preview: %s\n", qPrintable(message));
    return code;
}

} // namespace

int runPreviewCommand(int argc, char** argv) {
    QStringList arguments;
    // Only the subcommand word is left out. argv[0] stays, because QCommandLineParser takes the
    // first entry for the program name and skips it.
    for (int i = 0; i < argc; ++i)
        if (i != 1)
            arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption archive(
        QStringLiteral("archive"),
        QStringLiteral("Report archive to show (default: ReportArchive.raf in the documents "
                       "folder)"),
        QStringLiteral("file"));
    const QCommandLineOption module(
        QStringLiteral("module"), QStringLiteral("Report module to load"), QStringLiteral("path"));
    parser.addOptions({archive, module});
    // parse() reports a bad option by returning false, where process() would end the program
    // itself with its own message and code.
    if (!parser.parse(arguments))
        return fail(platform::ArgumentText::escaped(parser.errorText(), 200), 2);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1")
                        .arg(platform::ArgumentText::quoted(parser.positionalArguments().first())),
                    2);

    // Has to come before QApplication is constructed, which would abort the process without a
    // display.
    const QString noDisplay = DisplayCheck::missingDisplay();
    if (!noDisplay.isEmpty())
        return fail(noDisplay, 4);
    // Needed before the module is looked up as well: ModuleLoader::defaultPath() asks for the
    // application's folder, which Qt knows only once this object exists.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velta-host"));
    const QString file =
        parser.isSet(archive)
            ? parser.value(archive)
            : QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                  .filePath(QStringLiteral("ReportArchive.raf"));
    ModuleLoader loader;
    const QString path = parser.isSet(module) ? parser.value(module) : ModuleLoader::defaultPath();
    if (!loader.load(path))
        return fail(QStringLiteral("cannot load the report module: %1").arg(loader.errorString()),
                    3);
    const auto preview =
        reinterpret_cast<VeltaPreviewArchiveFn>(loader.resolve(veltaapi::kPreviewArchive));
    if (!preview) {
        loader.release();
        return fail(QStringLiteral("the report module cannot show an archive"), 3);
    }
    char error[2048];
    // Kept in a variable so that the bytes behind constData() stay valid during the call.
    const QByteArray utf8 = file.toUtf8();
    const int rc = preview(utf8.constData(), error, int(sizeof error));
    // The error text sits in this function's own buffer, so it can still be read after the library
    // is unloaded.
    loader.release();
    if (rc != 0)
        return fail(QString::fromUtf8(error), 1);
    return 0;
}
