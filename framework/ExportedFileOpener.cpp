/*
 * Starts an external launcher program on a file and reports failure in two ways: a launcher that
 * does not start makes open() return false, one that ends badly later runs the callback from the
 * process's finished signal. The program name sits in one function-local static, so setLauncher()
 * affects every later open() call.
 */
#include "ExportedFileOpener.h"

#include "platform/ui/HandlerBoundary.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
QString& launcherProgram() {
    static QString program = QStringLiteral("xdg-open");
    return program;
}
} // namespace

void ExportedFileOpener::setLauncher(const QString& program) {
    launcherProgram() = program;
}

QString ExportedFileOpener::launcher() {
    return launcherProgram();
}

bool ExportedFileOpener::open(const QString& path, std::function<void()> failed) {
    // Owned by the application: the launcher may outlive the window that asked for it (some
    // launchers stay until the application they started is closed).
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(launcherProgram());
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed = std::move(failed)](int code, QProcess::ExitStatus status) {
                         // The process is still emitting this signal, so it is deleted from the
                         // event loop, not here.
                         process->deleteLater();
                         if ((code != 0 || status != QProcess::NormalExit) && failed)
                             platform::runHandler(process, failed);
                     });
    return true;
}
