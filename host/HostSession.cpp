/*
 * Carries one run from the database to the module and back. open() builds the default demo if it
 * is defective, connects, checks access and completeness, then writes the session rows;
 * loadModule() comes after it, since it hands the driver of that open connection to the module.
 * close() undoes this in reverse, and the destructor calls it. Errors on the way in are turned
 * into Failure, which carries the exit code and the message.
 */
#include "HostSession.h"

#include "SessionWriter.h"

#include "platform/db/DbError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <cstdio>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

/// Why the database at where cannot be used as it stands (absent, cut short), or empty.
QString defectOf(const hostdb::Location& where) {
    // A connection name of its own keeps this probe apart from the session's connection, which is
    // opened later under m_connectionName.
    const QString name = u"velta-host-check"_s;
    QString defect;
    try {
        // The handle lives only inside this block: Qt wants no QSqlDatabase copy left when
        // removeDatabase() drops the connection below.
        QSqlDatabase db = hostdb::open(where, name);
        defect = hostdb::demoDefect(db);
        db.close();
    } catch (const std::exception& e) {
        // A failure to open counts as a defect too, so an absent database leads open() to build
        // one instead of ending the run.
        defect = what(e);
    }
    QSqlDatabase::removeDatabase(name);
    return defect;
}

// Device and inode tell a folder from another one later put under the same path, which comparing
// paths could not. Empty when the path cannot be read, for instance because it does not exist.
std::optional<QPair<quint64, quint64>> identity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qMakePair(quint64(st.st_dev), quint64(st.st_ino));
}

} // namespace

hostdb::Location HostSession::defaultDemo() {
    hostdb::Location where;
    where.backend = hostdb::Backend::SQLite;
    where.sqliteDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/velta/demo"_s;
    return where;
}

void HostSession::buildDemo(const QString& program, const hostdb::Location& where, int scale) {
    QElapsedTimer timer;
    timer.start();
    int lastPercent = -1;
    hostdb::buildDemo(where, hostdb::DemoOptions{scale, hostdb::DemoOptions{}.seed},
                      [&](qint64 done, qint64 total, const QString& stage) {
                          // Whole percent, rounded down: 1234 of 5000 steps gives 24. A total of
                          // zero gives 0 instead of a division by zero.
                          const int percent = total > 0 ? int(done * 100 / total) : 0;
                          // The line is redrawn only when the percentage moves, so a new stage
                          // within the same percent is not shown until the next step.
                          if (percent == lastPercent)
                              return;
                          lastPercent = percent;
                          // The carriage return rewrites the same terminal line, and the padding
                          // to 40 characters covers what a longer stage name left behind.
                          std::fprintf(stderr, "\r%s: demo data: %3d%% %-40s", qPrintable(program),
                                       percent, qPrintable(stage));
                          std::fflush(stderr);
                      });
    std::fprintf(stderr, "\r%s: demo data: 100%% done in %.1f s%-30s\n", qPrintable(program),
                 timer.elapsed() / 1000.0, "");
}

HostSession::HostSession(const QString& program, const Options& options)
    : m_program(program), m_options(options), m_connectionName(u"velta-host"_s) {}

HostSession::~HostSession() {
    close();
}

void HostSession::open() {
    const hostdb::Location& where = m_options.where;
    if (m_options.defaultDemo) {
        // Absent or cut short (a killed creation): built again, beside the old one and swapped
        // in only when complete.
        const QString defect = defectOf(where);
        if (!defect.isEmpty()) {
            std::fprintf(stderr, "%s: creating the demo database in %s (%s)\n",
                         qPrintable(m_program), qPrintable(where.sqliteDir), qPrintable(defect));
            try {
                buildDemo(m_program, where, 1);
            } catch (const std::exception& e) {
                // Failure does not derive from std::exception, so the catch blocks here let it
                // pass and a caller has to catch it by its own type.
                throw Failure{DatabaseFailed,
                              u"cannot create the demo database: %1"_s.arg(what(e))};
            }
        }
    }
    // Taken after the possible rebuild above; taken before it, the folder this run itself swapped
    // in would later be reported as a replacement.
    if (where.backend == hostdb::Backend::SQLite)
        m_opened = identity(where.sqliteDir);
    try {
        m_db = hostdb::open(where, m_connectionName);
    } catch (const std::exception& e) {
        throw Failure{DatabaseFailed,
                      u"cannot open the database %1: %2"_s.arg(where.toString(), what(e))};
    }
    // A missing grant is no incomplete demo: building it again would not help.
    const QString denied = hostdb::accessDefect(m_db);
    if (!denied.isEmpty())
        throw Failure{DatabaseFailed,
                      u"cannot read the database %1: %2 (a permission the database's "
                      "administrator grants)"_s.arg(where.toString(), denied)};
    // For a named database this is the first completeness check, and a defect ends the run: only
    // the default demo is ever rebuilt.
    const QString defect = hostdb::demoDefect(m_db);
    if (!defect.isEmpty())
        throw Failure{DatabaseFailed, u"the database %1 is incomplete: %2 (create it again with "
                                      "velta-host --init-demo)"_s.arg(where.toString(), defect)};
    try {
        hostdb::setSessionUser(m_db, m_options.user);
        SessionWriter::setCompany(m_db, where.backend, m_options.company);
        // Marked before writing: a write that fails half-way leaves rows to remove too.
        m_rowsWritten = true;
        SessionWriter::write(m_db,
                             SessionWriter::connectionParams(where, m_options.language,
                                                             m_options.company, m_options.user));
    } catch (const std::exception& e) {
        throw Failure{DatabaseFailed,
                      u"cannot open the database %1: %2"_s.arg(where.toString(), what(e))};
    }
}

void HostSession::loadModule() {
    const QString path =
        m_options.module.isEmpty() ? ModuleLoader::defaultPath() : m_options.module;
    if (!m_module.load(path))
        throw Failure{ModuleFailed,
                      u"cannot load the report module: %1"_s.arg(m_module.errorString())};
    try {
        // The module works on the session's own connection, so m_db has to stay open until the
        // module is released; close() keeps that order.
        m_module.dbSync(m_db.driver());
    } catch (const std::exception& e) {
        // Released at once, so that after a rejected connection no entry point can be called by
        // mistake; close() then finds nothing left to release.
        m_module.release();
        throw Failure{DatabaseFailed, u"the module rejected the connection: %1"_s.arg(what(e))};
    }
}

QStringList HostSession::databaseFiles() const {
    QStringList files;
    if (m_options.where.backend != hostdb::Backend::SQLite || !m_db.isOpen())
        return files;
    QSqlQuery q(m_db);
    if (!q.exec(u"PRAGMA database_list"_s))
        return files;
    while (q.next()) {
        const QString file = q.value(2).toString();
        if (file.isEmpty())
            continue;
        // Each schema file gives four names: x.db, x.db-journal, x.db-wal and x.db-shm.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            files << file + QLatin1String(suffix);
    }
    return files;
}

QString HostSession::replacedDemo() const {
    // m_opened is empty for a server or before open(), and then nothing is reported. close()
    // leaves it set, so the question can still be asked after the connection is gone.
    if (!m_opened || identity(m_options.where.sqliteDir) == m_opened)
        return {};
    return u"the demo database %1 was replaced (velta-host --init-demo) while this run used it"_s
        .arg(m_options.where.toString());
}

// The order matters: the module goes first because it still holds the driver, then the session
// rows are removed while the connection is open, and the connection goes last. The flags and
// handles are reset on the way, so a second call finds nothing to do.
void HostSession::close() {
    m_module.release();
    if (m_db.isOpen() && m_rowsWritten) {
        // The session rows hold this session's connection parameters: they go on every way out.
        try {
            SessionWriter::write(m_db, {});
        } catch (const std::exception& e) {
            // Reported and not thrown on, because close() also runs from the destructor, where an
            // escaping exception would terminate the program.
            std::fprintf(stderr, "%s: cannot remove the session rows: %s\n", qPrintable(m_program),
                         e.what());
        }
    }
    m_rowsWritten = false;
    if (m_db.isValid()) {
        m_db.close();
        // Assigning an empty handle drops the member's hold on the connection, which
        // removeDatabase() needs before it can discard it cleanly.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}
