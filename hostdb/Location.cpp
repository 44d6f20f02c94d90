#include "HostDb.h"

#include "platform/db/DbError.h"
#include "platform/db/HostNames.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace hostdb {

namespace {

/// The text as the user wrote it, but with any password of a URL masked, for messages.
QString redacted(const QString& text) {
    static const QRegularExpression password(u"^([A-Za-z][A-Za-z0-9+.-]*://[^:/@]*):[^@]*@"_s);
    QString copy = text;
    return copy.replace(password, u"\\1:***@"_s);
}

[[noreturn]] void rejectLocation(const QString& text, const QString& why) {
    throw platform::DbError(
        u"Invalid database location '%1' (%2): expected sqlite:DIR or "
        "postgresql://user[:password]@host[:port]/dbname"_s.arg(redacted(text), why));
}

Location parsePostgres(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        rejectLocation(text, u"malformed URL"_s);
    Location where;
    where.backend = Backend::PostgreSQL;
    where.user = url.userName(QUrl::FullyDecoded);
    where.password = url.password(QUrl::FullyDecoded);
    where.host = url.host(QUrl::FullyDecoded);
    where.port = url.port(5432);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    where.databaseName = path;
    if (where.user.isEmpty())
        rejectLocation(text, u"no user name"_s);
    if (where.host.isEmpty())
        rejectLocation(text, u"no host"_s);
    if (where.port <= 0 || where.port > 65535)
        rejectLocation(text, u"bad port"_s);
    if (where.databaseName.isEmpty() || where.databaseName.contains(u'/'))
        rejectLocation(text, u"no database name"_s);
    if (url.hasQuery() || url.hasFragment())
        rejectLocation(text, u"options are not supported"_s);
    return where;
}

} // namespace

const QStringList& schemaNames() {
    return platform::hostSchemas();
}

Location Location::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u"sqlite:"_s, Qt::CaseInsensitive)) {
        const QString dir = trimmed.mid(7);
        if (dir.isEmpty())
            rejectLocation(text, u"no folder"_s);
        Location where;
        where.backend = Backend::SQLite;
        where.sqliteDir = QDir::cleanPath(QDir(dir).absolutePath());
        return where;
    }
    if (trimmed.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) ||
        trimmed.startsWith(u"postgres://"_s, Qt::CaseInsensitive))
        return parsePostgres(trimmed);
    rejectLocation(text, u"unknown kind"_s);
}

QString Location::toString() const {
    if (backend == Backend::SQLite)
        return u"sqlite:"_s + sqliteDir;
    QUrl url;
    url.setScheme(u"postgresql"_s);
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    url.setPath(u"/"_s + databaseName);
    return url.toString();
}

} // namespace hostdb
