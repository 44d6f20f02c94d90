/*
 * Creates and fills one test database per backend when a test first asks for it, and keeps it
 * until the run ends. SearchData attaches a component to that connection under the name the
 * dialogs' queries use, and only this attachment ends with the test. The tables are not refilled
 * between tests, so a test that writes to them must roll its changes back.
 */
#include "SearchTestSupport.h"
#include "data/DataModule_Library.h"

#include <QSqlError>
#include <QSqlQuery>
#include <map>

namespace searchtest {

namespace {

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Shared databases, dropped before the application object goes.
class SharedDatabases : public ::testing::Environment {
public:
    static SharedDatabases& instance() {
        // Built and registered once, on the first call. GoogleTest owns a registered environment,
        // so nothing here deletes it.
        static SharedDatabases* env = [] {
            auto* e = new SharedDatabases;
            ::testing::AddGlobalTestEnvironment(e);
            return e;
        }();
        return *env;
    }
    testsupport::TestDatabase& on(hostdb::Backend backend) {
        auto& slot = m_dbs[backend];
        // The map creates an empty slot for a new backend; filling happens only then, since a
        // second CREATE TABLE would fail.
        if (!slot) {
            slot = std::make_unique<testsupport::TestDatabase>(backend);
            fill(slot->db());
        }
        return *slot;
    }
    void TearDown() override { m_dbs.clear(); }

private:
    static void fill(QSqlDatabase db) {
        exec(db, QStringLiteral("CREATE TABLE velta_fin.tt_pesquisa (codigo INTEGER, nome "
                                "VARCHAR(40), cidade VARCHAR(30), ativo INTEGER)"));
        // A doubled quote is SQL's way to write one quote, so D''Ávila is stored as D'Ávila.
        const char* rows[] = {
            "1, 'Alfa Ltda', 'Curitiba', 1",        "2, 'Beta Comércio', 'Londrina', 1",
            "3, 'D''Ávila & Filhos', 'Maringá', 0", "4, 'Gama 50% Off', 'Curitiba', 1",
            "5, 'Delta_X', 'Cascavel', 0",          "6, 'Épsilon', 'maringá', 1",
        };
        for (const char* r : rows)
            exec(db, QStringLiteral("INSERT INTO velta_fin.tt_pesquisa VALUES (") +
                         QString::fromUtf8(r) + QLatin1Char(')'));
        exec(db, QStringLiteral("CREATE TABLE velta_fin.tt_numeros (n INTEGER)"));
        // One transaction spans the 600 inserts, which saves a commit per row.
        db.transaction();
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO velta_fin.tt_numeros VALUES (?)"));
        for (int n = 1; n <= 600; ++n) {
            ins.bindValue(0, n);
            if (!ins.exec())
                throw std::runtime_error(ins.lastError().text().toStdString());
        }
        db.commit();
    }
    std::map<hostdb::Backend, std::unique_ptr<testsupport::TestDatabase>> m_dbs;
};

} // namespace

SearchData::SearchData(hostdb::Backend backend) : m_backend(backend) {
    QSqlDatabase db = SharedDatabases::instance().on(backend).db();
    m_db = std::make_unique<platform::Database>(TDataModule_Library::DatabaseName());
    m_db->attach(db.driver());
}

SearchData::~SearchData() = default;

QSqlDatabase SearchData::connection() const {
    // Taken from the shared database and not from m_db, so it is the same connection that
    // sharedConnection() gives.
    return SharedDatabases::instance().on(m_backend).db();
}

QSqlDatabase sharedConnection(hostdb::Backend backend) {
    return SharedDatabases::instance().on(backend).db();
}

QStringList columnTexts(const QAbstractItemModel* model, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

QString clientesSql() {
    return QStringLiteral("select t.codigo \"Código\", t.nome \"Nome\", t.cidade \"Cidade\" "
                          "from velta_fin.tt_pesquisa t");
}

} // namespace searchtest
