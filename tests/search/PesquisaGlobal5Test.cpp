// TF_PesquisaGlobal5 on both backends, driven inside its modal loop through the prompt
// service's modal hook: statements after each step, the automatic choice of a single hit,
// ROWID handling, keys, failures, and a grid that reads as it scrolls.
#include "SearchTestSupport.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"
#include "search/C_PesquisaGlobal5.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>

using platform::Application;
using platform::Prompts;
using searchtest::columnTexts;

namespace {

// Marker lines the form keeps in its statement: a filter goes in right after the first, an
// ordering right after the second. Tests compare whole statements, so both texts must match the
// form's exactly.
const QString W = QStringLiteral("/* Clausula WHERE */");
const QString O = QStringLiteral("/* Clausula ORDER BY */");

// Counts filter lines. The marker starts with a comment sign and is not counted, so an unfiltered
// statement gives 0 and a searched one 1; a 2 would mean that an earlier filter was left behind.
int filterLines(const QStringList& sql) {
    int n = 0;
    for (const QString& line : sql)
        n += line.startsWith(QStringLiteral("WHERE ")) ? 1 : 0;
    return n;
}

// Keeps one form for the whole of a test, so a test can call open several times and see what
// carries over between calls. UI state, data and form are created in that order and released in
// reverse. Failures passed to the application's exception handler land in errors; those thrown out
// of Open reach the test itself.
class Pesquisa5Test : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<frameworktest::ScopedUiState>();
        data = std::make_unique<searchtest::SearchData>(GetParam());
        form = std::make_unique<TF_PesquisaGlobal5>();
        Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    }
    void TearDown() override {
        form.reset();
        data.reset();
        ui.reset();
    }

    /// Opens over the customers; hook runs inside the modal loop.
    QVariant open(const std::function<void()>& hook, int resultField = 1, int defaultField = 2,
                  int defaultOperator = 3, pgStyle style = pgWordSearch,
                  const QString& orderField = QString(),
                  const QString& sql = searchtest::clientesSql()) {
        // The hook is copied into the stored callback. It need not confirm or cancel: several
        // tests only read values and return, and rely on Open coming back all the same.
        Prompts::setModalHook([hook](QDialog*) { hook(); });
        return form->Open(sql, resultField, defaultField, defaultOperator, style, orderField);
    }
    /// Chooses column, comparison and word, then presses Enter in the word box.
    void search(const QString& column, const QString& comparison, const QString& word) {
        // The texts have to match entries of the two lists. A test that searches in a column the
        // statement lacks must first add it to ComboBox1.
        form->ComboBox1->setCurrentText(column);
        form->ComboBox2->setCurrentText(comparison);
        form->Word_Search->setFocus();
        form->Word_Search->selectAll();
        // The form keeps its word between calls and searches, so the old text has to go or the new
        // word would be appended to it.
        form->Word_Search->clear();
        // Qt Test types Latin-1 keys only; other letters arrive as the line edit's input.
        bool ascii = true;
        // MARINGÁ contains a letter above 127 and is inserted whole, while 50% is typed key by
        // key. For an empty word the loop does not run, ascii stays true and only Enter is sent.
        for (QChar ch : word)
            ascii = ascii && ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(form->Word_Search, word);
        else
            form->Word_Search->insert(word);
        // The search runs within this key press. If it finds exactly one row the dialog is already
        // confirmed when search returns, so callers check isVisible before going on.
        QTest::keyClick(form->Word_Search, Qt::Key_Return);
    }
    QStringList codes() const { return columnTexts(form->model(), 0); }

    std::unique_ptr<frameworktest::ScopedUiState> ui;
    std::unique_ptr<searchtest::SearchData> data;
    std::unique_ptr<TF_PesquisaGlobal5> form;
    QStringList errors;
};

// Spells out the plain statement: the caller's SQL as a subselect, then the two marker lines with
// nothing after them.
TEST_P(Pesquisa5Test, OpenWithoutOrderingWrapsTheStatement) {
    QStringList sql;
    QStringList rows;
    open([&] {
        sql = form->Query->sql();
        rows = codes();
    });
    EXPECT_EQ(sql, (QStringList{QStringLiteral("SELECT * FROM ("), searchtest::clientesSql(),
                                QStringLiteral(")"), W, O}));
    EXPECT_EQ(rows.size(), 6);
    // Query is therefore read inside the hook in these tests, while its result is still open.
    EXPECT_FALSE(form->Query->active()) << "Open closes the query";
}

TEST_P(Pesquisa5Test, OpenWithOrderingOrdersTheFirstListAndATitleClickReplacesIt) {
    QStringList sql;
    QStringList names;
    QStringList afterClick;
    open(
        [&] {
            sql = form->Query->sql();
            names = columnTexts(form->model(), 1);
            // Section 2 is Cidade. The signal is emitted directly, so the test does not depend on
            // where the header is drawn.
            emit form->DBGrid1->horizontalHeader()->sectionClicked(2);
            afterClick = form->Query->sql();
        },
        1, 2, 3, pgWordSearch, QStringLiteral(" Nome "));
    // The ordering field was passed with blanks around it; they are trimmed and the name is
    // quoted.
    EXPECT_EQ(sql.constLast(), QStringLiteral("ORDER BY \"Nome\""));
    EXPECT_EQ(names.constFirst(), QStringLiteral("Alfa Ltda"));
    EXPECT_EQ(names.constLast(), QStringLiteral("Épsilon"));
    // The filter must find one single line, which shows that the click replaced the ordering by
    // Nome and did not add a second one.
    EXPECT_EQ(afterClick.filter(QStringLiteral("ORDER BY \"")),
              QStringList{QStringLiteral("ORDER BY \"Cidade\"")});
}

// Follows the statement through two searches, a title click and a third search. Each search
// replaces the filter line, the click adds an ordering line, and the search after it keeps that
// ordering.
TEST_P(Pesquisa5Test, StatementAfterSearchesAndTitleClicks) {
    QStringList afterSearch, afterTwoSearches, afterClick, afterClickThenSearch;
    QStringList rowsAfterClick;
    open([&] {
        // The words used here must match several rows, since a single hit would confirm the dialog
        // halfway through. For instance, curi finds codes 1 and 4, and ing finds both Maringá
        // customers, 3 and 6.
        search(QStringLiteral("Cidade"), QStringLiteral("Iniciado"), QStringLiteral("curi"));
        afterSearch = form->Query->sql();
        search(QStringLiteral("Nome"), QStringLiteral("Contendo"), QStringLiteral("a"));
        afterTwoSearches = form->Query->sql();
        emit form->DBGrid1->horizontalHeader()->sectionClicked(1);
        afterClick = form->Query->sql();
        rowsAfterClick = columnTexts(form->model(), 1);
        search(QStringLiteral("Cidade"), QStringLiteral("Contendo"), QStringLiteral("ing"));
        afterClickThenSearch = form->Query->sql();
    });
    const QStringList head{QStringLiteral("SELECT * FROM ("), searchtest::clientesSql(),
                           QStringLiteral(")"), W};
    // The statement holds only the placeholder; the word is bound to it and so does not appear in
    // the expected lines.
    const QString byCidade = QStringLiteral("WHERE UPPER(\"Cidade\") LIKE :VALOR_PESQUISA");
    const QString byNome = QStringLiteral("WHERE UPPER(\"Nome\") LIKE :VALOR_PESQUISA");
    const QString orderNome = QStringLiteral("ORDER BY \"Nome\"");
    EXPECT_EQ(afterSearch, head + QStringList({byCidade, O}));
    EXPECT_EQ(afterTwoSearches, head + QStringList({byNome, O}));
    EXPECT_EQ(afterClick, head + QStringList({byNome, O, orderNome}));
    EXPECT_EQ(rowsAfterClick.constFirst(), QStringLiteral("Alfa Ltda")) << "filtered and sorted";
    EXPECT_EQ(afterClickThenSearch, head + QStringList({byCidade, O, orderNome}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(Pesquisa5Test, ASingleHitConfirmsWithTheColumnsOwnType) {
    bool stillOpen = true;
    const QVariant result = open([&] {
        search(QStringLiteral("Nome"), QStringLiteral("Contendo"), QStringLiteral("alfa"));
        stillOpen = form->isVisible();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(result.toInt(), 1);
    // toInt would also turn the text "1" into 1, so the check above cannot tell a number from a
    // string; this one can.
    EXPECT_NE(result.typeId(), QMetaType::QString) << "a number column yields a number";
}

// Counterpart of the single hit: curi matches codes 1 and 4, so the dialog has to stay open with
// its cursor on row 0 and leave the choice to the user.
TEST_P(Pesquisa5Test, TwoHitsStayOpenOnTheFirstRow) {
    bool stillOpen = false;
    int current = -1;
    QStringList rows;
    const QVariant result = open([&] {
        search(QStringLiteral("Cidade"), QStringLiteral("Iniciado"), QStringLiteral("curi"));
        stillOpen = form->isVisible();
        current = form->DBGrid1->currentIndex().row();
        rows = codes();
        form->B_Cancela->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(errors.isEmpty()) << "the quiet stop shows nothing";
}

TEST_P(Pesquisa5Test, NoHitLeavesAnEmptyGridAndConfirmingItYieldsNull) {
    bool stillOpen = false;
    int rows = -1;
    const QVariant result = open([&] {
        search(QStringLiteral("Nome"), QStringLiteral("Contendo"), QStringLiteral("zzz"));
        stillOpen = form->isVisible();
        rows = form->model()->rowCount();
        // Confirms with no row to return. The result is a null value, the same as after a cancel.
        form->B_OK->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(result.isNull());
}

// One search for WordsAreOnlyEverBoundValues. The texts are UTF-8 and must be converted with
// fromUtf8 because of the accents. An empty codes list means the dialog stays open without rows
// and the test cancels it.
struct WordCase {
    const char* name;
    const char* column;
    const char* comparison;
    const char* word;
    QStringList codes; ///< rows found; one row means the dialog confirmed it
    const char* why;
};

// Column and comparison must be spelled as in the form's lists. An entry with exactly one code
// also tests the automatic confirmation, so adding a customer that matches one of these words
// changes more than the row list.
const WordCase kWords[] = {
    {"SingleQuote",
     "Nome",
     "Contendo",
     "d'ávila",
     {QStringLiteral("3")},
     "the quote is compared literally"},
    {"QuoteThatWouldOpenTheStatement",
     "Nome",
     "=",
     "x' OR '1'='1",
     {},
     "a classic injection is just a word nobody has"},
    {"SemicolonAndKeywords",
     "Nome",
     "Contendo",
     "'; DELETE FROM velta_fin.tt_pesquisa; --",
     {},
     "statement text in the word stays a value"},
    {"PercentKeepsItsLikeMeaning",
     "Nome",
     "Contendo",
     "50%",
     {QStringLiteral("4")},
     "a typed percent sign is a wildcard"},
    {"UnderscoreKeepsItsLikeMeaning",
     "Nome",
     "Finalizado",
     "a_x",
     {QStringLiteral("5")},
     "a typed underscore matches one character"},
    {"AccentedCapitals",
     "Cidade",
     "Contendo",
     "MARINGÁ",
     {QStringLiteral("3"), QStringLiteral("6")},
     "upper case covers accented letters"},
    {"NumberEquals",
     "Código",
     "=",
     "4",
     {QStringLiteral("4")},
     "the database converts the text for a number column"},
    {"NumberLess",
     "Código",
     "<",
     "3",
     {QStringLiteral("1"), QStringLiteral("2")},
     "numbers compare as numbers"},
    {"EmptyWordContendoListsEveryRow",
     "Nome",
     "Contendo",
     "",
     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
      QStringLiteral("5"), QStringLiteral("6")},
     "Enter in the empty box still searches"},
};

} // namespace

TEST_P(Pesquisa5Test, WordsAreOnlyEverBoundValues) {
    for (const WordCase& c : kWords) {
        SCOPED_TRACE(c.name);
        QStringList rows;
        QStringList sql;
        const QVariant result = open([&] {
            search(QString::fromUtf8(c.column), QString::fromUtf8(c.comparison),
                   QString::fromUtf8(c.word));
            // Read before cancelling. For a single hit the dialog is already closed at this point,
            // but the model and statement can still be read inside the hook.
            rows = codes();
            sql = form->Query->sql();
            // After a single hit the dialog has confirmed itself and its result must be left
            // alone, so cancel is pressed only while it is still open.
            if (form->isVisible())
                form->B_Cancela->click();
        });
        EXPECT_EQ(rows, c.codes) << c.why;
        if (c.codes.size() == 1) {
            EXPECT_EQ(result.toString(), c.codes.constFirst()) << "a single hit confirms";
        }
        // The form is reused for all the words, so exactly one filter line also shows that nothing
        // of the previous word's filter is left.
        EXPECT_EQ(filterLines(sql), 1);
        // Only words with a quote are looked for in the statement. An empty word would be found in
        // any text, and a short one such as 4 could turn up there by chance.
        if (QString::fromUtf8(c.word).contains(u'\'')) {
            // The word is upper-cased for the check because text searches compare against UPPER of
            // the column, so that is the spelling to look for.
            EXPECT_FALSE(sql.join(u'\n').contains(QString::fromUtf8(c.word).toUpper()))
                << "the word never reaches the statement text";
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    // Asks the database itself whether the words changed anything: the table must still hold its
    // six customers after the word that contains a DELETE statement.
    QSqlQuery count(data->connection());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM velta_fin.tt_pesquisa")));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 6);
}

// Field numbers count the hidden ROWID: 1 is ROWID, 2 is Código, 3 is Nome. Default field 3 must
// therefore select Nome, although the list offers only two entries.
TEST_P(Pesquisa5Test, RowidIsHiddenAndNotOfferedButCountsForDefaultField) {
    QStringList entries;
    QString selected;
    bool rowidHidden = false;
    int rowidColumn = -1;
    open(
        [&] {
            for (int i = 0; i < form->ComboBox1->count(); ++i)
                entries << form->ComboBox1->itemText(i);
            selected = form->ComboBox1->currentText();
            for (int c = 0; c < form->model()->columnCount(); ++c) {
                // Found by name, ignoring case, as the backends may report it differently. If it
                // is missing, rowidColumn stays -1 and the check for 0 fails.
                if (form->model()->fieldName(c).toUpper() == QLatin1String("ROWID")) {
                    rowidColumn = c;
                    rowidHidden = form->DBGrid1->isColumnHidden(c);
                }
            }
        },
        2, 3, 1, pgWordSearch, QString(),
        QStringLiteral("select t.rowid, t.codigo \"Código\", t.nome \"Nome\" from "
                       "velta_fin.tt_pesquisa t"));
    EXPECT_EQ(rowidColumn, 0);
    EXPECT_TRUE(rowidHidden);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Código"), QStringLiteral("Nome")}));
    EXPECT_EQ(selected, QStringLiteral("Nome")) << "entry 3 counted with the ROWID column";
}

TEST_P(Pesquisa5Test, RowidTellsRowsApartAndIsNotReturnedBlank) {
    QStringList rowids;
    open(
        [&] {
            // The column is hidden in the grid but can still be read through the model, here at
            // index 2.
            rowids = columnTexts(form->model(), 2);
            form->B_Cancela->click();
        },
        1, 1, 1, pgWordSearch, QString(),
        QStringLiteral("select t.codigo \"Código\", t.nome \"Nome\", t.rowid from "
                       "velta_fin.tt_pesquisa t"));
    ASSERT_EQ(rowids.size(), 6);
    // Six values before and after dropping duplicates prove that they differ; the check for an
    // empty string then rules out one blank among them.
    rowids.removeDuplicates();
    EXPECT_EQ(rowids.size(), 6);
    EXPECT_FALSE(rowids.contains(QString()));
}

TEST_P(Pesquisa5Test, DefaultOperatorOneIsIniciado) {
    QString comparison;
    open([&] { comparison = form->ComboBox2->currentText(); }, 1, 2, 1);
    EXPECT_EQ(comparison, QStringLiteral("Iniciado"));
}

// Row index 2 with result field 2 gives the name of the third customer. The quote and the
// ampersand in it must come back unchanged.
TEST_P(Pesquisa5Test, ConfirmingTheThirdRowReturnsThatRow) {
    const QVariant result = open(
        [&] {
            form->DBGrid1->setCurrentIndex(form->model()->index(2, 1));
            form->B_OK->click();
        },
        2);
    EXPECT_EQ(result.toString(), QStringLiteral("D'Ávila & Filhos"));
}

TEST_P(Pesquisa5Test, CancelEscapeAndCloseReturnNull) {
    // The actions are stored as functions and run later inside the modal loop, on the same form
    // opened once for each of them.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Cancela", [&] { form->B_Cancela->click(); }},
        {"Escape", [&] { QTest::keyClick(form->DBGrid1, Qt::Key_Escape); }},
        {"Close", [&] { form->close(); }},
    };
    for (const auto& [name, how] : ways) {
        SCOPED_TRACE(name);
        const QVariant result = open([&] {
            form->DBGrid1->setFocus();
            // A valid row is selected first, so the null result comes from leaving the dialog and
            // not from having no current row.
            form->DBGrid1->setCurrentIndex(form->model()->index(1, 0));
            how();
        });
        EXPECT_TRUE(result.isNull());
    }
}

TEST_P(Pesquisa5Test, DoubleClickAndEnterInTheGridConfirm) {
    const QVariant byEnter = open([&] {
        form->DBGrid1->setFocus();
        form->DBGrid1->setCurrentIndex(form->model()->index(1, 0));
        QTest::keyClick(form->DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(byEnter.toInt(), 2);
    const QVariant byDoubleClick = open([&] {
        // The emitted signal does not move the cursor, so the row is selected first. Row 3 gives
        // code 4, and row 1 above gives code 2.
        form->DBGrid1->setCurrentIndex(form->model()->index(3, 0));
        emit form->DBGrid1->doubleClicked(form->model()->index(3, 0));
    });
    EXPECT_EQ(byDoubleClick.toInt(), 4);
}

// Checks the button after each change of the text: empty, one letter, and empty again after
// Backspace.
TEST_P(Pesquisa5Test, LocalizarIsEnabledOnlyWithAWord) {
    QList<bool> states;
    open([&] {
        form->Word_Search->clear();
        states << form->B_Localiza->isEnabled();
        QTest::keyClicks(form->Word_Search, QStringLiteral("a"));
        states << form->B_Localiza->isEnabled();
        QTest::keyClick(form->Word_Search, Qt::Key_Backspace);
        states << form->B_Localiza->isEnabled();
    });
    EXPECT_EQ(states, (QList<bool>{false, true, false}));
}

TEST_P(Pesquisa5Test, SingleStyleHidesTheWordSearchAndKeepsTheColumnList) {
    // An ordinary call first, which fills the column list and selects default field 2, Nome. The
    // second call asks for field 3; that Nome is still selected shows that the single style leaves
    // the list as it was.
    open([] {});
    // These start with the values the form must not show, so a hook that did not run would fail
    // the checks.
    bool panelVisible = true, localizarVisible = true, searchEnabled = true;
    int tag = -1;
    QString column;
    open(
        [&] {
            panelVisible = form->Panel1->isVisible();
            localizarVisible = form->B_Localiza->isVisible();
            searchEnabled = form->Pesquisar1->isEnabled();
            tag = form->Tag;
            column = form->ComboBox1->currentText();
        },
        1, 3, 1, pgSingle);
    EXPECT_FALSE(panelVisible);
    EXPECT_FALSE(localizarVisible);
    EXPECT_FALSE(searchEnabled);
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(column, QStringLiteral("Nome")) << "kept from the previous call";
}

// The first call leaves behind a word, a case choice and a filter. The second keeps the first two
// on screen but starts from an unfiltered statement and lists all six customers.
TEST_P(Pesquisa5Test, WordAndCaseButtonsSurviveButTheFilterDoesNot) {
    open([&] {
        form->RadioIdentico->setChecked(true);
        search(QStringLiteral("Cidade"), QStringLiteral("Iniciado"), QStringLiteral("Curi"));
    });
    QString word;
    bool identico = false;
    QStringList sql;
    int rows = 0;
    open([&] {
        word = form->Word_Search->text();
        identico = form->RadioIdentico->isChecked();
        sql = form->Query->sql();
        rows = form->model()->rowCount();
    });
    EXPECT_EQ(word, QStringLiteral("Curi"));
    EXPECT_TRUE(identico);
    EXPECT_TRUE(filterLines(sql) == 0);
    EXPECT_EQ(rows, 6);
}

// A failed search must leave the form usable. The error goes to the handler once and the grid is
// empty, then the next search finds codes 1 and 4 with a single filter line, so the rejected one
// was replaced.
TEST_P(Pesquisa5Test, ARejectedSearchShowsTheErrorAndTheDialogGoesOn) {
    bool openAfterError = false;
    int rowsAfterError = -1;
    QStringList rowsAfterRetry;
    QStringList sqlAfterRetry;
    open([&] {
        // The entry is added because the list otherwise offers only columns of the statement; with
        // this one the database refuses the search.
        form->ComboBox1->addItem(QStringLiteral("Coluna Inexistente"));
        search(QStringLiteral("Coluna Inexistente"), QStringLiteral("Contendo"),
               QStringLiteral("x"));
        openAfterError = form->isVisible();
        rowsAfterError = form->model()->rowCount();
        search(QStringLiteral("Cidade"), QStringLiteral("Iniciado"), QStringLiteral("curi"));
        rowsAfterRetry = codes();
        sqlAfterRetry = form->Query->sql();
        form->B_Cancela->click();
    });
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(openAfterError);
    EXPECT_EQ(rowsAfterError, 0);
    EXPECT_EQ(rowsAfterRetry, (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_EQ(filterLines(sqlAfterRetry), 1);
    // No override cursor may remain, or the application would go on showing the wait cursor after
    // the failure.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "wait cursor restored";
}

TEST_P(Pesquisa5Test, ConfirmingAfterARejectedSearchYieldsNull) {
    // The rejected search leaves no result at all, not even its columns: confirming that empty
    // list is confirming an empty list.
    QVariant result = 1;
    // result starts as 1, so a null afterwards must come from Open. Confirming must not throw
    // either, although there is no column left to read the result from.
    EXPECT_NO_THROW(result = open([&] {
                        form->ComboBox1->addItem(QStringLiteral("Coluna Inexistente"));
                        search(QStringLiteral("Coluna Inexistente"), QStringLiteral("Contendo"),
                               QStringLiteral("x"));
                        form->B_OK->click();
                    }));
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(errors.size(), 1) << "the rejected search only";
}

// Enter and Escape belong to the open list first and must not reach the dialog as confirm or
// cancel. Both lists are tried, and for the column list also the keypad's Enter, which Qt reports
// as a separate key.
TEST_P(Pesquisa5Test, EnterAndEscapeInAnOpenListActOnTheListOnly) {
    struct Case {
        const char* name;
        // A pointer to member lets the table name a list without needing a form instance; it is
        // applied to the current form in the loop.
        QComboBox* TF_PesquisaGlobal5::*list;
        Qt::Key key;
        int moved; ///< entries the list's selection moves by: Enter takes the entry, Escape not
    };
    const Case cases[] = {
        {"ColumnEnter", &TF_PesquisaGlobal5::ComboBox1, Qt::Key_Return, 1},
        {"ColumnKeypadEnter", &TF_PesquisaGlobal5::ComboBox1, Qt::Key_Enter, 1},
        {"ColumnEscape", &TF_PesquisaGlobal5::ComboBox1, Qt::Key_Escape, 0},
        {"ComparisonEnter", &TF_PesquisaGlobal5::ComboBox2, Qt::Key_Return, 1},
        {"ComparisonEscape", &TF_PesquisaGlobal5::ComboBox2, Qt::Key_Escape, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool dialogOpen = false, listOpen = true;
        int before = -1, after = -1;
        const QVariant result = open([&] {
            // unique_ptr has no ->* operator, so the form is dereferenced first and the member
            // pointer applied to the object.
            QComboBox* box = (*form).*c.list;
            box->setFocus();
            before = box->currentIndex();
            box->showPopup();
            // Moves the highlight one entry down, so there must be an entry below the current one.
            // Enter then takes it, and Escape drops it again.
            QTest::keyClick(box->view(), Qt::Key_Down);
            QTest::keyClick(box->view(), c.key);
            // Taken before cancelling, as a dialog closed too early could no longer be told apart
            // afterwards.
            dialogOpen = form->isVisible();
            listOpen = box->view()->isVisible();
            after = box->currentIndex();
            form->B_Cancela->click();
        });
        EXPECT_TRUE(dialogOpen);
        EXPECT_FALSE(listOpen);
        EXPECT_EQ(after, before + c.moved);
        EXPECT_TRUE(result.isNull());
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_P(Pesquisa5Test, AStatementTheDatabaseRejectsFailsOpenBeforeShowing) {
    // Clears the log so that a modal entry found below can only come from this Open.
    Prompts::clearLog();
    // This failure is thrown to the caller of Open and not passed to the exception handler,
    // because the statement is refused before the modal loop starts.
    EXPECT_THROW(open([] {}, 1, 1, 1, pgWordSearch, QString(),
                      QStringLiteral("select nada from velta_fin.tabela_inexistente")),
                 platform::DbError);
    for (const Prompts::Shown& s : Prompts::log())
        EXPECT_NE(s.kind, Prompts::Kind::Modal);
}

// The table has more rows than one batch. Opening reads exactly batchSize of them, and scrolling
// to the end makes the view ask the model for more.
TEST_P(Pesquisa5Test, TheGridReadsRowsAsItScrolls) {
    int atOpen = 0;
    bool allAtOpen = true;
    int afterScroll = 0;
    open(
        [&] {
            atOpen = form->model()->rowCount();
            allAtOpen = form->model()->allFetched();
            form->DBGrid1->scrollToBottom();
            afterScroll = form->model()->rowCount();
            form->B_Cancela->click();
        },
        1, 1, 1, pgWordSearch, QString(),
        QStringLiteral("select n \"Número\" from velta_fin.tt_numeros"));
    EXPECT_EQ(atOpen, platform::QueryTableModel::batchSize);
    EXPECT_FALSE(allAtOpen);
    EXPECT_GT(afterScroll, atOpen);
}

TEST_P(Pesquisa5Test, CtrlEndAndEndGoToTheRealLastRowWithinABoundedCache) {
    struct Step {
        // Ctrl+End and plain End are both expected to reach row 599, and Ctrl+Home row 0. Going to
        // and fro makes the model read again rows it had already dropped.
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row; ///< the grid cursor's row afterwards
    };
    // 600 rows, 256 read at opening; the grid keeps one batch of values at most here.
    const Step steps[] = {{Qt::Key_End, Qt::ControlModifier, 599},
                          {Qt::Key_Home, Qt::ControlModifier, 0},
                          {Qt::Key_End, Qt::NoModifier, 599},
                          {Qt::Key_Home, Qt::ControlModifier, 0}};
    QList<int> rows, values, cached;
    bool all = false;
    const QVariant chosen = open(
        [&] {
            // Set before the first key, so the 600 rows cannot all stay in memory and the way back
            // has to read values again.
            form->model()->setCacheLimit(platform::QueryTableModel::batchSize);
            form->DBGrid1->setFocus();
            for (const Step& s : steps) {
                QTest::keyClick(form->DBGrid1, s.key, s.mods);
                // Reading on to the last row can continue after the key press has returned. The
                // cursor is only final once readingOn is false, so the test waits before looking
                // at it.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !form->readingOn(); }));
                const QModelIndex at = form->DBGrid1->currentIndex();
                rows << at.row();
                // Ordering by the number ties value to position: row 599 holds 600 and row 0 holds
                // 1. A wrong row after a second read would show up here.
                values << form->model()->index(at.row(), 0).data(Qt::EditRole).toInt();
                cached << form->model()->cachedRows();
            }
            all = form->model()->allFetched();
            form->B_OK->click();
        },
        1, 1, 1, pgWordSearch, QStringLiteral("Número"),
        QStringLiteral("select n \"Número\" from velta_fin.tt_numeros"));
    EXPECT_EQ(rows, (QList<int>{599, 0, 599, 0}));
    EXPECT_EQ(values, (QList<int>{600, 1, 600, 1})) << "rows read again are the same rows";
    for (int c : cached)
        EXPECT_LE(c, platform::QueryTableModel::batchSize);
    // All rows count as fetched even though the cache holds one batch at most: the row count stays
    // complete while values are dropped.
    EXPECT_TRUE(all);
    // The last step went to row 0, so OK returns 1.
    EXPECT_EQ(chosen.toInt(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(Pesquisa5Test, ARowThatChangedBeforeItIsReadAgainIsAnErrorNotAnotherRow) {
    QVariant first;
    // A QSqlDatabase copy refers to the same connection, so the update below runs on the
    // connection the search data uses.
    QSqlDatabase db = data->connection();
    open(
        [&] {
            form->model()->setCacheLimit(platform::QueryTableModel::batchSize);
            // Reads all 600 rows with room for only one batch, so the values of row 0 are no
            // longer held and asking for them means another read.
            form->model()->fetchAll();
            // Changes the row after it was first read. With -1 it still sorts first, so its
            // position alone does not reveal the change; the model has to compare what it reads.
            QSqlQuery(db).exec(
                QStringLiteral("UPDATE velta_fin.tt_numeros SET n = -1 WHERE n = 1"));
            first = form->model()->index(0, 0).data(Qt::EditRole);
            // The error may arrive only once events are processed, so the test waits for it before
            // closing the dialog.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }));
            form->B_Cancela->click();
        },
        1, 1, 1, pgWordSearch, QStringLiteral("Número"),
        QStringLiteral("select n \"Número\" from velta_fin.tt_numeros"));
    // Puts the value back once the dialog is closed, so the table holds 1 to 600 again.
    QSqlQuery(db).exec(QStringLiteral("UPDATE velta_fin.tt_numeros SET n = 1 WHERE n = -1"));
    EXPECT_FALSE(first.isValid()) << "no value shown for a row that is not the one read";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("changed")));
}

// Measures each column's widest text with the grid's font and compares it with the width given.
// Together the columns must also fill the viewport to within one pixel, so the last one takes the
// remaining room without causing a sideways scroll.
TEST_P(Pesquisa5Test, ColumnsAreSizedToTheirContentWithinTheGrid) {
    struct Width {
        int wanted; ///< what the widest text on screen needs
        int given;
    };
    QList<Width> widths;
    int total = 0;
    int room = 0;
    QString tip;
    open([&] {
        const QFontMetrics fm(form->DBGrid1->font());
        for (int c = 0; c < form->model()->columnCount(); ++c) {
            int wanted = 0;
            for (int r = 0; r < form->model()->rowCount(); ++r)
                wanted = std::max(
                    wanted, fm.horizontalAdvance(form->model()->index(r, c).data().toString()));
            widths << Width{wanted, form->DBGrid1->columnWidth(c)};
            total += form->DBGrid1->columnWidth(c);
        }
        // The viewport's width leaves out headers and scroll bar, so it is the space the columns
        // really have. It is read while the dialog is showing, when the layout applies.
        room = form->DBGrid1->viewport()->width();
        tip = form->model()->index(1, 1).data(Qt::ToolTipRole).toString();
        form->B_Cancela->click();
    });
    // The customers fit: every name reads whole ("D'Ávila & Filhos", "Beta Comércio").
    for (const Width& w : widths)
        EXPECT_GE(w.given, w.wanted);
    EXPECT_LE(total, room) << "no column runs out of the window";
    EXPECT_GE(total, room - 1) << "the room left goes to the last column";
    EXPECT_EQ(tip, QStringLiteral("Beta Comércio")) << "a cut value reads whole as a tooltip";
}

TEST_P(Pesquisa5Test, EnterInTheWordBoxSearchesThenTheGridHasTheFocus) {
    bool gridFocused = false;
    int rows = 0;
    int current = -1;
    const QVariant chosen = open([&] {
        search(QStringLiteral("Cidade"), QStringLiteral("Iniciado"), QStringLiteral("curi"));
        // Read straight after the search, before the further keys could move the focus.
        gridFocused = form->DBGrid1->hasFocus();
        rows = form->model()->rowCount();
        // Down then Enter go on in the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        current = form->DBGrid1->currentIndex().row();
        // Sent to whichever widget has the focus, as real typing would be. Down moved the cursor
        // from row 0 to row 1, so Enter returns code 4.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(gridFocused);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(chosen.toInt(), 4) << "the second Curitiba customer, chosen by Down and Enter";
}

TEST_P(Pesquisa5Test, ARowTheDatabaseFailsToDeliverIsAnErrorNotTheEnd) {
    int rows = 0;
    // Starts as true for the case where Open itself fails and the hook does not run; the hook sets
    // it to false before it reads, so there the model has to earn it.
    bool all = true;
    // Row 301 cannot be computed. SQLite meets it when the grid reads that row; PostgreSQL
    // may report it with the first rows, which fails Open. Either way it is an error.
    try {
        open(
            [&] {
                all = false;
                // Ends only if a failed read also makes allFetched true; a model that kept
                // expecting rows would loop here for ever.
                while (!form->model()->allFetched())
                    form->model()->fetchMore({});
                rows = form->model()->rowCount();
                all = form->model()->allFetched();
                form->B_Cancela->click();
            },
            1, 1, 1, pgWordSearch, QString(),
            QStringLiteral("select n \"Número\", case when n > 300 then "
                           "to_number('x' || n) else n end \"Valor\" from "
                           "velta_fin.tt_numeros"));
    } catch (const platform::DbError& e) {
        errors << QString::fromUtf8(e.what());
    }
    EXPECT_EQ(errors.size(), 1) << "the failed read is an error";
    // SQLite computes rows as they are read: the first batch of 256 succeeds and the error comes
    // at row 301, so between 256 and 300 rows are listed.
    if (GetParam() == hostdb::Backend::SQLite) {
        EXPECT_GE(rows, platform::QueryTableModel::batchSize) << "the rows before it were shown";
    }
    EXPECT_LE(rows, 300) << "no row after the failing one";
    EXPECT_TRUE(all) << "the model stops reading";
}

// Runs a second statement on the connection while the grid still has rows to read. The grid must
// then either deliver all 600 rows without an error or stop early with exactly one.
TEST_P(Pesquisa5Test, AnotherStatementOnTheConnectionMidwayIsAnErrorForTheGrid) {
    int rows = 0;
    open(
        [&] {
            // The host's connection runs something else while the grid has rows left to read.
            QSqlQuery other(data->connection());
            EXPECT_TRUE(other.exec(QStringLiteral("SELECT COUNT(*) FROM velta_fin.tt_pesquisa")));
            // Reads the other statement to its end, so it is finished before the grid asks for
            // more.
            while (other.next()) {
            }
            while (!form->model()->allFetched())
                form->model()->fetchMore({});
            rows = form->model()->rowCount();
            form->B_Cancela->click();
        },
        1, 1, 1, pgWordSearch, QString(),
        QStringLiteral("select n \"Número\" from velta_fin.tt_numeros"));
    // SQLite reads on; a streamed PostgreSQL result is cut off, which must not pass for its end.
    if (rows != 600) {
        EXPECT_EQ(errors.size(), 1) << "a shorter list is reported, never taken as complete";
    } else {
        EXPECT_TRUE(errors.isEmpty());
    }
}

// Runs the whole suite once per backend; SetUp skips those that are not available.
INSTANTIATE_TEST_SUITE_P(Backends, Pesquisa5Test, testsupport::allBackends(),
                         testsupport::backendName);
