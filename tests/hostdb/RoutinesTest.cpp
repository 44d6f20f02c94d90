// The host's routines on both backends, called the way the translated statements call them.
#include "hostdb/HostDb.h"
#include "hostdb/PgRoutines.h"
#include "platform/db/DbError.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/HostNames.h"
#include "tests/support/TestDatabase.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using hostdb::Backend;
using testsupport::TestDatabase;

namespace {

/// The backend's name of a host routine written the Oracle way (SCHEMA.PACKAGE.ROUTINE).
QString routine(Backend backend, const QString& oracleName) {
    QString name = oracleName.toLower();
    if (backend == Backend::SQLite)
        return name.replace(u'.', u'_');
    const qsizetype dot = name.indexOf(u'.');
    return name.left(dot + 1) + name.mid(dot + 1).replace(u'.', u'_');
}

/// Runs sql; the first column of the first row, or the backend's error text in *error.
QVariant run(QSqlDatabase db, const QString& sql, const QVariantList& values = {},
             QString* error = nullptr) {
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok) {
        if (error)
            *error = q.lastError().databaseText();
        else
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

class Routines : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_db = std::make_unique<TestDatabase>(GetParam());
        m_main = m_db->db();
    }
    QSqlDatabase& db() { return m_main; }
    QString fn(const QString& oracleName) { return routine(GetParam(), oracleName); }
    QString sysdateSql() {
        return GetParam() == Backend::SQLite
                   ? u"SELECT velta_sysdate()"_s
                   : u"SELECT to_char(velta.sysdate(), 'YYYY-MM-DD HH24:MI:SS')"_s;
    }
    QString userSql() {
        return GetParam() == Backend::SQLite ? u"SELECT velta_user()"_s
                                             : u"SELECT velta.db_user()"_s;
    }
    QString setRoleSql() {
        return GetParam() == Backend::SQLite ? u"SELECT velta_set_role(?, ?)"_s
                                             : u"SELECT velta.set_role(?, ?)"_s;
    }
    QVariant empresa(QSqlDatabase c) {
        return run(c, u"SELECT "_s + fn(u"VELTA.PKG_VELTA.GET_EMPRESA"_s) + u"()"_s);
    }
    int inconsistencyRows() {
        return run(db(), u"SELECT count(*) FROM velta_fis.inconsistencia_contabilizacao"_s).toInt();
    }

    std::unique_ptr<TestDatabase> m_db;
    QSqlDatabase m_main;
};

INSTANTIATE_TEST_SUITE_P(Backends, Routines, testsupport::allBackends(), testsupport::backendName);

// The company belongs to the session: a second connection neither sees nor changes it.
TEST_P(Routines, CompanyIsPerSession) {
    QSqlDatabase other = m_db->openAnother();
    EXPECT_EQ(empresa(db()).toInt(), 0) << "never set";
    run(db(), u"SELECT "_s + fn(u"VELTA.PKG_VELTA.SET_EMPRESA"_s) + u"(2)"_s);
    EXPECT_EQ(empresa(db()).toInt(), 2);
    EXPECT_EQ(empresa(other).toInt(), 0);
    run(other, u"SELECT "_s + fn(u"VELTA.PKG_VELTA.SET_EMPRESA"_s) + u"(3)"_s);
    EXPECT_EQ(empresa(db()).toInt(), 2);
    EXPECT_EQ(empresa(other).toInt(), 3);
    run(db(), u"SELECT "_s + fn(u"VELTA.SET_NLS_PARAMETERS"_s) + u"()"_s);
}

// SYSDATE: a frozen base plus the offset, exactly; otherwise the workstation's clock.
TEST_P(Routines, SysdateFollowsOffsetAndFrozenBase) {
    const QDateTime base(QDate(2026, 12, 15), QTime(10, 20, 30));
    hostdb::setClock(db(), 3 * 3600 + 1, base);
    EXPECT_EQ(run(db(), sysdateSql()).toString(), u"2026-12-15 13:20:31"_s);
    hostdb::setClock(db(), -86400, base);
    EXPECT_EQ(run(db(), sysdateSql()).toString(), u"2026-12-14 10:20:30"_s);

    hostdb::setClock(db(), 0);
    const QDateTime live =
        QDateTime::fromString(run(db(), sysdateSql()).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    EXPECT_LE(qAbs(live.secsTo(QDateTime::currentDateTime())), 5);
    hostdb::setClock(db(), 3 * 3600);
    const QDateTime ahead =
        QDateTime::fromString(run(db(), sysdateSql()).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    EXPECT_NEAR(double(QDateTime::currentDateTime().secsTo(ahead)), 3 * 3600.0, 5.0);

    // The other session keeps the real clock.
    QSqlDatabase other = m_db->openAnother();
    const QDateTime otherNow =
        QDateTime::fromString(run(other, sysdateSql()).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    EXPECT_LE(qAbs(otherNow.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_P(Routines, UserDefaultsToVeltaAndFollowsTheSession) {
    EXPECT_EQ(run(db(), userSql()).toString(), u"VELTA"_s);
    hostdb::setSessionUser(db(), u"vendedor"_s);
    EXPECT_EQ(run(db(), userSql()).toString(), u"VENDEDOR"_s);
    QSqlDatabase other = m_db->openAnother();
    EXPECT_EQ(run(other, userSql()).toString(), u"VELTA"_s);
}

// The password createSchema stored enables the role; anything else is ORA-01979.
TEST_P(Routines, SetRoleChecksThePassword) {
    const QString password = platform::DeploymentSettings::rolePassword();
    ASSERT_EQ(password.size(), 29);
    QString error;
    run(db(), setRoleSql(), {u"VELTA_USER"_s, password}, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    error.clear();
    run(db(), setRoleSql(), {u"VELTA_USER"_s, password.toLower()}, &error);
    EXPECT_TRUE(error.contains(u"ORA-01979: missing or invalid password for role 'VELTA_USER'"_s))
        << error.toStdString();

    error.clear();
    run(db(), setRoleSql(), {u"DBA"_s, password}, &error);
    EXPECT_TRUE(error.contains(u"ORA-01979"_s)) << error.toStdString();
}

// A real unique violation of this backend reads as the Portuguese text; unknown text is
// returned unchanged; an application error returns its own text.
TEST_P(Routines, MensagemErroMapsRawMessages) {
    const QString insert = u"INSERT INTO velta_fis.empresa (codigo_empresa, razao_social) "
                           "VALUES (1, 'X')"_s;
    run(db(), insert);
    QString raw;
    run(db(), insert, {}, &raw);
    ASSERT_FALSE(raw.isEmpty());
    const QString mensagem = u"SELECT "_s + fn(u"velta.pkg_erro.mensagem_erro"_s) + u"(?)"_s;
    EXPECT_EQ(run(db(), mensagem, {raw}).toString(),
              u"Registro já cadastrado. Verifique os dados informados."_s);
    EXPECT_EQ(run(db(), mensagem, {u"Algo inesperado aconteceu"_s}).toString(),
              u"Algo inesperado aconteceu"_s);
    EXPECT_EQ(run(db(), mensagem, {u"ORA-20123: Período contábil fechado.\nmore"_s}).toString(),
              u"Período contábil fechado."_s);
    EXPECT_TRUE(run(db(), mensagem, {u"ORA-01979: missing or invalid password for role 'X'"_s})
                    .toString()
                    .startsWith(u"Senha inválida"_s));
}

// Every row of the mapping table works with both regular-expression engines: raw texts of
// SQLite, PostgreSQL, Oracle-style application errors and the module's own data layer.
TEST_P(Routines, MensagemErroTable) {
    struct Row {
        QString raw;
        QString readableStart;
    };
    const QList<Row> rows{
        {u"ERROR:  duplicate key value violates unique constraint \"empresa_pkey\"\n"
         "DETAIL:  Key (codigo_empresa)=(1) already exists.\n(23505)"_s,
         u"Registro já cadastrado."_s},
        {u"UNIQUE constraint failed: EMPRESA.CODIGO_EMPRESA"_s, u"Registro já cadastrado."_s},
        {u"ERROR:  update or delete on table \"a\" violates foreign key constraint \"fk\" on "
         "table \"b\"\nDETAIL:  Key (id)=(1) is still referenced from table \"b\"."_s,
         u"Este registro não pode ser excluído"_s},
        {u"ERROR:  insert or update on table \"b\" violates foreign key constraint \"fk\""_s,
         u"Registro relacionado não encontrado."_s},
        {u"FOREIGN KEY constraint failed"_s, u"Registro relacionado não encontrado."_s},
        {u"ERROR:  null value in column \"x\" of relation \"t\" violates not-null constraint"_s,
         u"Campo obrigatório"_s},
        {u"NOT NULL constraint failed: CLIENTE.RAZAO_SOCIAL"_s, u"Campo obrigatório"_s},
        {u"ERROR:  relation \"velta_ven.xyz\" does not exist\nLINE 1: SELECT"_s,
         u"Tabela ou visão não encontrada"_s},
        {u"no such table: velta_ven.xyz"_s, u"Tabela ou visão não encontrada"_s},
        {u"no such column: FOO"_s, u"Coluna ou rotina não encontrada"_s},
        {u"ERROR:  function velta.f() does not exist"_s, u"Coluna ou rotina não encontrada"_s},
        {u"ERROR:  permission denied for table cliente"_s, u"Usuário sem permissão"_s},
        {u"attempt to write a readonly database"_s, u"Usuário sem permissão"_s},
        {u"ERROR:  division by zero"_s, u"Divisão por zero."_s},
        {u"ERROR:  value too long for type character varying(10)"_s, u"Valor maior"_s},
        {u"server closed the connection unexpectedly\n\tThis probably means"_s,
         u"A conexão com o banco de dados foi perdida"_s},
        {u"no connection to the server"_s, u"A conexão com o banco de dados foi perdida"_s},
        {u"database is locked"_s, u"Registro bloqueado"_s},
        {u"ERROR:  deadlock detected"_s, u"Registro bloqueado"_s},
        {u"ORA-01979: missing or invalid password for role 'VELTA_USER'"_s, u"Senha inválida"_s},
        {u"ERROR:  ORA-20001: Período fechado para lançamentos.\nCONTEXT:  PL/pgSQL"_s,
         u"Período fechado para lançamentos."_s},
        {u"ROWNUM pseudo-column"_s, u"Comando SQL não suportado"_s},
        {u"TO_CHAR date format element \"Q\" is not supported"_s, u"Comando SQL não suportado"_s},
        {u"Field 'NOME' not found"_s, u"Erro interno do módulo"_s},
        {u"ERROR:  syntax error at or near \"FROM\""_s, u"Erro de sintaxe"_s},
        {u"ERROR:  invalid input syntax for type integer: \"abc\""_s, u"Número ou data"_s},
        {u"Falha desconhecida 42"_s, u"Falha desconhecida 42"_s},
    };
    const QString mensagem = u"SELECT "_s + fn(u"velta.pkg_erro.mensagem_erro"_s) + u"(?)"_s;
    for (const Row& row : rows) {
        const QString got = run(db(), mensagem, {row.raw}).toString();
        EXPECT_TRUE(got.startsWith(row.readableStart))
            << row.raw.toStdString() << " -> " << got.toStdString();
    }
}

// Pending inconsistencies belong to the session: grava records this session's list and
// keeps it; zera empties it; valida rejects while something is pending.
TEST_P(Routines, EachSessionSeesAndDeletesOnlyItsOwnSessionRows) {
    QSqlDatabase other = m_db->openAnother();
    const QString insert =
        u"INSERT INTO velta.velta_session (name, c_value, n_value) VALUES (?, ?, ?)"_s;
    run(db(), insert, {u"*BDE*LANGUAGE"_s, u"2"_s, 1});
    run(other, insert, {u"*BDE*LANGUAGE"_s, u"3"_s, 1});
    const QString read = u"SELECT c_value FROM velta.velta_session WHERE name LIKE '*BDE*%'"_s;
    EXPECT_EQ(run(db(), read).toString(), u"2"_s);
    EXPECT_EQ(run(other, read).toString(), u"3"_s);

    run(other, u"DELETE FROM velta.velta_session WHERE name LIKE '*BDE*%'"_s);
    EXPECT_TRUE(run(other, read).isNull());
    EXPECT_EQ(run(db(), read).toString(), u"2"_s) << "another session's delete leaves our rows";
    run(db(), u"UPDATE velta.velta_session SET c_value = '1'"_s);
    EXPECT_EQ(run(db(), read).toString(), u"1"_s);
}

TEST_P(Routines, InconsistenciesArePerSession) {
    QSqlDatabase other = m_db->openAnother();
    const QString grava = u"SELECT "_s +
                          fn(u"VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia"_s) +
                          u"()"_s;
    const QString zera =
        u"SELECT "_s + fn(u"VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia"_s) + u"()"_s;
    const QString valida =
        u"SELECT "_s + fn(u"VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.valida"_s) + u"()"_s;

    QString error;
    run(db(), valida, {}, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    hostdb::addPendingInconsistency(db(), 1, QDate(2026, 12, 1), 10, u"NF Entrada"_s, u"123"_s,
                                    u"Conta contábil não informada"_s);
    hostdb::addPendingInconsistency(db(), 1, QDate(2026, 12, 2), 11, u"NF Saída"_s, u"456"_s,
                                    QString(600, u'x'));
    hostdb::addPendingInconsistency(other, 2, QDate(2026, 12, 3), 12, u"Outro"_s, u"789"_s,
                                    u"Da outra sessão"_s);

    run(db(), valida, {}, &error);
    EXPECT_TRUE(error.contains(u"CTB_ONLINE"_s)) << error.toStdString();

    run(db(), grava);
    EXPECT_EQ(inconsistencyRows(), 2);
    EXPECT_EQ(run(db(), u"SELECT max(length(descricao_erro)) FROM "
                        "velta_fis.inconsistencia_contabilizacao"_s)
                  .toInt(),
              600);
    run(db(), grava);
    EXPECT_EQ(inconsistencyRows(), 4) << "grava keeps the pending list";

    run(db(), zera);
    run(db(), u"DELETE FROM velta_fis.inconsistencia_contabilizacao"_s);
    run(db(), grava);
    EXPECT_EQ(inconsistencyRows(), 0);
    error.clear();
    run(db(), valida, {}, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    run(other, grava);
    EXPECT_EQ(inconsistencyRows(), 1);
    EXPECT_EQ(
        run(db(), u"SELECT documento FROM velta_fis.inconsistencia_contabilizacao"_s).toString(),
        u"789"_s);
}

// A connection that reads for the host's session carries the session's state: every custom
// setting a routine keeps it in is one the reading connection is given.
TEST(PgRoutinesSessionState, LivesInTheSettingsThatAReadingConnectionCarries) {
    static const QRegularExpression setting(uR"(current_setting\('([a-z_.]+)')"_s);
    QStringList used;
    for (const QString& statement : hostdb::detail::postgresRoutines())
        for (const QRegularExpressionMatch& m : setting.globalMatch(statement))
            if (!used.contains(m.captured(1)))
                used << m.captured(1);
    ASSERT_FALSE(used.isEmpty());
    for (const QString& name : std::as_const(used))
        EXPECT_TRUE(platform::hostSessionSettings().contains(name)) << name.toStdString();
}

} // namespace
