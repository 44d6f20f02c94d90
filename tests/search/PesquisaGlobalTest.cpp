// TF_PesquisaGlobal: the caller's own statement with the WordSearch parameter, every column
// of the confirmed row through GetResults, and the ascending/descending title sort.
#include "SearchTestSupport.h"

#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"
#include "search/C_PesquisaGlobal.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <stdexcept>

using platform::Application;
using platform::Prompts;

namespace {

// Drives the search dialog through its real buttons and header against a small table, once per
// database backend. A test sets a statement on the form, calls open() with a hook that acts as the
// user while the dialog is up, and checks what the hook recorded after Open returns. Each hook
// ends by clicking B_OK or B_Cancela. Exceptions reaching the application handler collect in
// errors, so a test can prove that none escaped.
class PesquisaTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        // When this skips, the test body does not run but TearDown still does; resetting the empty
        // pointers there is harmless.
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<frameworktest::ScopedUiState>();
        data = std::make_unique<searchtest::SearchData>(GetParam());
        form = std::make_unique<TF_PesquisaGlobal>();
        Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
        form->Query->setSql({QStringLiteral("select codigo \"Código\", nome \"Nome\", cidade "
                                            "\"Cidade\" from velta_fin.tt_pesquisa"),
                             QStringLiteral("where upper(nome) like :WordSearch")});
        // Counts from 1: column 2 is nome, so a confirmed row makes Open return the name.
        form->ResultField = 2;
        form->WordSearch = true;
    }
    void TearDown() override {
        // Reverse order of SetUp: the form goes while the data and UI state it was built on still
        // exist.
        form.reset();
        data.reset();
        ui.reset();
    }
    QVariant open(const std::function<void()>& hook) {
        Prompts::setModalHook([hook](QDialog*) { hook(); });
        return form->Open();
    }
    // Column 0 must be codigo in the statement under test. The texts keep the model's row order,
    // so comparisons check sorting too.
    QStringList codes() const { return searchtest::columnTexts(form->model(), 0); }

    std::unique_ptr<frameworktest::ScopedUiState> ui;
    std::unique_ptr<searchtest::SearchData> data;
    std::unique_ptr<TF_PesquisaGlobal> form;
    QStringList errors;
};

} // namespace

TEST_P(PesquisaTest, GetResultsAfterAThreeColumnConfirm) {
    QStringList firstList;
    const QVariant result = open([&] {
        // Rows are copied inside the hook because the query is no longer active once Open returns.
        firstList = codes();
        // Lower case and in mid-name on purpose: finding "Beta Comércio" through upper(nome) takes
        // an upper-cased word, accent included, with a percent sign on both sides.
        form->Word_Search->setText(QStringLiteral("comér"));
        form->B_Pesquisa->click();
        form->DBGrid1->setCurrentIndex(form->model()->index(0, 0));
        form->B_OK->click();
    });
    EXPECT_EQ(firstList.size(), 6) << "the first list searches for the bare percent signs";
    EXPECT_EQ(result.toString(), QStringLiteral("Beta Comércio"));
    EXPECT_EQ(form->GetResults(1).toInt(), 2);
    EXPECT_EQ(form->GetResults(2).toString(), QStringLiteral("Beta Comércio"));
    EXPECT_EQ(form->GetResults(3).toString(), QStringLiteral("Londrina"));
    // Valid columns run from 1 to 3 here, so 4 and 0 are the nearest values outside each end.
    EXPECT_THROW(form->GetResults(4), std::out_of_range);
    EXPECT_THROW(form->GetResults(0), std::out_of_range);
    EXPECT_FALSE(form->Query->active());

    const QVariant cancelled = open([&] { form->B_Cancela->click(); });
    EXPECT_TRUE(cancelled.isNull());
    EXPECT_EQ(form->GetResults(3).toString(), QStringLiteral("Londrina")) << "kept on cancel";
}

struct ModeCase {
    const char* name;
    // A member pointer lets the table pick a button that is resolved against the fixture's form
    // inside the loop.
    QRadioButton* TF_PesquisaGlobal::*radio;
    const char* word;
    QStringList codes;
};

TEST_P(PesquisaTest, RadioButtonsPlaceThePercentSigns) {
    const ModeCase cases[] = {
        {"Conteudo",
         &TF_PesquisaGlobal::RadioConteudo,
         "ta",
         {QStringLiteral("2"), QStringLiteral("5")}},
        {"Iniciado",
         &TF_PesquisaGlobal::RadioIniciado,
         "d",
         {QStringLiteral("3"), QStringLiteral("5")}},
        {"Finalizado", &TF_PesquisaGlobal::RadioFinalizado, "a", {QStringLiteral("1")}},
    };
    // One form serves all three cases, so each pass sets its own radio button and word instead of
    // relying on defaults.
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rows;
        open([&] {
            (form.get()->*c.radio)->setChecked(true);
            form->Word_Search->setText(QString::fromUtf8(c.word));
            form->B_Pesquisa->click();
            rows = codes();
            form->B_Cancela->click();
        });
        EXPECT_EQ(rows, c.codes);
    }
}

TEST_P(PesquisaTest, ThreeClicksOnATitleSortAscendingDescendingAscending) {
    QList<QStringList> orders;
    open([&] {
        // This word leaves five of the six rows; a sort that lost the filter would bring the sixth
        // back.
        form->Word_Search->setText(QStringLiteral("a"));
        form->B_Pesquisa->click();
        for (int i = 0; i < 3; ++i) {
            // Emitting the signal stands in for a mouse click on the first column's title.
            emit form->DBGrid1->horizontalHeader()->sectionClicked(0);
            orders << codes();
        }
        form->B_Cancela->click();
    });
    const QStringList up{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                         QStringLiteral("4"), QStringLiteral("5")};
    QStringList down = up;
    std::reverse(down.begin(), down.end());
    // Stops here if a click recorded nothing, since the lines below index three entries.
    ASSERT_EQ(orders.size(), 3);
    EXPECT_EQ(orders[0], up);
    EXPECT_EQ(orders[1], down);
    EXPECT_EQ(orders[2], up) << "the filter and its bound word stay in force";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(PesquisaTest, AFailingSortSaysErroNoFiltroAndPutsTheStatementBack) {
    // The text after the inner ORDER BY is not carried over: the new text has an open
    // parenthesis the database refuses.
    form->Query->setSql({QStringLiteral("select codigo \"Código\" from (select codigo, nome from "
                                        "velta_fin.tt_pesquisa where upper(nome) like :WordSearch "
                                        "order by nome) t")});
    // The statement now returns a single column, so the fixture's 2 would point past it.
    form->ResultField = 1;
    QStringList before, after;
    QStringList rows;
    open([&] {
        before = form->Query->sql();
        emit form->DBGrid1->horizontalHeader()->sectionClicked(0);
        after = form->Query->sql();
        rows = codes();
        form->B_Cancela->click();
    });
    ASSERT_FALSE(Prompts::log().isEmpty());
    bool shown = false;
    // Looks through the whole log because the message need not be the only prompt recorded.
    for (const Prompts::Shown& s : Prompts::log())
        shown = shown ||
                (s.kind == Prompts::Kind::Error && s.text == QStringLiteral("Erro no filtro!"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(after, before);
    EXPECT_EQ(rows.size(), 6) << "the old statement runs again";
    // The failure is reported through the prompt alone and never reaches the application's
    // exception handler.
    EXPECT_TRUE(errors.isEmpty()) << "it ends quietly";
}

TEST_P(PesquisaTest, WithoutWordSearchThePanelHidesAndNothingIsBound) {
    form->WordSearch = false;
    form->Query->setSql({QStringLiteral("select codigo, nome from velta_fin.tt_pesquisa")});
    // Starts as true, and rows as 0, so the checks fail if the hook never runs.
    bool panel = true;
    int rows = 0;
    open([&] {
        panel = form->Panel1->isVisible();
        rows = form->model()->rowCount();
        form->B_Cancela->click();
    });
    EXPECT_FALSE(panel);
    EXPECT_EQ(rows, 6);
}

INSTANTIATE_TEST_SUITE_P(Backends, PesquisaTest, testsupport::allBackends(),
                         testsupport::backendName);
