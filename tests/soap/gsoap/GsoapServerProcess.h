#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

/// The gSOAP test server as a child process: started on a free port of 127.0.0.1, known to
/// be listening once it has printed that port, ended (killed) with this object.
class GsoapServerProcess {
public:
    /// service: "cep" or "route"; forms: how the answers are written ("chunked",
    /// "defaultns"), gSOAP's defaults when none.
    explicit GsoapServerProcess(const QString& service, const QStringList& forms = {});
    ~GsoapServerProcess();
    GsoapServerProcess(const GsoapServerProcess&) = delete;
    GsoapServerProcess& operator=(const GsoapServerProcess&) = delete;

    /// Empty when the server runs; otherwise why it does not (the tests fail with it).
    const QString& error() const { return m_error; }
    QUrl endpoint() const;

    /// Why the round trips cannot run in this build (gSOAP missing when it was configured);
    /// empty when they can.
    static QString unavailable();
    /// True when the environment allows skipping the round trips of a build without gSOAP
    /// (VELTA_SKIP_GSOAP set, and never under CI).
    static bool skipAllowed();

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
