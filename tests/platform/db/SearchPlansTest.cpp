// The searches of the report form read in an order that an index supplies: the engine names
// the index in its plan instead of sorting the whole table before the first row.
#include "platform/db/SqlTranslator.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

using platform::Dialect;
using platform::SqlTranslator;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

struct PlanCase {
    // Becomes part of the test's name, so it must be unique in kPlans and hold only letters,
    // digits or underscores.
    const char* name;
    const char* oracle; ///< the dialog's statement: the caller's SELECT wrapped and ordered
    // Looked for as a substring of the plan text, ignoring case.
    const char* index;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlanCase.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

// Each ORDER BY names an alias of the inner SELECT, so the engine must see through the subquery to
// the base column before an index can supply the order.
const PlanCase kPlans[] = {
    {"CustomerByName",
     "SELECT * FROM (\nselect c.codigo_cliente \"Código\", c.razao_social \"Nome\" from "
     "velta_fin.cliente c\n)\nORDER BY \"Nome\"",
     "ix_cliente_razao_social"},
    {"CustomerByTradeName",
     "SELECT * FROM (\nselect c.codigo_cliente \"Código\", c.nome_fantazia \"Fantasia\" from "
     "velta_fin.cliente c\n)\nORDER BY \"Fantasia\"",
     "ix_cliente_nome_fantazia"},
    {"AgentByName",
     "SELECT * FROM (\nselect r.codigo_representante \"Código\", r.razao_social \"Agente\" from "
     "velta_fin.representante r\n)\nORDER BY \"Agente\"",
     "ix_representante_razao_social"},
    {"ProductByDescription",
     "SELECT * FROM (\nselect p.codigo_produto \"Código\", p.descricao \"Descrição\" from "
     "velta_ven.produto p\n)\nORDER BY \"Descrição\"",
     "ix_produto_descricao"},
    {"CustomerTypeByCode",
     "SELECT * FROM (\nselect t.codigo_tipo_cliente \"Código\", t.descricao \"Descrição\" from "
     "velta_fin.tipo_cliente t\n)\nORDER BY \"Código\"",
     "ix_tipo_cliente_codigo"},
};

class SearchPlans : public ::testing::TestWithParam<std::tuple<PlanCase, Backend>> {};

TEST_P(SearchPlans, UseTheIndexForTheOrder) {
    const auto& [c, backend] = GetParam();
    VELTA_SKIP_IF_NO_BACKEND(backend);
    TestDatabase host(backend);
    const bool pg = backend == Backend::PostgreSQL;
    // The type map is empty because no statement here has a parameter.
    const auto st = SqlTranslator::translate(QString::fromUtf8(c.oracle),
                                             pg ? Dialect::PostgreSQL : Dialect::SQLite, {});
    QSqlQuery q(host.db());
    // Empty tables: tell PostgreSQL that a full sort is dear, as it is at a million rows.
    if (pg) {
        // This only makes sorts look costly: with no usable index the planner still sorts, and the
        // checks below fail. It is a session setting, so EXPLAIN must run on the same connection.
        ASSERT_TRUE(q.exec(QStringLiteral("SET enable_sort = off")))
            << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(q.exec((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                       st.at(0).sql))
        << q.lastError().text().toStdString();
    QString plan;
    // EXPLAIN gives one text column; EXPLAIN QUERY PLAN gives id, parent, an unused column and
    // then the detail, at 3.
    while (q.next())
        plan += q.value(pg ? 0 : 3).toString() + u'\n';
    EXPECT_TRUE(plan.contains(QLatin1String(c.index), Qt::CaseInsensitive)) << plan.toStdString();
    // Naming the index is not enough, since a plan can scan it and still sort. SQLite reports such
    // a sort as a temp b-tree, PostgreSQL as a Sort node.
    EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE")) ||
                 plan.contains(QLatin1String("Sort")))
        << plan.toStdString();
    if (pg)
        q.exec(QStringLiteral("RESET enable_sort"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPlans, ::testing::Combine(::testing::ValuesIn(kPlans), testsupport::allBackends()),
    [](const auto& info) {
        // Gives for example CustomerByName_SQLite.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Backend::SQLite ? "_SQLite" : "_PostgreSQL");
    });

} // namespace
