/*
 * Gives a SQLite connection the session routines of the host database as SQL functions.
 * Installation creates one SessionState, and each function that needs it receives its own shared
 * handle as SQLite user data, so what one routine sets another reads later. Routines that need
 * tables run their statements on the calling connection, and bodies that can throw DbError run
 * inside a wrapper that turns it into an SQL error. Inconsistencies are queued in memory first;
 * saving, validating and clearing them are separate calls. The state belongs to the connection's
 * functions and is not stored in the database, so a rollback does not undo it.
 */
#include "SqliteRoutines.h"

#include "ErrorMessages.h"
#include "RoleCheck.h"
#include "SqliteOracleFunctions.h"

#include "platform/db/DbError.h"
#include "platform/db/HostNames.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

namespace {

// One queued entry. The fields stand in the order of the columns that gravaInconsistencia inserts.
struct PendingInconsistency {
    qint64 empresa = 0;
    QString data; // 'YYYY-MM-DD'
    qint64 chave = 0;
    QString especie;
    QString documento;
    QString descricao;
};

/// What the host's Oracle session keeps per connection.
struct SessionState {
    // A double, since the setter accepts fractions; getEmpresa returns whole values as integers.
    double empresa = 0;
    // Seconds added to the base time, whether that is the live clock or a frozen one.
    qint64 clockOffset = 0;
    // Empty while the clock runs live; a value here stops it at that moment.
    std::optional<QDateTime> clockBase;
    QString user = u"VELTA"_s;
    QString enabledRole;
    std::vector<PendingInconsistency> pending;
    /// The session table's rows of this connection: [NAME, C_VALUE, N_VALUE] each.
    QJsonArray sessionRows;
    /// Tells this connection's rows of the session table from other connections'.
    QString sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

using StateHandle = std::shared_ptr<SessionState>;

// The user data points to a shared_ptr on the heap, hence the two dereferences. This works only in
// functions registered with a StateHandle; upper and lower are registered without one.
SessionState& stateOf(sqlite3_context* ctx) {
    return **static_cast<StateHandle*>(sqlite3_user_data(ctx));
}

QString textArg(sqlite3_value* v) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Empty text stays an empty string here, unlike in the Oracle functions, whose helper of the same
// name turns it into NULL.
void resultText(sqlite3_context* ctx, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

/// A statement on the function's own connection; finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db) {
        // When prepare fails SQLite leaves the statement pointer null, so nothing leaks although
        // the destructor does not run after a throw from the constructor.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw platform::DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, const QString& text) {
        // A null QString, which is what textArg yields for SQL NULL, is bound as NULL again, while
        // an empty one is bound as ''.
        if (text.isNull()) {
            sqlite3_bind_null(m_stmt, i);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 n) { sqlite3_bind_int64(m_stmt, i, n); }
    /// Steps once; true when a row is there.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw platform::DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    // Makes the statement ready to be bound and run again; the previous bindings stay until they
    // are overwritten.
    void reset() { sqlite3_reset(m_stmt); }
    QString text(int col) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, col)) : QString();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

/// Runs a routine's body; an exception becomes the SQL error of the call (no exception may
/// cross SQLite's C frames).
template <typename Body> void guarded(sqlite3_context* ctx, Body body) {
    // DbError is caught first so that its own message reaches the SQL error; the last handler
    // covers exceptions that carry no message.
    try {
        body();
    } catch (const platform::DbError& e) {
        resultError(ctx, e.message());
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "unexpected failure in a host routine", -1);
    }
}

// VELTA.PKG_VELTA ---------------------------------------------------------------------------

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    const double n = stateOf(ctx).empresa;
    // 2.0 is returned as the integer 2, so it prints and compares as a whole number.
    if (n == double(qint64(n)))
        sqlite3_result_int64(ctx, qint64(n));
    else
        sqlite3_result_double(ctx, n);
}

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A text argument ('2') counts as its number, as Oracle's implicit conversion does.
    sqlite3_value_numeric_type(argv[0]);
    // NULL resets the value to 0, the one a new session starts with.
    stateOf(ctx).empresa = isNull(argv[0]) ? 0 : sqlite3_value_double(argv[0]);
    sqlite3_result_null(ctx);
}

// The call is accepted for the sake of the SQL that makes it; it returns NULL and leaves the
// session unchanged.
void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_null(ctx);
}

// SYSDATE, USER, session control -----------------------------------------------------------

void sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    const SessionState& s = stateOf(ctx);
    // A frozen base does not advance: until the clock is set again, each call returns the same
    // base plus the same offset.
    QDateTime base = s.clockBase ? *s.clockBase : QDateTime::currentDateTime();
    // Drops the milliseconds of the live clock, as an Oracle date holds whole seconds.
    base.setTime(QTime(base.time().hour(), base.time().minute(), base.time().second()));
    resultText(ctx, base.addSecs(s.clockOffset).toString(u"yyyy-MM-dd HH:mm:ss"_s));
}

void setClock(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        SessionState& s = stateOf(ctx);
        s.clockOffset = sqlite3_value_int64(argv[0]);
        // A NULL base brings back the live clock, with the new offset still added to it.
        if (isNull(argv[1])) {
            s.clockBase.reset();
        } else {
            // The text must have exactly this form, so a date without a time is refused. It is
            // read as local time, matching the live clock used in sysdate.
            const QDateTime base =
                QDateTime::fromString(textArg(argv[1]), u"yyyy-MM-dd HH:mm:ss"_s);
            if (!base.isValid())
                throw platform::DbError(
                    u"velta_set_clock: invalid base '%1'"_s.arg(textArg(argv[1])));
            s.clockBase = base;
        }
        sqlite3_result_null(ctx);
    });
}

void dbUser(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, stateOf(ctx).user);
}

void setUser(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Names are kept in upper case. NULL and blank text both end as an empty string and select
    // VELTA, the user a session starts with.
    const QString user = textArg(argv[0]).trimmed().toUpper();
    stateOf(ctx).user = user.isEmpty() ? u"VELTA"_s : user;
    sqlite3_result_null(ctx);
}

// Hashes the given password with the role's stored salt and compares it with the stored hash. The
// role is enabled only after a match, so a refused call leaves the previous one in place.
void setRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const QString role = textArg(argv[0]).trimmed().toUpper();
        const QString password = textArg(argv[1]);
        Statement q(sqlite3_context_db_handle(ctx),
                    "SELECT SALT, HASH FROM velta.ROLE_SENHA WHERE NOME_ROLE = ?");
        q.bind(1, role);
        const bool known = q.step();
        // The order of the tests matters: the columns may be read only when step found a row. An
        // unknown role, a NULL password and a wrong one all give the same message.
        if (!known || isNull(argv[1]) || roleHash(q.text(0), password) != q.text(1))
            throw platform::DbError(roleRefusedMessage(role));
        stateOf(ctx).enabledRole = role;
        sqlite3_result_null(ctx);
    });
}

// velta.pkg_erro ----------------------------------------------------------------------------

void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        // NULL gives NULL without reading the mapping table.
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        // The mapping is data of the schema, read on every call like the PL/pgSQL twin does.
        Statement q(sqlite3_context_db_handle(ctx),
                    "SELECT ORDEM, PADRAO, MENSAGEM FROM velta.ERRO_MENSAGEM ORDER BY ORDEM");
        QList<ErrorMapping> rows;
        while (q.step())
            rows.append(ErrorMapping{q.text(0).toInt(), q.text(1), q.text(2)});
        resultText(ctx, readableMessage(textArg(argv[0]), rows));
    });
}

// VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL -----------------------------------------------------

void registra(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        PendingInconsistency p;
        // A NULL number is read as 0, whereas NULL texts stay null and are later inserted as NULL.
        p.empresa = sqlite3_value_int64(argv[0]);
        // Keeps the day only: '2024-05-10 00:00:00' becomes '2024-05-10'.
        p.data = textArg(argv[1]).left(10);
        p.chave = sqlite3_value_int64(argv[2]);
        p.especie = textArg(argv[3]);
        p.documento = textArg(argv[4]);
        p.descricao = textArg(argv[5]);
        stateOf(ctx).pending.push_back(std::move(p));
        sqlite3_result_null(ctx);
    });
}

void gravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    guarded(ctx, [&] {
        Statement q(sqlite3_context_db_handle(ctx),
                    "INSERT INTO velta_fis.INCONSISTENCIA_CONTABILIZACAO "
                    "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                    "VALUES (?, ?, ?, ?, ?, ?)");
        // The queue is left as it is after saving, so valida still counts these entries until
        // zeraInconsistencia clears them. With an empty queue nothing is inserted.
        for (const PendingInconsistency& p : stateOf(ctx).pending) {
            q.bind(1, p.empresa);
            q.bind(2, p.data);
            q.bind(3, p.chave);
            q.bind(4, p.especie);
            q.bind(5, p.documento);
            q.bind(6, p.descricao);
            // An INSERT yields no row, so the return value says nothing; a failure throws and ends
            // the loop.
            q.step();
            // SQLite refuses to bind values to a statement that has been stepped and not reset, so
            // the next entry depends on this.
            q.reset();
        }
        sqlite3_result_null(ctx);
    });
}

void sessaoId(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, stateOf(ctx).sessionId);
}

/// A column value as the session rows keep it; numbers compare by value whatever their
/// storage class, as the host's NUMBER does.
QJsonValue sessionValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QJsonValue(QJsonValue::Null);
    case SQLITE_INTEGER:
        return QJsonValue(double(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QJsonValue(sqlite3_value_double(v));
    default:
        return QJsonValue(textArg(v));
    }
}

// Takes three consecutive values from argv on, which lets sessionUpdate build its second row from
// argv + 3.
QJsonArray sessionRow(sqlite3_value** argv) {
    return QJsonArray{sessionValue(argv[0]), sessionValue(argv[1]), sessionValue(argv[2])};
}

// The rows leave as one JSON array of arrays, for example [["A","x",null]]; a session without rows
// gives [].
void sessionRows(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QString::fromUtf8(
                        QJsonDocument(stateOf(ctx).sessionRows).toJson(QJsonDocument::Compact)));
}

void sessionInsert(sqlite3_context* ctx, int, sqlite3_value** argv) {
    stateOf(ctx).sessionRows.append(sessionRow(argv));
    sqlite3_result_null(ctx);
}

// A row has no key, so it is found by all three values, and every equal row is removed. A null
// equals a null here, unlike with SQL's = operator.
void sessionDelete(sqlite3_context* ctx, int, sqlite3_value** argv) {
    QJsonArray& rows = stateOf(ctx).sessionRows;
    const QJsonArray gone = sessionRow(argv);
    // Going backwards keeps a removal from shifting the rows still to be checked.
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        if (rows.at(i).toArray() == gone)
            rows.removeAt(i);
    sqlite3_result_null(ctx);
}

// The first three arguments are the old row and the last three the new one. Every row equal to the
// old one is replaced in place, so the count and order of the rows stay the same.
void sessionUpdate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    QJsonArray& rows = stateOf(ctx).sessionRows;
    const QJsonArray old = sessionRow(argv);
    const QJsonArray now = sessionRow(argv + 3);
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).toArray() == old)
            rows.replace(i, now);
    sqlite3_result_null(ctx);
}

// Empties the queue in memory only; rows already saved to the table remain.
void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    stateOf(ctx).pending.clear();
    sqlite3_result_null(ctx);
}

// Passes with NULL when nothing is queued and otherwise fails the calling statement with the count
// in the message. It does not clear the queue, so it keeps failing until zeraInconsistencia runs.
void valida(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto count = stateOf(ctx).pending.size();
    if (count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    resultError(ctx, u"ORA-20900: CTB_ONLINE - A contabilização on-line rejeitou a operação: "
                     "há %1 inconsistência(s) contábil(eis) pendente(s)."_s.arg(count));
}

// SQLite's own UPPER and LOWER change ASCII letters only; the host's database changes every
// letter, so a search for "maringá" in capitals finds "Maringá".
void caseText(sqlite3_context* ctx, sqlite3_value* v, bool upper) {
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = textArg(v);
    // Qt maps case by Unicode rules and not by the workstation's locale. The text can grow: 'ß'
    // becomes 'SS' in capitals.
    resultText(ctx, upper ? text.toUpper() : text.toLower());
}

void upperText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    caseText(ctx, argv[0], true);
}

void lowerText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    caseText(ctx, argv[0], false);
}

using Routine = void (*)(sqlite3_context*, int, sqlite3_value**);

using platform::HostRoutine;

struct RoutineDef {
    HostRoutine id;
    int args;
    Routine fn;
};

const RoutineDef kRoutines[] = {
    {HostRoutine::GetEmpresa, 0, getEmpresa},
    {HostRoutine::SetEmpresa, 1, setEmpresa},
    {HostRoutine::SetNlsParameters, 0, setNlsParameters},
    {HostRoutine::Sysdate, 0, sysdate},
    {HostRoutine::User, 0, dbUser},
    {HostRoutine::SetRole, 2, setRole},
    {HostRoutine::SetClock, 2, setClock},
    {HostRoutine::SetUser, 1, setUser},
    {HostRoutine::MensagemErro, 1, mensagemErro},
    {HostRoutine::InconsistenciaRegistra, 6, registra},
    {HostRoutine::InconsistenciaGrava, 0, gravaInconsistencia},
    {HostRoutine::InconsistenciaZera, 0, zeraInconsistencia},
    {HostRoutine::InconsistenciaValida, 0, valida},
    {HostRoutine::SessaoId, 0, sessaoId},
};

// Deletes one function's handle; the SessionState itself goes with the last handle.
void releaseState(void* p) {
    delete static_cast<StateHandle*>(p);
}

} // namespace

void installSqliteRoutines(sqlite3* handle) {
    // Each installation starts a fresh session. Running it again on the same connection replaces
    // the functions, and the earlier state, queue and session rows are released with them.
    const auto state = std::make_shared<SessionState>();
    // These routines are not marked deterministic: their results depend on the session or have
    // side effects, so SQLite must not reuse an earlier one.
    for (const RoutineDef& r : kRoutines) {
        const QByteArray name = platform::hostRoutineName(r.id, platform::Dialect::SQLite).toUtf8();
        // Each registration owns a reference; SQLite releases it when the function is
        // replaced or the connection closes (also when the registration itself fails).
        const int rc = sqlite3_create_function_v2(handle, name.constData(), r.args, SQLITE_UTF8,
                                                  new StateHandle(state), r.fn, nullptr, nullptr,
                                                  releaseState);
        if (rc != SQLITE_OK)
            throw platform::DbError(u"Cannot install the host routine %1: %2"_s.arg(
                QString::fromUtf8(name), QString::fromUtf8(sqlite3_errmsg(handle))));
    }
    const struct {
        const char* name;
        int args;
        Routine fn;
    } sessionTable[] = {{kSessionRowsFunction, 0, sessionRows},
                        {kSessionInsertFunction, 3, sessionInsert},
                        {kSessionDeleteFunction, 3, sessionDelete},
                        {kSessionUpdateFunction, 6, sessionUpdate}};
    // These functions get handles to the same state as the routines above, but their names come
    // from constants and not from hostRoutineName.
    for (const auto& f : sessionTable) {
        if (sqlite3_create_function_v2(handle, f.name, f.args, SQLITE_UTF8, new StateHandle(state),
                                       f.fn, nullptr, nullptr, releaseState) != SQLITE_OK)
            throw platform::DbError(u"Cannot install the routine %1: %2"_s.arg(
                QString::fromUtf8(f.name), QString::fromUtf8(sqlite3_errmsg(handle))));
    }
    // Letter case as the host's database folds it (not ASCII only); these replace SQLite's own.
    const struct {
        const char* name;
        Routine fn;
    } caseFolds[] = {{"upper", upperText}, {"lower", lowerText}};
    // The result depends on the argument alone, so these two can be marked deterministic and need
    // no session state.
    for (const auto& f : caseFolds) {
        if (sqlite3_create_function_v2(handle, f.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       nullptr, f.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw platform::DbError(u"Cannot install the routine %1: %2"_s.arg(
                QString::fromUtf8(f.name), QString::fromUtf8(sqlite3_errmsg(handle))));
    }
    installSqliteOracleFunctions(handle);
}

// Preparing a call resolves the function's name without running it, so an unknown routine shows as
// a prepare error. Only the user routine is probed, standing for the whole set.
bool sqliteRoutinesInstalled(sqlite3* handle) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray probe =
        "SELECT " +
        platform::hostRoutineName(HostRoutine::User, platform::Dialect::SQLite).toUtf8() + "()";
    const int rc = sqlite3_prepare_v2(handle, probe.constData(), -1, &stmt, nullptr);
    // Does nothing when prepare failed and stmt is still null.
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK;
}

} // namespace hostdb::detail
