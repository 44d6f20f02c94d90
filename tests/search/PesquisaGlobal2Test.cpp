// TF_PesquisaGlobal2 where it differs from TF_PesquisaGlobal5: comparison order, ROWID shown
// and offered, no automatic choice of a single hit, Enter in the grid confirms.
#include "SearchTestSupport.h"

#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"
#include "search/C_PesquisaGlobal2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>

using platform::Application;
using platform::Prompts;

namespace {

// Builds the UI state, the data and the form in that order for each test and backend, and releases
// them in reverse, so the form goes while the state and data it was opened over still exist.
// Exceptions that reach the application's handler are collected in errors, to be checked once Open
// has returned.
class Pesquisa2Test : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<frameworktest::ScopedUiState>();
        data = std::make_unique<searchtest::SearchData>(GetParam());
        form = std::make_unique<TF_PesquisaGlobal2>();
        Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    }
    void TearDown() override {
        form.reset();
        data.reset();
        ui.reset();
    }
    // Open blocks until the dialog ends, so a test's clicks and readings are passed in as hook and
    // run inside the modal loop. The result field is fixed at 1, so a confirmed row yields its
    // first column.
    QVariant open(const std::function<void()>& hook, int defaultField, int defaultOperator,
                  const QString& sql = searchtest::clientesSql()) {
        Prompts::setModalHook([hook](QDialog*) { hook(); });
        return form->Open(sql, 1, defaultField, defaultOperator, pgWordSearch);
    }

    std::unique_ptr<frameworktest::ScopedUiState> ui;
    std::unique_ptr<searchtest::SearchData> data;
    std::unique_ptr<TF_PesquisaGlobal2> form;
    QStringList errors;
};

} // namespace

// Operator 1 selects Contendo here, while the same number selects Iniciado in Pesquisa5Test.
TEST_P(Pesquisa2Test, DefaultOperatorOneIsContendo) {
    QString comparison;
    QStringList sql;
    open(
        [&] {
            comparison = form->ComboBox2->currentText();
            sql = form->Query->sql();
        },
        2, 1);
    EXPECT_EQ(comparison, QStringLiteral("Contendo"));
    EXPECT_EQ(sql.size(), 5) << "never an ordering line at the start";
}

TEST_P(Pesquisa2Test, ASingleHitDoesNotConfirm) {
    bool stillOpen = false;
    QStringList rows;
    open(
        [&] {
            form->Word_Search->setText(QStringLiteral("alfa"));
            form->B_Pesquisa->click();
            // Read before the cancel click below, which would close the dialog in either case and
            // hide an early confirmation.
            stillOpen = form->isVisible();
            rows = searchtest::columnTexts(form->model(), 0);
            form->B_Cancela->click();
        },
        2, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rows, QStringList{QStringLiteral("1")});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_P(Pesquisa2Test, RowidIsShownAndOffered) {
    QStringList entries;
    bool hidden = true;
    open(
        [&] {
            // Entries are upper-cased so the check does not depend on the case in which a backend
            // reports the column name.
            for (int i = 0; i < form->ComboBox1->count(); ++i)
                entries << form->ComboBox1->itemText(i).toUpper();
            // Index 2 is the third selected column, the ROWID.
            hidden = form->DBGrid1->isColumnHidden(2);
        },
        1, 1,
        QStringLiteral("select t.codigo \"Código\", t.nome \"Nome\", t.rowid from "
                       "velta_fin.tt_pesquisa t"));
    EXPECT_TRUE(entries.contains(QStringLiteral("ROWID")));
    EXPECT_FALSE(hidden);
}

TEST_P(Pesquisa2Test, EnterInTheGridConfirmsTheCurrentRow) {
    const QVariant result = open(
        [&] {
            form->DBGrid1->setFocus();
            // Row index 4 is the fifth row. With result field 1 it yields code 5, which holds as
            // long as the list comes in code order.
            form->DBGrid1->setCurrentIndex(form->model()->index(4, 0));
            QTest::keyClick(form->DBGrid1, Qt::Key_Return);
        },
        2, 1);
    EXPECT_EQ(result.toInt(), 5);
}

INSTANTIATE_TEST_SUITE_P(Backends, Pesquisa2Test, testsupport::allBackends(),
                         testsupport::backendName);
