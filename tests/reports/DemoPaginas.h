#pragma once

// The demo's reports as the window runs them, for the page tests: the demo databases (shared
// per backend within a test program), one report run, and the fixture that hands a database
// to the module with the module's separators.
#include "data/DataModule_Library.h"
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/report/ReportGenerator.h"
#include "reports/RDevolucaoLayout.h"
#include "reports/RDevolucaoLote.h"
#include "reports/RDevolucaoRelatorio.h"
#include "reports/RDevolucaoSql.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace demopaginas {

using namespace Qt::StringLiterals;
using testsupport::Backend;
using testsupport::TestDatabase;

/// Demo data as `--init-demo` makes it (scale 1, the default seed); with `bilhoes` every
/// quantity and weight times 100,000 and every price times 10, so that the totals reach tens
/// of billions and the item values tens of millions.
inline std::unique_ptr<TestDatabase> criaBase(Backend backend, bool bilhoes) {
    auto base = std::make_unique<TestDatabase>(backend);
    QSqlDatabase db = base->db();
    hostdb::generateDemo(db, hostdb::DemoOptions{});
    hostdb::setSessionUser(db, u"VELTA"_s);
    if (bilhoes) {
        for (const QString& sql :
             {u"UPDATE velta.V_BOLETIM_OCORRENCIA_DEVOLUCAO SET QUANTIDADE_RECEPCAO = "
              u"QUANTIDADE_RECEPCAO * 100000, PESO_RECEPCAO = PESO_RECEPCAO * 100000, "
              u"PESO = PESO * 100000, PRECO_VENDA = PRECO_VENDA * 10"_s,
              u"UPDATE velta_ven.V_RELACAO_FATURAMENTO SET QUANTIDADE_DEVOLVIDA = "
              u"QUANTIDADE_DEVOLVIDA * 100000, PESO_DEVOLVIDO = PESO_DEVOLVIDO * 100000, "
              u"VALOR_UNITARIO_ITEM = VALOR_UNITARIO_ITEM * 10"_s}) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                throw std::runtime_error(q.lastError().text().toStdString());
        }
    }
    return base;
}

struct Combinacao {
    bool analitico;
    QChar quebra;
};

inline const QList<Combinacao> kCombinacoes{{true, u'D'},  {true, u'C'},  {true, u'M'},
                                            {true, u'P'},  {false, u'D'}, {false, u'C'},
                                            {false, u'M'}, {false, u'P'}};

inline QString nomeDe(const Combinacao& c) {
    return (c.analitico ? u"analítico"_s : u"sintético"_s) + u", quebra "_s + c.quebra;
}

/// One report as the window runs it: the layout over its forward-only query, bound. Only one
/// statement reads on the connection at a time (a streamed PostgreSQL result holds it): the
/// rows are read on their own before the report's query opens.
class Execucao {
public:
    explicit Execucao(const Combinacao& c)
        : m_lote(QStringList{u"layout="_s + (c.analitico ? u"A"_s : u"S"_s),
                             u"quebra="_s + c.quebra, u"de=01/06/2026"_s, u"ate=14/12/2026"_s,
                             u"empresa=0"_s, u"pdf=x.pdf"_s}),
          m_relatorio(m_lote.pedido()) {}

    void abre() { m_relatorio.query().open(); }

    platform::Report& report() { return m_relatorio.report(); }

    QVector<platform::ReportPage> paginas() {
        platform::ReportGenerator g(report());
        QVector<platform::ReportPage> out;
        platform::ReportPage p;
        while (g.nextPage(p))
            out << p;
        return out;
    }

    /// The report's rows read on their own, in the report's order.
    QVector<QVariantMap> linhas() {
        platform::Query q{TDataModule_Library::DatabaseName()};
        prepara(q);
        q.open();
        QVector<QVariantMap> out;
        while (!q.eof()) {
            QVariantMap linha;
            for (int i = 0; i < q.fieldCount(); ++i)
                linha.insert(q.field(i).fieldName().toUpper(), q.field(i).value());
            out << linha;
            q.next();
        }
        return out;
    }

private:
    void prepara(platform::Query& q) {
        q.setSql(RDevolucaoPedidos::comando(m_lote.pedido()));
        q.setForwardOnly(true);
        RDevolucaoPedidos::vincula(q, m_lote.pedido());
    }

    RDevolucaoLote m_lote;
    RDevolucaoRelatorio m_relatorio;
};

class DemoPaginasTest : public ::testing::TestWithParam<Backend> {
protected:
    static void TearDownTestSuite() { s_bases.clear(); }

    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        auto& fs = platform::FormatSettings::instance();
        fs.setDecimalSeparator(u',');
        fs.setThousandSeparator(u'.');
    }
    void TearDown() override {
        dm.reset();
        platform::FormatSettings::instance().resetToSystem();
    }

    /// The shared demo database of this backend (created on first use), handed to the module.
    void usaBase(bool bilhoes) {
        auto& base = s_bases[{int(GetParam()), bilhoes}];
        if (!base)
            base = criaBase(GetParam(), bilhoes);
        dm.reset();
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1->attach(base->db().driver());
    }

    static inline std::map<std::pair<int, bool>, std::unique_ptr<TestDatabase>> s_bases;
    std::unique_ptr<TDataModule_Library> dm;
};

} // namespace demopaginas
