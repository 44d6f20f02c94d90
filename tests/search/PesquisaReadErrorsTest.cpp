// A search dialog whose read fails, on both backends, with the error window of the module: the
// window shows the readable text that the database derives for the failure (looked up on the
// same connection), the next search on that connection gives its rows, and a dialog that ends
// while rows remain to be read leaves no transaction open behind it.
#include "SearchTestSupport.h"

#include "framework/U_Erro.h"
#include "platform/db/Query.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/QueryTableModel.h"
#include "search/C_PesquisaGlobal5.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <sqlite3.h>

using platform::Application;
using platform::Prompts;

namespace {

const QString kInvalidNumber =
    QStringLiteral("Número ou data em formato inválido. Verifique os valores informados.");

// Rows past 520 cannot be computed; the grid's first batch (256 rows, and the server's next
// batch of 256 behind it) can.
const QString kFailsPast520 =
    QStringLiteral("select n \"Número\", case when n > 520 then to_number('x' || n) else n end "
                   "\"Valor\" from velta_fin.tt_numeros");

/// The numbers from 1 to 600 that start with digit, in ascending order.
QStringList startingWith(QChar digit) {
    QStringList out;
    for (int n = 1; n <= 600; ++n)
        if (QString::number(n).startsWith(digit))
            out << QString::number(n);
    return out;
}

class PesquisaReadErrorsTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<frameworktest::ScopedUiState>();
        data = std::make_unique<searchtest::SearchData>(GetParam());
        Application::instance().ensureMainWindow();
        F_Erro = Application::instance().createForm<TF_Erro>();
        // As the module wires it: every failure goes to the error window.
        Application::instance().setExceptionHandler(
            [](QObject* sender, const std::exception& e) { F_Erro->Translate(sender, e); });
        form = std::make_unique<TF_PesquisaGlobal5>();
    }
    void TearDown() override {
        form.reset();
        delete F_Erro;
        F_Erro = nullptr;
        data.reset();
        ui.reset();
    }

    /// Opens the dialog over sql; script runs inside its modal loop. Error windows record
    /// their text and close.
    void open(const QString& sql, const std::function<void()>& script) {
        Prompts::setModalHook([this, script](QDialog* d) {
            if (auto* erro = qobject_cast<TF_Erro*>(d)) {
                shownErrors << erro->Memo1->toPlainText();
                d->accept();
                return;
            }
            script();
        });
        form->Open(sql, 1, 1, 1, pgWordSearch, QString());
    }
    void search(const QString& column, const QString& comparison, const QString& word,
                QRadioButton* caseButton = nullptr) {
        (caseButton ? caseButton : form->RadioMaiuscula)->setChecked(true);
        form->ComboBox1->setCurrentText(column);
        form->ComboBox2->setCurrentText(comparison);
        form->Word_Search->setFocus();
        form->Word_Search->clear();
        QTest::keyClicks(form->Word_Search, word);
        QTest::keyClick(form->Word_Search, Qt::Key_Return);
    }
    void readToTheEnd() {
        while (!form->model()->allFetched())
            form->model()->fetchMore({});
    }
    /// The numbers the grid read, in ascending order (other tests rewrite rows of the shared
    /// table, which moves them).
    QStringList numbers() const {
        QStringList out = searchtest::columnTexts(form->model(), 0);
        std::sort(out.begin(), out.end(),
                  [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return out;
    }

    /// Whether a transaction (or, on SQLite, a statement still stepping) is open on the
    /// dialog's connection.
    bool transactionOpen() {
        QSqlDatabase db = data->connection();
        if (GetParam() == hostdb::Backend::PostgreSQL) {
            // A statement outside any transaction starts its own: its start is the
            // transaction's start. Inside an open transaction, now() is earlier.
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT now() = statement_timestamp()")) && q.next());
            return !q.value(0).toBool();
        }
        auto* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
        bool busy = sqlite3_get_autocommit(handle) == 0;
        for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st;
             st = sqlite3_next_stmt(handle, st))
            busy = busy || sqlite3_stmt_busy(st);
        return busy;
    }

    std::unique_ptr<frameworktest::ScopedUiState> ui;
    std::unique_ptr<searchtest::SearchData> data;
    std::unique_ptr<TF_PesquisaGlobal5> form;
    QStringList shownErrors;
};

TEST_P(PesquisaReadErrorsTest, AFailureMidReadShowsItsReadableTextAndTheNextSearchWorks) {
    int rowsBefore = 0;
    QStringList errorsAfterFailure;
    QStringList after;
    bool allAfter = false;
    open(kFailsPast520, [&] {
        rowsBefore = form->model()->rowCount();
        readToTheEnd();
        errorsAfterFailure = shownErrors;
        search(QStringLiteral("Número"), QStringLiteral("Iniciado"), QStringLiteral("1"));
        after = numbers();
        allAfter = form->model()->allFetched();
        form->B_Cancela->click();
    });
    EXPECT_EQ(rowsBefore, platform::QueryTableModel::batchSize) << "the first batch was shown";
    EXPECT_EQ(errorsAfterFailure, QStringList{kInvalidNumber});
    EXPECT_EQ(after, startingWith(u'1'));
    EXPECT_TRUE(allAfter);
    EXPECT_EQ(shownErrors.size(), 1) << shownErrors.join(u'\n').toStdString();
    EXPECT_FALSE(transactionOpen());
}

// The failing rows are met before the first batch is complete: the search itself fails.
TEST_P(PesquisaReadErrorsTest, AFailureAtOpenShowsItsReadableTextAndTheNextSearchWorks) {
    int rowsAfterFailure = -1;
    QStringList errorsAfterFailure;
    QStringList after;
    open(kFailsPast520, [&] {
        search(QStringLiteral("Valor"), QStringLiteral("Iniciado"), QStringLiteral("3"));
        rowsAfterFailure = form->model()->rowCount();
        errorsAfterFailure = shownErrors;
        search(QStringLiteral("Número"), QStringLiteral("Iniciado"), QStringLiteral("2"));
        after = numbers();
        form->B_Cancela->click();
    });
    EXPECT_EQ(errorsAfterFailure, QStringList{kInvalidNumber});
    EXPECT_EQ(rowsAfterFailure, 0);
    EXPECT_EQ(after, startingWith(u'2'));
    EXPECT_EQ(shownErrors.size(), 1) << shownErrors.join(u'\n').toStdString();
    EXPECT_FALSE(transactionOpen());
}

// A word typed into a number column is refused as a number.
TEST_P(PesquisaReadErrorsTest, AWordComparedWithANumberColumn) {
    QStringList errorsAfterWord;
    int rowsAfterWord = -1;
    QStringList after;
    open(kFailsPast520, [&] {
        search(QStringLiteral("Número"), QStringLiteral("="), QStringLiteral("abc"),
               form->RadioIdentico);
        errorsAfterWord = shownErrors;
        rowsAfterWord = form->model()->rowCount();
        search(QStringLiteral("Número"), QStringLiteral("="), QStringLiteral("42"),
               form->RadioIdentico);
        after = numbers();
        form->B_Cancela->click();
    });
    EXPECT_EQ(errorsAfterWord, QStringList{kInvalidNumber});
    EXPECT_EQ(rowsAfterWord, 0);
    EXPECT_EQ(after, QStringList{QStringLiteral("42")});
    EXPECT_FALSE(transactionOpen());
}

// The host may call the search inside a transaction of its own: the failed read and the
// lookup of its text leave that transaction as it was, open, with the host's work in it.
TEST_P(PesquisaReadErrorsTest, AFailureInsideTheCallersTransactionLeavesItOpenAndWhole) {
    QSqlDatabase db = data->connection();
    const auto count = [&db] {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM velta_fin.tt_numeros")) &&
                    q.next());
        return q.value(0).toInt();
    };
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("INSERT INTO velta_fin.tt_numeros VALUES (1)")));
    QStringList errorsAfterFailure;
    QStringList after;
    open(kFailsPast520, [&] {
        readToTheEnd();
        errorsAfterFailure = shownErrors;
        search(QStringLiteral("Número"), QStringLiteral("Iniciado"), QStringLiteral("1"));
        after = numbers();
        form->B_Cancela->click();
    });
    const bool stillOpen = transactionOpen();
    const int rowsInside = count();
    EXPECT_TRUE(db.rollback());
    EXPECT_EQ(errorsAfterFailure, QStringList{kInvalidNumber});
    EXPECT_EQ(after, QStringList{QStringLiteral("1")} << startingWith(u'1'));
    EXPECT_TRUE(stillOpen) << "the dialog ended the caller's transaction";
    EXPECT_EQ(rowsInside, 601) << "the caller's row is gone";
    EXPECT_EQ(count(), 600) << "the caller's row was committed";
}

// Another statement fails while the grid's read is still open: its readable text shows, and
// the grid reads on.
TEST_P(PesquisaReadErrorsTest, AnotherStatementFailingWhileTheGridReadsLeavesTheGridReading) {
    QStringList errorsAfterFailure;
    QStringList all;
    bool readingBefore = false;
    open(QStringLiteral("select n \"Número\" from velta_fin.tt_numeros"), [&] {
        readingBefore = !form->model()->allFetched();
        platform::runHandler(form.get(), [] {
            platform::Query lookup(TDataModule_Library::DatabaseName());
            lookup.setSql({QStringLiteral("select nome from velta_fin.tabela_inexistente")});
            lookup.open();
        });
        errorsAfterFailure = shownErrors;
        readToTheEnd();
        all = numbers();
        form->B_Cancela->click();
    });
    EXPECT_TRUE(readingBefore);
    EXPECT_EQ(errorsAfterFailure,
              QStringList{QStringLiteral(
                  "Tabela ou visão não encontrada no banco de dados. Contate o suporte técnico.")});
    EXPECT_EQ(all.size(), 600);
    EXPECT_EQ(all.constLast(), QStringLiteral("600"));
    EXPECT_EQ(shownErrors.size(), 1) << shownErrors.join(u'\n').toStdString();
    EXPECT_FALSE(transactionOpen());
}

struct Ending {
    const char* name;
    std::function<void(TF_PesquisaGlobal5*)> end;
};

// However the dialog ends while rows remain on the server, nothing of its read stays open.
TEST_P(PesquisaReadErrorsTest, EndingTheDialogMidReadLeavesNoTransactionOpen) {
    const Ending endings[] = {
        {"Cancela", [](TF_PesquisaGlobal5* f) { f->B_Cancela->click(); }},
        {"OK", [](TF_PesquisaGlobal5* f) { f->B_OK->click(); }},
        {"window closed", [](TF_PesquisaGlobal5* f) { f->close(); }},
    };
    for (const Ending& ending : endings) {
        bool openWhileReading = false;
        bool rowsLeft = false;
        open(QStringLiteral("select n \"Número\" from velta_fin.tt_numeros"), [&] {
            rowsLeft = !form->model()->allFetched();
            openWhileReading = transactionOpen();
            ending.end(form.get());
        });
        EXPECT_TRUE(rowsLeft) << ending.name;
        if (GetParam() == hostdb::Backend::PostgreSQL) {
            // The cursor lives on the read's own connection.
            EXPECT_FALSE(openWhileReading) << ending.name << ": a transaction on the host's";
        }
        EXPECT_FALSE(transactionOpen()) << ending.name;
    }
    EXPECT_TRUE(shownErrors.isEmpty()) << shownErrors.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, PesquisaReadErrorsTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
