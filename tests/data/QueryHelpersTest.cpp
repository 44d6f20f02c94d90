// The shared data module and its query helpers on both backends.
#include "data/QueryHelpers.h"
#include "data/DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/Localizer.h"
#include "tests/support/TestDatabase.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// Binds the values by position. A failed ASSERT leaves only this helper, not the test that called
// it, so the test goes on after the failure is recorded.
void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// Gives -1 when there is no row, which includes a statement that failed, so an error cannot pass
// for a count of 0.
int count(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    q.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

// Each test runs once per backend, on a database of its own and a data module attached to it.
class QueryHelpersTest : public ::testing::TestWithParam<Backend> {
protected:
    // The skip comes first, before anything is built for a backend that is not there. Company 7 is
    // the one row the tests look for; its accented letters matter to the upper-casing test.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        dm = std::make_unique<TDataModule_Library>();
        exec(host->db(),
             QStringLiteral(
                 "INSERT INTO velta_fis.empresa (codigo_empresa, razao_social) VALUES (?, ?)"),
             {7, QStringLiteral("Indústria de Alimentos ção Ltda")});
        // The module works on the host's own driver, so what a test writes through host->db() is
        // what the helpers read.
        dm->Database1->attach(host->db().driver());
    }
    // The module goes first because its Database1 is attached to the host's driver. After a
    // skipped SetUp both pointers are null and reset() does nothing.
    void TearDown() override {
        dm.reset();
        host.reset();
    }
    // Declared before dm, so that plain member destruction keeps the same order as TearDown: dm
    // first, then host.
    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<TDataModule_Library> dm;
};

// Only a to z change case: "ção" becomes "çãO", with ç and ã left as they are, and the ú of
// "Indústria" stays small.
TEST_P(QueryHelpersTest, NomeEmpresaUpperCasesOnlyPlainLetters) {
    EXPECT_EQ(NomeEmpresa(7), QStringLiteral("INDúSTRIA DE ALIMENTOS çãO LTDA"));
    EXPECT_EQ(NomeEmpresa(99), QString()) << "no such company";
    dm->Database1->detach();
    // Codes of 0 or less never reach the database: this works detached.
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    // A positive code does need the database. This throw shows that the connection is really gone
    // and that the two calls above did without it.
    EXPECT_THROW(NomeEmpresa(7), platform::DbError);
}

TEST_P(QueryHelpersTest, BuscaValorStatementAndResults) {
    // Without an extra condition the statement is a single line; with one, a second line adds it
    // in parentheses, so that an OR inside it could not undo the key comparison.
    EXPECT_EQ(
        BuscaValorSql(QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("K"), QString()),
        QStringList{QStringLiteral("SELECT C FROM T WHERE K = :1")});
    EXPECT_EQ(BuscaValorSql(QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("K"),
                            QStringLiteral("X = 1")),
              (QStringList{QStringLiteral("SELECT C FROM T WHERE K = :1"),
                           QStringLiteral("AND (X = 1)")}));

    const QString t = QStringLiteral("VELTA_FIS.EMPRESA");
    const QString c = QStringLiteral("RAZAO_SOCIAL");
    const QString k = QStringLiteral("CODIGO_EMPRESA");
    EXPECT_EQ(BuscaValor(t, c, k, QString(), 7.0).toString(),
              QStringLiteral("Indústria de Alimentos ção Ltda"))
        << "a whole number is bound as its digits";
    EXPECT_TRUE(BuscaValor(t, c, k, QString(), 8).isNull());
    EXPECT_TRUE(BuscaValor(t, c, k, QString(), 7.5).isNull())
        << "a fractional code is a code that does not exist, on every backend";
    EXPECT_EQ(BuscaValor(t, c, k, QString(), QStringLiteral("7")).toString(),
              QStringLiteral("Indústria de Alimentos ção Ltda"))
        << "a text is converted for the comparison, as Oracle does";
    // The row of company 7 exists, but 7 > 10 is false, so the extra condition alone turns the
    // result into null.
    EXPECT_TRUE(BuscaValor(t, c, k, QStringLiteral("CODIGO_EMPRESA > 10"), 7).isNull());
    // A null column and a missing row both come back as a null value; a caller cannot tell them
    // apart by the result.
    EXPECT_TRUE(BuscaValor(t, QStringLiteral("LOGOTIPO"), k, QString(), 7).isNull())
        << "null field";
}

// The rows go in with n_value 2, 1, 3 and come out as 1, 2, 3, so the order is that of n_value and
// not of insertion. The marker is cut from the end of a name as well as from its start:
// "*BDE*PORT*BDE*" gives PORT. Every line of the result, the last included, ends with a line feed.
TEST_P(QueryHelpersTest, LerParametrosSessaoReadsInOrderThenDeletes) {
    const QString ins =
        QStringLiteral("INSERT INTO velta.velta_session (name, c_value, n_value) VALUES (?, ?, ?)");
    exec(host->db(), ins, {QStringLiteral("*BDE*USER NAME"), QStringLiteral("JOAO"), 2});
    exec(host->db(), ins, {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1});
    exec(host->db(), ins, {QStringLiteral("*BDE*PORT*BDE*"), QStringLiteral("5432"), 3});
    exec(host->db(), ins, {QStringLiteral("OTHER"), QStringLiteral("kept"), 0});
    exec(host->db(), ins, {QStringLiteral("*bde*LOWER"), QStringLiteral("kept"), 4});
    EXPECT_EQ(LerParametrosSessao(), QStringLiteral("LANGUAGE=2\nUSER NAME=JOAO\nPORT=5432\n"));
    EXPECT_EQ(count(host->db(), QStringLiteral("SELECT count(*) FROM velta.velta_session")), 2)
        << "other rows, and the prefix in another letter case, stay";
    EXPECT_EQ(LerParametrosSessao(), QString()) << "nothing left";
}

TEST_P(QueryHelpersTest, LogoIsNoneWhenNullAndAnImageOtherwise) {
    dm->SetEmpresa(7);
    // The company was inserted without a logo, so the column is still null here.
    EXPECT_TRUE(LogotipoEmpresa().isNull());
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    // The picture is encoded as PNG in memory and stored as bytes; the 20 x 10 size read back
    // below shows that the helper decoded it.
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    exec(host->db(),
         QStringLiteral("UPDATE velta_fis.empresa SET logotipo = ? WHERE codigo_empresa = 7"),
         {png});
    EXPECT_EQ(LogotipoEmpresa().size(), QSize(20, 10));
    // The row still holds a good picture, so the null image that follows can come only from the
    // lost connection. Unlike NomeEmpresa, this helper does not let the error out.
    dm->Database1->detach();
    EXPECT_TRUE(LogotipoEmpresa().isNull()) << "errors give no logo";
}

TEST_P(QueryHelpersTest, SessionCompanyUserAndClock) {
    dm->SetEmpresa(7);
    EXPECT_EQ(EmpresaAtual(), QVariant(7));
    QSqlDatabase conn = host->db();
    // The name is set in small letters and expected in capitals.
    hostdb::setSessionUser(conn, QStringLiteral("vendedor"));
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("VENDEDOR"));
    const QDateTime base(QDate(2026, 12, 15), QTime(10, 0, 0));
    // 3 * 3600 + 1 is 10801 seconds; added to the base of 10:00:00 this gives the 13:00:01
    // expected below. A result on the machine's own clock would not match.
    hostdb::setClock(conn, 3 * 3600 + 1, base);
    EXPECT_EQ(DataHoraServidor(), QDateTime(QDate(2026, 12, 15), QTime(13, 0, 1)));
}

TEST_P(QueryHelpersTest, OwnConnectionEnablesTheRoleAndTheDefaultCompany) {
    // The attached host connection has to go first, so that open() below makes a connection of the
    // module's own from the parameters.
    dm->Database1->detach();
    TestDatabase::installOwnConnectionInitializer();
    const QStringList params = host->ownConnectionParams();
    struct Case {
        const char* name;
        QString company;
        int expected;
    };
    // A missing company and one that is not a number both fall back to 1; only "7" is taken over.
    for (const Case& c :
         {Case{"given", QStringLiteral("DEFAULT COMPANY=7"), 7}, Case{"missing", QString(), 1},
          Case{"not a number", QStringLiteral("DEFAULT COMPANY=abc"), 1}}) {
        dm->Database1->setParams(c.company.isEmpty() ? params : params + QStringList{c.company});
        dm->Database1->open();
        EXPECT_EQ(EmpresaAtual(), QVariant(c.expected)) << c.name;
        // Closed in every round, so that the next open() starts from the new parameters.
        dm->Database1->close();
    }

    // With a wrong role password open() must throw and also leave the connection closed, not half
    // open without the role.
    qputenv("VELTA_ROLE_PASSWORD", "WRONGPASSWORD");
    dm->Database1->setParams(params);
    EXPECT_THROW(dm->Database1->open(), platform::DbError);
    EXPECT_FALSE(dm->Database1->connected());
    // The environment belongs to the whole process and the initializer is installed for more than
    // this object, so both are put back before the test ends. The checks above are EXPECTs, which
    // do not return early.
    qputenv("VELTA_ROLE_PASSWORD", "TESTROLE0123456789ABCDEFGHIJK");
    TestDatabase::removeOwnConnectionInitializer();
}

TEST_P(QueryHelpersTest, LanguageStartsAsPortuguese) {
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryHelpersTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace

namespace {

// The translation file sits beside the host's executable; here that is the test's own folder.
class TranslationFileTest : public ::testing::Test {
protected:
    // The same folder the data module looks in, so a file written here is found by the next module
    // constructed.
    QString path() const {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/traducaodevexpress.ini");
    }
    // Removes the file after each test, so that data modules built by later tests do not load it.
    void TearDown() override { QFile::remove(path()); }
};

TEST_F(TranslationFileTest, MissingFileLeavesTheLocalizerInactive) {
    // Clears what an interrupted earlier run may have left. This has to precede the module, whose
    // constructor already settles whether the localizer is active.
    QFile::remove(path());
    TDataModule_Library dm;
    EXPECT_FALSE(dm.cxLocalizer->active());
    EXPECT_EQ(dm.cxLocalizer->text(QStringLiteral("sdxButtonOK"), QStringLiteral("OK")),
              QStringLiteral("OK"));
}

TEST_F(TranslationFileTest, TheSecondLanguageOfTheFileIsActivated) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two language sections in file order. The second lacks sdxButtonOK on purpose, for the
    // fallback check at the end.
    f.write("[1033]\nsdxButtonOK=OK\nsdxButtonCancel=Cancel\n\n[1046]\nsdxButtonCancel=Cancelar\n");
    // Closing writes the buffered text to disk; the module constructed next would otherwise find
    // an empty or partial file.
    f.close();
    TDataModule_Library dm;
    EXPECT_TRUE(dm.cxLocalizer->active());
    EXPECT_EQ(dm.cxLocalizer->languages(),
              (QStringList{QStringLiteral("1033"), QStringLiteral("1046")}));
    EXPECT_EQ(dm.cxLocalizer->text(QStringLiteral("sdxButtonCancel"), QString()),
              QStringLiteral("Cancelar"));
    // The first section does have this text ("OK"), so getting "fallback" shows that a gap is not
    // filled from the other language.
    EXPECT_EQ(dm.cxLocalizer->text(QStringLiteral("sdxButtonOK"), QStringLiteral("fallback")),
              QStringLiteral("fallback"))
        << "texts the chosen language lacks keep the built-in text";
}

} // namespace
