#include "OracleRunner.h"

#include "platform/db/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace oraclerunner {

using platform::Dialect;
using platform::SqlTranslator;

static Dialect dialectOf(Backend b) {
    return b == Backend::SQLite ? Dialect::SQLite : Dialect::PostgreSQL;
}

/// What the Query class does when it binds: dates as ISO text on SQLite, QDate on PostgreSQL;
/// whole numbers as integers, empty text as NULL.
static QVariant bindable(const Param& p, Backend backend) {
    if (p.type == ParamType::Date && !p.value.isNull() && backend == Backend::SQLite)
        return p.value.toDate().toString(Qt::ISODate);
    return SqlTranslator::bindingValue(SqlTranslator::bindingType(p.type, p.value), p.value);
}

/// One value as comparable text: numbers without trailing zeros, dates in ISO form.
QString canonical(const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 12);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        // SQLite writes a date at midnight without its time, as the host's tables hold it.
        return v.toDateTime().time() == QTime(0, 0)
                   ? v.toDateTime().date().toString(Qt::ISODate)
                   : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

/// Translates and runs every statement with plain QSqlQuery, binding positionally from
/// paramOrder; the rows are those of the last statement.
Result runOracle(QSqlDatabase db, Backend backend, const QString& oracle,
                 const std::vector<Param>& params, platform::JoinOrder joinOrder) {
    QHash<QString, ParamType> types;
    QSet<QString> wholeNumberTexts;
    for (const Param& p : params) {
        types.insert(QString::fromLatin1(p.name).toUpper(),
                     SqlTranslator::bindingType(p.type, p.value));
        if (p.type == ParamType::Text && SqlTranslator::isPlainWholeNumber(p.value))
            wholeNumberTexts.insert(QString::fromLatin1(p.name).toUpper());
    }
    const auto statements =
        SqlTranslator::translate(oracle, dialectOf(backend), types, wholeNumberTexts, joinOrder);
    Result result;
    for (const auto& st : statements) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!q.prepare(st.sql))
            throw platform::DbError(q.lastError().text() + QStringLiteral("\n") + st.sql);
        for (int i = 0; i < st.paramOrder.size(); ++i) {
            const QString& name = st.paramOrder[i];
            if (st.literalValues.contains(name)) {
                q.bindValue(i, st.literalValues.value(name));
                continue;
            }
            const auto it = std::find_if(params.begin(), params.end(), [&](const Param& p) {
                return name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0;
            });
            if (it == params.end())
                throw platform::DbError(QStringLiteral("no value for ") + name);
            q.bindValue(i, bindable(*it, backend));
        }
        if (!q.exec())
            throw platform::DbError(q.lastError().text() + QStringLiteral("\n") + st.sql);
        result = Result();
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c)
            result.columns << st.oracleColumnName(rec.fieldName(c));
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < rec.count(); ++c)
                values << canonical(q.value(c));
            result.rows.push_back(values.join(u'|').toStdString());
            result.values.push_back(values);
        }
        // SQLite reports an error raised while it steps through the rows here.
        if (q.lastError().isValid())
            throw platform::DbError(q.lastError().text() + QStringLiteral("\n") + st.sql);
    }
    return result;
}

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw platform::DbError(q.lastError().text() + QStringLiteral("\n") + sql);
}

} // namespace oraclerunner
