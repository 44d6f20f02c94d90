// The accounting inconsistency listing on both backends.
#include "FrameworkTestSupport.h"

#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using frameworktest::ScopedUiState;
using platform::Application;
using Listing = TF_ProcessarContabilizacaoInconsistencia;

namespace {

class InconsistenciaTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_ui = std::make_unique<ScopedUiState>();
        m_data = std::make_unique<frameworktest::DataBaseOnTestConnection>(GetParam());
        QSqlDatabase conn = m_data->connection();
        hostdb::setClock(conn, 0, QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    }
    void TearDown() override {
        m_data.reset();
        m_ui.reset();
    }

    void exec(const QString& sql) {
        QSqlQuery q(m_data->connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    void setCompany(double code) {
        platform::Query q;
        q.setSql({QStringLiteral("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;")});
        q.setFloat(QStringLiteral("empresa"), code);
        q.execSql();
    }

    void insertRow(int empresa, const QString& data, int chave, const QString& especie,
                   const QString& documento, const QString& descricao) {
        QSqlQuery q(m_data->connection());
        q.prepare(
            QStringLiteral("INSERT INTO velta_fis.INCONSISTENCIA_CONTABILIZACAO "
                           "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                           "VALUES (?, ?, ?, ?, ?, ?)"));
        q.addBindValue(empresa);
        q.addBindValue(GetParam() == hostdb::Backend::SQLite
                           ? QVariant(data)
                           : QVariant(QDate::fromString(data, Qt::ISODate)));
        q.addBindValue(chave);
        q.addBindValue(especie);
        q.addBindValue(documento);
        q.addBindValue(descricao);
        ASSERT_TRUE(q.exec());
    }

    static void fetchAll(Listing& f) {
        while (f.DS_Inconsistencia->canFetchMore({}))
            f.DS_Inconsistencia->fetchMore({});
    }

    std::unique_ptr<ScopedUiState> m_ui;
    std::unique_ptr<frameworktest::DataBaseOnTestConnection> m_data;
};

} // namespace

TEST_P(InconsistenciaTest, HeaderTextsComeFromTheSession) {
    exec(QStringLiteral("INSERT INTO velta_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) "
                        "VALUES (7, 'Velta Têxtil ltda')"));
    setCompany(7);
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    EXPECT_EQ(f->sEmpresaContabil, QStringLiteral("VELTA TêXTIL LTDA")) << "a-z only upper-cased";
    EXPECT_EQ(f->sPeriodoContabil, QStringLiteral("15/12/2026 a 15/12/2026"));

    setCompany(0);
    std::unique_ptr<Listing> g(Application::instance().createForm<Listing>());
    EXPECT_EQ(g->sEmpresaContabil, QStringLiteral("<Todas>"));
}

TEST_P(InconsistenciaTest, TheGridShowsTheColumnsInDateAndKindOrder) {
    const QString longText = QString(600, QLatin1Char('x'));
    insertRow(2, QStringLiteral("2026-12-14"), 30, QStringLiteral("NF"), QStringLiteral("D3"),
              longText);
    insertRow(1, QStringLiteral("2026-12-13"), 20, QStringLiteral("NFS"), QStringLiteral("D2"),
              QStringLiteral("b"));
    insertRow(1, QStringLiteral("2026-12-13"), 10, QStringLiteral("CTE"), QStringLiteral("D1"),
              QStringLiteral("a"));
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    fetchAll(*f);
    QAbstractItemModel* m = f->cxGrid1->model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 6);
    QStringList captions;
    for (int c = 0; c < 6; ++c) {
        captions << m->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::Alignment(Qt::AlignCenter));
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Empresa"), QStringLiteral("Data"),
                                     QStringLiteral("Chave"), QStringLiteral("Espécie"),
                                     QStringLiteral("Documento"), QStringLiteral("Descrição")}));
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("CTE"));
    EXPECT_EQ(m->index(1, 3).data().toString(), QStringLiteral("NFS"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("13/12/2026"));
    EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(m->index(2, 5).data().toString().size(), 250) << "the grid shows DESCRICAO";
    EXPECT_EQ(f->Q_Inconsistencia->fieldByName(QStringLiteral("DESCRICAO_ERRO")).asString().size() >
                  0,
              true);
    const int widths[] = {76, 74, 69, 126, 146};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(f->cxGrid1->columnWidth(c), widths[c]) << c;
    EXPECT_TRUE(f->cxGrid1->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(f->cxGrid1Footer->text(), QStringLiteral("Total:3"));
}

TEST_P(InconsistenciaTest, TheFooterCountsWithThousandsSeparators) {
    QSqlDatabase db = m_data->connection();
    ASSERT_TRUE(db.transaction());
    for (int i = 0; i < 1001; ++i)
        insertRow(1, QStringLiteral("2026-12-01"), i, QStringLiteral("NF"), QString::number(i),
                  QStringLiteral("e"));
    ASSERT_TRUE(db.commit());
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    EXPECT_EQ(f->cxGrid1Footer->text(), QStringLiteral("Total:1.001"));
    EXPECT_LT(f->DS_Inconsistencia->rowCount(), 1001) << "rows are read as the grid asks";
    fetchAll(*f);
    EXPECT_EQ(f->DS_Inconsistencia->rowCount(), 1001);
}

TEST_P(InconsistenciaTest, TheWindow) {
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    EXPECT_EQ(f->objectName(), QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(f->size(), QSize(885, 560));
    EXPECT_EQ(f->B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(f->B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    EXPECT_FALSE(f->B_Imprime->isEnabled());
    EXPECT_EQ(f->B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(f->Q_Inconsistencia->sql(), Listing::sqlInconsistencia());
    EXPECT_TRUE(f->Q_Inconsistencia->active()) << "opened as the form is created";
    EXPECT_EQ(f->cxGrid1Footer->text(), QStringLiteral("Total:0"));
}

TEST_P(InconsistenciaTest, EscapeClosesTheListing) {
    std::unique_ptr<Listing> f(Application::instance().createForm<Listing>());
    platform::Prompts::setModalHook([](QDialog* d) {
        auto* l = static_cast<Listing*>(d);
        l->cxGrid1->setFocus();
        QTest::keyClick(l->cxGrid1, Qt::Key_Escape);
    });
    platform::Prompts::enqueue({true, {}});
    EXPECT_EQ(platform::Prompts::exec(f.get()), QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(Backends, InconsistenciaTest, testsupport::allBackends(),
                         testsupport::backendName);
