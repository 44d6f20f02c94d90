#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

/// A fresh, empty home folder (HOME) for one test, put back afterwards: no documents folder in
/// it, and nothing a test makes there reaches the real account.
class ScopedHome {
public:
    ScopedHome() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.path().toUtf8()); }
    ~ScopedHome() { qputenv("HOME", m_old); }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    QString path() const { return m_dir.path(); }
    /// The documents folder of this home when no user-dirs file names another.
    QString documents() const { return QDir(m_dir.path()).filePath(QStringLiteral("Documents")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace testsupport
