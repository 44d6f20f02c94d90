// TF_PesquisaGlobal5Report on both backends: multi-selection with local ticks, the active
// flag filter and its red rows, the parameter reset, column sizing and quiet failures.
#include "SearchTestSupport.h"

#include "platform/db/Query.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "search/SelecaoQueryModel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>

using platform::Application;
using platform::Prompts;

namespace {

// SEL is the tick column at index 0, so the code sits at index 1 and the name at index 2. Result
// field 1 still yields the code, as the expected lists below show.
const QString kFive = QStringLiteral("select 0 SEL, codigo \"Código\", nome \"Nome\" from "
                                     "velta_fin.tt_pesquisa where codigo <= 5 order by codigo");
// Has no row limit, so both active and inactive customers can appear, and puts the flag column at
// index 3.
const QString kWithFlag = QStringLiteral("select 0 SEL, codigo \"Código\", nome \"Nome\", ativo "
                                         "ATIVO from velta_fin.tt_pesquisa order by codigo");

// Drives one report form per test. A test fills parametrosPesquisa, calls open or run, and reads
// the optional list that comes back: no value means cancelled or failed, an empty list means
// confirmed without a tick. Since Open puts the parameters back to their defaults, they have to be
// set again before each further call on the same form.
class ReportTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<frameworktest::ScopedUiState>();
        data = std::make_unique<searchtest::SearchData>(GetParam());
        form = std::make_unique<TF_PesquisaGlobal5Report>();
        Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    }
    void TearDown() override {
        form.reset();
        data.reset();
        ui.reset();
    }
    // Sets only the statement and the selection mode. Other parameters, such as ResultField, keep
    // what the test assigned beforehand, so those assignments must come before this call.
    std::optional<QStringList> open(const QString& sql, bool multi,
                                    const std::function<void()>& hook) {
        form->parametrosPesquisa.Sql = sql;
        form->parametrosPesquisa.utilizaMultiplasSelecao = multi;
        return run(hook);
    }
    // Leaves the parameters alone, which lets a test call Open with whatever the previous call
    // left in them. shown is cleared first and set by the modal hook, so it stays false when Open
    // returns without entering the modal loop.
    std::optional<QStringList> run(const std::function<void()>& hook) {
        shown = false;
        Prompts::setModalHook([this, hook](QDialog*) {
            shown = true;
            hook();
        });
        return form->Open();
    }
    // The cast is unchecked and relies on the report form's model being a SelecaoQueryModel; the
    // tick helpers below depend on it.
    SelecaoQueryModel* model() const { return static_cast<SelecaoQueryModel*>(form->model()); }
    // Goes through setData with the check state role, the route a check box in a view takes. Rows
    // count from 0, so tick(3) on kFive marks code 4.
    void tick(int row) {
        model()->setData(model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    QList<bool> ticks() const {
        QList<bool> out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out << model()->ticked(r);
        return out;
    }
    // Column 1 is the code only when the statement starts with SEL; without it, index 1 would be
    // the second selected column.
    QStringList codes() const { return searchtest::columnTexts(model(), 1); }

    std::unique_ptr<frameworktest::ScopedUiState> ui;
    std::unique_ptr<searchtest::SearchData> data;
    std::unique_ptr<TF_PesquisaGlobal5Report> form;
    QStringList errors;
    bool shown = false;
};

} // namespace

// Opens the comparison list, moves one entry down and presses the key. Enter must take the entry,
// so the index grows by 1; Escape must leave it where it was. Neither key may reach the dialog,
// which would confirm or cancel it.
TEST_P(ReportTest, EnterAndEscapeInAnOpenListActOnTheListOnly) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Escape");
        bool dialogOpen = false, listOpen = true;
        int before = -1, after = -1;
        const auto list = open(kFive, false, [&] {
            QComboBox* box = form->ComboBox2;
            box->setFocus();
            before = box->currentIndex();
            box->showPopup();
            QTest::keyClick(box->view(), Qt::Key_Down);
            QTest::keyClick(box->view(), key);
            // These readings come before the cancel click, because afterwards the dialog is closed
            // whatever the key did.
            dialogOpen = form->isVisible();
            listOpen = box->view()->isVisible();
            after = box->currentIndex();
            form->B_Cancela->click();
        });
        EXPECT_TRUE(dialogOpen);
        EXPECT_FALSE(listOpen);
        EXPECT_EQ(after, before + (key == Qt::Key_Return ? 1 : 0));
        EXPECT_FALSE(list.has_value()) << "cancelled afterwards";
    }
}

// The ticks are set on row 3 and then on row 1, that is codes 4 and 2. The result is 2, 4: row
// order decides, not the order of ticking.
TEST_P(ReportTest, TwoTickedRowsOfFiveComeBackInQueryOrder) {
    const auto list = open(kFive, true, [&] {
        tick(3);
        tick(1);
        form->B_OK->click();
    });
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (QStringList{QStringLiteral("2"), QStringLiteral("4")}));
}

TEST_P(ReportTest, NoTickGivesAnEmptyListNotNone) {
    const auto list = open(kFive, true, [&] { form->B_OK->click(); });
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->isEmpty());
}

// The hook is empty because it should not run: with a single row Open confirms on its own and
// returns code 3, although nothing was ticked in multi-selection mode.
TEST_P(ReportTest, AOneRowResultConfirmsAtOnceWithoutATick) {
    const auto list = open(QStringLiteral("select 0 SEL, codigo \"Código\", nome \"Nome\" from "
                                          "velta_fin.tt_pesquisa where codigo = 3"),
                           true, [] {});
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, QStringList{QStringLiteral("3")});
    EXPECT_FALSE(shown) << "the dialog confirmed itself before it was shown";
}

TEST_P(ReportTest, DoubleClickTicksTheRowAndConfirms) {
    const auto list = open(kFive, true, [&] {
        tick(0);
        // Emitting the signal by hand does not move the grid cursor as a real double click would,
        // so the current row is set first. Row 0 is already ticked and row 2 joins it, which gives
        // codes 1 and 3.
        form->cxGrid1->setCurrentIndex(model()->index(2, 1));
        emit form->cxGrid1->doubleClicked(model()->index(2, 1));
    });
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

TEST_P(ReportTest, SelectionButtons) {
    QList<bool> start, inverted, twice, all, afterSearch, none;
    int current = -1;
    const auto list = open(kFive, true, [&] {
        tick(1);
        // Puts the cursor on a row other than the ticked one, so the later check shows that
        // inverting twice brings the cursor back to row 3.
        form->cxGrid1->setCurrentIndex(model()->index(3, 1));
        start = ticks();
        form->b_InverterSelecao->click();
        inverted = ticks();
        form->b_InverterSelecao->click();
        twice = ticks();
        current = form->cxGrid1->currentIndex().row();
        form->b_SelecionarTodos->click();
        all = ticks();
        form->b_DesmarcarTodos->click();
        none = ticks();
        // Ticks all rows again after the clearing above, so that missing ticks after the search
        // can only come from the search itself.
        form->b_SelecionarTodos->click();
        form->Word_Search->setText(QStringLiteral("a"));
        form->B_Localiza->click();
        afterSearch = ticks();
        form->B_Cancela->click();
    });
    EXPECT_EQ(start, (QList<bool>{false, true, false, false, false}));
    EXPECT_EQ(inverted, (QList<bool>{true, false, true, true, true}));
    EXPECT_EQ(twice, start);
    EXPECT_EQ(current, 3) << "back on the remembered row";
    EXPECT_EQ(all, (QList<bool>{true, true, true, true, true}));
    EXPECT_EQ(none, (QList<bool>{false, false, false, false, false}));
    // Without this check an empty list would pass the next one, since it contains no ticked row
    // either.
    EXPECT_FALSE(afterSearch.isEmpty());
    EXPECT_FALSE(afterSearch.contains(true)) << "a new search drops the ticks";
    EXPECT_FALSE(list.has_value());
}

// Walks through the states of the two boxes. Only Ativos gives 1, 2, 4, 6; neither box keeps those
// four rows; only Inativos gives 3, 5; both give all six. The flag column itself is hidden and is
// not offered for searching.
TEST_P(ReportTest, ActiveFlagFilterAndRedRows) {
    QStringList onlyActive, onlyInactive, both;
    QStringList sqlOnlyActive;
    QList<QColor> colours;
    bool flagHidden = false;
    QStringList entries;
    open(kWithFlag, false, [&] {
        onlyActive = codes();
        sqlOnlyActive = form->Query->sql();
        for (int i = 0; i < form->ComboBox1->count(); ++i)
            entries << form->ComboBox1->itemText(i);
        flagHidden = form->cxGrid1->isColumnHidden(3);
        // Switching Ativos off before Inativos goes on passes through the state with neither box
        // set, which must not clear or refill the list.
        form->chkAtivos->click();
        EXPECT_EQ(form->model()->rowCount(), 4) << "neither box: the list stays as it was";
        form->chkInativos->click();
        onlyInactive = codes();
        form->chkAtivos->click();
        both = codes();
        // Read while both kinds are listed: codes 3 and 5, at rows 2 and 4, are the inactive ones
        // and have to be red.
        for (int r = 0; r < form->model()->rowCount(); ++r)
            colours << form->model()->index(r, 1).data(Qt::ForegroundRole).value<QColor>();
        form->B_Cancela->click();
    });
    EXPECT_EQ(onlyActive, (QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("4"), QStringLiteral("6")}));
    EXPECT_EQ(sqlOnlyActive.constLast(), QStringLiteral(" AND ATIVO = 1 "));
    EXPECT_EQ(sqlOnlyActive.constFirst(), QStringLiteral("SELECT T.*  FROM ("));
    EXPECT_EQ(onlyInactive, (QStringList{QStringLiteral("3"), QStringLiteral("5")}));
    EXPECT_EQ(both.size(), 6);
    const QColor black(Qt::black), red(Qt::red);
    EXPECT_EQ(colours, (QList<QColor>{black, black, red, black, red, black}));
    EXPECT_TRUE(flagHidden);
    EXPECT_FALSE(entries.contains(QStringLiteral("ATIVO"), Qt::CaseInsensitive));
}

TEST_P(ReportTest, NeitherActiveNorInactiveAsksAndKeepsTheList) {
    int before = 0, after = -1;
    open(kWithFlag, false, [&] {
        before = form->model()->rowCount();
        // Empties the log so that only prompts raised from here on are examined at the end.
        Prompts::clearLog();
        form->chkAtivos->setChecked(false);
        // click() does nothing on a disabled button, so it is enabled by hand to be sure the
        // search is really attempted.
        form->B_Localiza->setEnabled(true);
        form->B_Localiza->click();
        after = form->model()->rowCount();
        form->B_Cancela->click();
    });
    EXPECT_EQ(after, before);
    bool asked = false;
    // Scans the whole log, as the expected message need not be the only entry.
    for (const Prompts::Shown& s : Prompts::log())
        asked = asked ||
                (s.kind == Prompts::Kind::Information &&
                 s.text == QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    EXPECT_TRUE(asked);
}

// The first call ends with Inativos set and Ativos cleared. Had that state been used for the
// second call, it would list the two inactive customers; four rows mean the active ones were
// searched for again.
TEST_P(ReportTest, TheFirstListIsSearchedWithOnlyAtivos) {
    open(kWithFlag, false, [&] {
        form->chkInativos->click();
        form->chkAtivos->click();
        form->B_Cancela->click();
    });
    QStringList rows;
    open(kWithFlag, false, [&] {
        rows = codes();
        form->B_Cancela->click();
    });
    EXPECT_EQ(rows.size(), 4);
}

TEST_P(ReportTest, CancelResetsAndAnEmptyCallFailsQuietly) {
    // Result field, flag name and multi-selection are moved off their defaults so that the reset
    // after cancelling can be seen.
    form->parametrosPesquisa.ResultField = 2;
    form->parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
    const auto cancelled = open(kWithFlag, true, [&] { form->B_Cancela->click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(cancelled.has_value());
    // A reference to the form's own parameters, so the checks read what Open left behind and not
    // what was passed in.
    const TParametrosPesquisa& p = form->parametrosPesquisa;
    EXPECT_TRUE(p.Sql.isEmpty());
    EXPECT_EQ(p.ResultField.toInt(), 1);
    EXPECT_EQ(p.DefaultField.toInt(), 2);
    EXPECT_EQ(p.DefaultOperator.toInt(), 3);
    EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
    EXPECT_EQ(p.Style, pgWordSearch);
    EXPECT_FALSE(p.utilizaMultiplasSelecao);

    // The statement is empty after the reset, so this Open has nothing to search. It returns no
    // list, shows no dialog and hands nothing to the exception handler.
    const auto empty = run([] {});
    EXPECT_FALSE(empty.has_value());
    EXPECT_FALSE(shown);
    EXPECT_TRUE(errors.isEmpty()) << "Open's own failures are not shown";
}

TEST_P(ReportTest, OkResetsTheParametersAfterReadingThem) {
    // Field 2 is the name here, as this statement has no SEL column. Row 1 therefore gives Beta
    // Comércio; if the reset to field 1 came before the result was read, the list would hold the
    // code 2 instead.
    form->parametrosPesquisa.ResultField = 2;
    const auto list = open(QStringLiteral("select codigo \"Código\", nome \"Nome\" from "
                                          "velta_fin.tt_pesquisa order by codigo"),
                           false, [&] {
                               form->cxGrid1->setCurrentIndex(model()->index(1, 0));
                               form->B_OK->click();
                           });
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, QStringList{QStringLiteral("Beta Comércio")});
    EXPECT_EQ(form->parametrosPesquisa.ResultField.toInt(), 1);
    EXPECT_TRUE(form->parametrosPesquisa.Sql.isEmpty());
}

// The word is only typed in the first call, never searched for. The next Open still filters by it
// and lists just codes 2 and 5, unlike TF_PesquisaGlobal5, whose next call starts with the full
// list.
TEST_P(ReportTest, TheWordOfOneCallFiltersTheFirstListOfTheNext) {
    open(kFive, true, [&] {
        form->Word_Search->setText(QStringLiteral("ta"));
        form->B_Cancela->click();
    });
    QStringList rows;
    open(kFive, true, [&] {
        rows = codes();
        form->B_Cancela->click();
    });
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
}

TEST_P(ReportTest, ColumnsSizedToContentFromFourEntries) {
    // Each variable starts with the opposite of the mode expected for it, so a hook that did not
    // run would fail the test.
    QHeaderView::ResizeMode four = QHeaderView::Stretch, three = QHeaderView::Interactive;
    open(QStringLiteral("select codigo \"Código\", nome \"Nome\", cidade \"Cidade\", codigo "
                        "\"Outro\" from velta_fin.tt_pesquisa"),
         false, [&] {
             four = form->cxGrid1->horizontalHeader()->sectionResizeMode(1);
             form->B_Cancela->click();
         });
    open(QStringLiteral("select codigo \"Código\", nome \"Nome\", cidade \"Cidade\" from "
                        "velta_fin.tt_pesquisa"),
         false, [&] {
             three = form->cxGrid1->horizontalHeader()->sectionResizeMode(1);
             form->B_Cancela->click();
         });
    EXPECT_EQ(four, QHeaderView::Interactive);
    EXPECT_EQ(three, QHeaderView::Stretch);
}

TEST_P(ReportTest, MoreColumnsThanTheGridBindsFailQuietly) {
    // SEL plus c1 to c11 makes twelve columns, more than the grid takes. Open then gives no list
    // and no dialog, reports nothing, and still resets the parameters.
    QString twelve = QStringLiteral("select 0 SEL");
    for (int i = 1; i <= 11; ++i)
        twelve += QStringLiteral(", codigo c%1").arg(i);
    twelve += QStringLiteral(" from velta_fin.tt_pesquisa");
    const auto list = open(twelve, true, [] {});
    EXPECT_FALSE(list.has_value());
    EXPECT_FALSE(shown);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(form->parametrosPesquisa.Sql.isEmpty()) << "reset";
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportTest, testsupport::allBackends(),
                         testsupport::backendName);
