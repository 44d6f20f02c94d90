/*
 * Judges from environment variables and the existence of sockets, without connecting, whether Qt
 * will find a display. The platform named in QT_QPA_PLATFORM picks the probe: the X11 one, the
 * Wayland one, or either when nothing is named. Other platforms pass without a probe.
 */
#include "DisplayCheck.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool waylandAvailable() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    if (QDir::isAbsolutePath(name))
        return QFileInfo::exists(name);
    // A relative name such as wayland-0 is a socket inside XDG_RUNTIME_DIR; with that variable
    // unset there is no place to look, so the answer is no.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(name));
}

bool x11Available() {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return false;
    // host:N.S; a local display (no host, or "unix") has its socket in /tmp/.X11-unix.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString host = display.left(colon);
    if (!host.isEmpty() && host != QLatin1String("unix"))
        return true; // a display over the network: only connecting would tell
    if (host.isEmpty() && display.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(display.left(colon));
    // The screen part is dropped: for ":1.0" the number is "1" and the socket looked for is
    // /tmp/.X11-unix/X1.
    const QString number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + number);
}

} // namespace

QString DisplayCheck::missingDisplay() {
    const QString platform =
        qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    const bool wantsWayland = platform.startsWith(QLatin1String("wayland"));
    const bool wantsX11 = platform == QLatin1String("xcb");
    if (!platform.isEmpty() && !wantsWayland && !wantsX11)
        return {}; // offscreen, vnc, eglfs...: no display server involved
    // A platform named outright needs its own server: under xcb a running Wayland display does not
    // count.
    if (wantsX11       ? x11Available()
        : wantsWayland ? waylandAvailable()
                       : x11Available() || waylandAvailable())
        return {};
    return QStringLiteral("no display found (DISPLAY and WAYLAND_DISPLAY name no running display "
                          "server); the report window cannot be shown. Batch commands such as "
                          "--init-demo run without one.");
}

void DisplayCheck::useOffscreen() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}
