/*
 * Starts the gSOAP server program and turns its first output line into the port that endpoint()
 * uses. The constructor does all the waiting and keeps a failure as text, so a caller reads
 * error() before it uses endpoint(). In a build without VELTA_GSOAP_SERVER no process is started.
 */
#include "GsoapServerProcess.h"

#include <QDeadlineTimer>

namespace {

// How long a server may take to start listening before the test gives up on it; a failure
// bound, not a pause: the wait ends as soon as the port is printed.
constexpr int kStartLimitMs = 30000;

} // namespace

GsoapServerProcess::GsoapServerProcess(const QString& service, const QStringList& forms) {
    if (!(m_error = unavailable()).isEmpty())
        return;
#ifdef VELTA_GSOAP_SERVER
    // The server's stderr goes straight to the test's own, which leaves stdout alone to carry the
    // port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELTA_GSOAP_SERVER), QStringList{service} + forms);
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("cannot start %1: %2")
                      .arg(QStringLiteral(VELTA_GSOAP_SERVER), m_process.errorString());
        return;
    }
    // One deadline covers all the reads, so output that trickles in cannot extend the limit.
    QDeadlineTimer deadline(kStartLimitMs);
    // A read may bring only part of a line, hence the loop until a whole one is there.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running ||
            !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_error = QStringLiteral("the gSOAP server did not start listening");
            return;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    bool ok = false;
    // "port 40123" gives 40123; a line with another beginning leaves ok false and becomes the
    // error.
    if (line.startsWith("port "))
        m_port = line.mid(5).toInt(&ok);
    if (!ok || m_port <= 0)
        m_error = QStringLiteral("the gSOAP server said \"%1\"").arg(QString::fromUtf8(line));
#else
    Q_UNUSED(service);
    Q_UNUSED(forms);
#endif
}

GsoapServerProcess::~GsoapServerProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QUrl GsoapServerProcess::endpoint() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QString GsoapServerProcess::unavailable() {
#ifdef VELTA_GSOAP_MISSING
    return QStringLiteral("gSOAP: " VELTA_GSOAP_MISSING " (install the packages gsoap and "
                          "libgsoap-dev, scripts/deps.sh, and reconfigure)");
#else
    return {};
#endif
}

bool GsoapServerProcess::skipAllowed() {
    return qEnvironmentVariableIsSet("VELTA_SKIP_GSOAP") && !qEnvironmentVariableIsSet("CI");
}
