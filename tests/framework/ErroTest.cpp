// The error window and Translate on both backends.
#include "tests/support/UiTestSupport.h"

#include "data/DataModule_Library.h"
#include "framework/U_Erro.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <gtest/gtest.h>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;

namespace {

// The same text is expected for both backends, although their raw messages differ.
const QString kDuplicate = QStringLiteral("Registro já cadastrado. Verifique os dados informados.");

/// What the modal hook saw of one shown window.
struct Shown {
    QString objectName;
    // Stays empty for any window other than TF_Erro.
    QString memo;
    bool visible = false;
    // -1 means that no listing was shown, which keeps it apart from a listing with 0 rows.
    int gridRows = -1;
    QString footer;
    QString empresa;
};

// The error window over a real database, with a modal hook in place of the user.
class ErroTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    // The order counts: UI state, then the database the window looks its texts up in, then the
    // main window, then the form. The form is stored in the global F_Erro because the exception
    // handlers set by the tests reach it there.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_ui = std::make_unique<ScopedUiState>();
        m_data = std::make_unique<frameworktest::DataBaseOnTestConnection>(GetParam());
        Application::instance().ensureMainWindow();
        F_Erro = Application::instance().createForm<TF_Erro>();
        Prompts::setModalHook([this](QDialog* d) { onModal(d); });
    }
    // The form is deleted while database and UI state still exist, and the global is cleared so
    // that no dangling pointer is left. After a skipped SetUp the pointers are null, which delete
    // and reset() accept.
    void TearDown() override {
        delete F_Erro;
        F_Erro = nullptr;
        m_data.reset();
        m_ui.reset();
    }

    /// Records what is shown, then closes it the way closeWith says.
    void onModal(QDialog* d) {
        Shown s;
        s.objectName = d->objectName();
        s.visible = d->isVisible();
        // At most one of the two casts succeeds; for any other dialog just the name and the
        // visibility are recorded.
        if (auto* erro = qobject_cast<TF_Erro*>(d))
            s.memo = erro->Memo1->toPlainText();
        if (auto* listing = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(d)) {
            // rowCount() covers only the rows loaded so far, so the rest is fetched first.
            while (listing->DS_Inconsistencia->canFetchMore({}))
                listing->DS_Inconsistencia->fetchMore({});
            s.gridRows = listing->DS_Inconsistencia->rowCount();
            s.footer = listing->cxGrid1Footer->text();
            s.empresa = listing->sEmpresaContabil;
        }
        // Recorded before anything closes the dialog. A test that sets onShown takes over the
        // closing too; if it does not accept the dialog, nothing here does.
        shown.append(s);
        if (onShown)
            onShown(d);
        else
            d->accept();
    }

    // Counts through the data module's database, the one the form works on.
    int rowsInTable() {
        platform::Query q{TDataModule_Library::DatabaseName()};
        q.setSql(
            {QStringLiteral("select count(*) N from velta_fis.inconsistencia_contabilizacao")});
        q.open();
        return q.fieldByName(QStringLiteral("N")).asInteger();
    }

    // Records n rejections as pending; they are not in the table until the accounting flow writes
    // them. Row i gets the day 10 + i of December, the key 100 + i and the document DOC-i, so row
    // 1 is 11 December, 101, DOC-1. With n above 21 the day would pass 31 and the date would be
    // invalid.
    void addPending(int n) {
        QSqlDatabase conn = m_data->connection();
        for (int i = 1; i <= n; ++i)
            hostdb::addPendingInconsistency(conn, 1, QDate(2026, 12, 10 + i), 100 + i,
                                            QStringLiteral("NF"), QStringLiteral("DOC-%1").arg(i),
                                            QStringLiteral("Conta contábil não informada"));
    }

    // Counts the windows run modally; plain messages in the same log are left out.
    int modalCount() const {
        int n = 0;
        for (const Prompts::Shown& s : Prompts::log())
            n += s.kind == Prompts::Kind::Modal;
        return n;
    }

    // Declared before m_data, so plain destruction ends the database first, as TearDown does.
    std::unique_ptr<ScopedUiState> m_ui;
    std::unique_ptr<frameworktest::DataBaseOnTestConnection> m_data;
    QList<Shown> shown;
    // Empty by default, in which case the dialog is just accepted.
    std::function<void(QDialog*)> onShown;
};

} // namespace

// Each backend words a duplicate key in its own way. The user sees the common text, while the raw
// one is kept for the technical copy.
TEST_P(ErroTest, TheWindowShowsTheDatabasesTextForTheRawMessage) {
    const QString raw =
        GetParam() == hostdb::Backend::SQLite
            ? QStringLiteral("UNIQUE constraint failed: EMPRESA.CODIGO_EMPRESA")
            : QStringLiteral("duplicate key value violates unique constraint \"empresa_pkey\"");
    F_Erro->Translate(nullptr, platform::DbError(raw));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).objectName, QStringLiteral("F_Erro"));
    EXPECT_TRUE(shown.at(0).visible);
    EXPECT_EQ(shown.at(0).memo, kDuplicate);
    EXPECT_EQ(F_Erro->mensagemTecnica(), raw);
}

// A text without a translation must come through unchanged and not as an empty window.
TEST_P(ErroTest, AnUnknownTextIsShownAsTheDatabaseReturnsIt) {
    F_Erro->Translate(nullptr, std::runtime_error("Falha inesperada no processamento"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).memo, QStringLiteral("Falha inesperada no processamento"));
}

TEST_P(ErroTest, TheLookAndTheControls) {
    // The pixel checks below rely on this size: x = 478 is the last column of a width of 479.
    EXPECT_EQ(F_Erro->size(), QSize(479, 208));
    EXPECT_TRUE(F_Erro->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(F_Erro->windowTitle(), QStringLiteral("Mensagem"));
    EXPECT_TRUE(F_Erro->Memo1->isReadOnly());
    EXPECT_EQ(F_Erro->SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(F_Erro->Copiarinformaestcnicas1->text(),
              QStringLiteral("Copiar informações técnicas"));
    EXPECT_EQ(F_Erro->Fechar1->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(F_Erro->Fechar1->shortcut(), QKeySequence(Qt::Key_Return));
    const QImage art = F_Erro->Image1->pixmap().toImage();
    // Colours are checked by range, not by exact value: strong blue with little red is enough for
    // the band and the frame.
    const QColor band = art.pixelColor(20, 20);
    EXPECT_GT(band.blue(), 120);
    EXPECT_LT(band.red(), 60) << "a blue band on the left";
    EXPECT_EQ(art.pixelColor(400, 100), QColor(Qt::white)) << "a white panel on the right";
    EXPECT_GT(art.pixelColor(478, 100).blue(), 120) << "a thin blue frame";
    EXPECT_LT(art.pixelColor(478, 100).red(), 60);
    const QImage icon = F_Erro->Image2->pixmap().toImage();
    // The point (26, 20) lies near the middle of the 53 x 57 icon, (12, 28) to its left in the
    // disc.
    EXPECT_EQ(icon.size(), QSize(53, 57));
    EXPECT_EQ(icon.pixelColor(26, 20), QColor(Qt::white)) << "the exclamation mark";
    EXPECT_LT(icon.pixelColor(12, 28).lightness(), 80) << "in a dark blue disc";
}

namespace {

// A raw message and the exact clipboard text it must give.
struct ClipboardCase {
    const char* name;
    const char* raw;
    const char* expected;
};

// A title, the shown lines each ended by CR LF, two empty lines, the second title and the raw text
// with a closing CR LF. In the second case the shown part gets a CR LF after each line, while the
// raw part keeps its bare line feed.
const ClipboardCase kClipboard[] = {
    {"OneLineTextsGiveSixLines", "Falha simples",
     "****** Mensagem Exibida ******\r\nFalha simples\r\n\r\n\r\n"
     "****** Mensagem Técnica ******\r\nFalha simples\r\n"},
    {"MemoLinesEachEndWithCrLf", "linha 1\nlinha 2",
     "****** Mensagem Exibida ******\r\nlinha 1\r\nlinha 2\r\n\r\n\r\n"
     "****** Mensagem Técnica ******\r\nlinha 1\nlinha 2\r\n"},
};

} // namespace

TEST_P(ErroTest, CopyPutsBothMessagesOnTheClipboard) {
    for (const ClipboardCase& c : kClipboard) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so a copy that did nothing cannot pass with the text of the case
        // before.
        QGuiApplication::clipboard()->clear();
        onShown = [](QDialog* d) {
            // The copy is triggered while the window is open, as a user would do from its menu,
            // and does not close it.
            static_cast<TF_Erro*>(d)->Copiarinformaestcnicas1->trigger();
            d->accept();
        };
        F_Erro->Translate(nullptr, std::runtime_error(c.raw));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.expected));
    }
    // The split gives title, linha 1, linha 2, two empty pieces, title, the raw text as one piece,
    // and an empty piece after the final break: 8. The bare line feed in the raw text does not
    // split it.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), 8) << "the last case has seven lines and a closing line break";
}

TEST_P(ErroTest, OneLineTextsGiveSixLinesOfTranslatedAndRawText) {
    onShown = [](QDialog* d) {
        static_cast<TF_Erro*>(d)->Copiarinformaestcnicas1->trigger();
        d->accept();
    };
    // Unlike the cases of the table above, shown and raw text differ here, so mixing up the two
    // halves would be noticed.
    const QString raw =
        GetParam() == hostdb::Backend::SQLite
            ? QStringLiteral("UNIQUE constraint failed: EMPRESA.CODIGO_EMPRESA")
            : QStringLiteral("duplicate key value violates unique constraint \"empresa_pkey\"");
    F_Erro->Translate(nullptr, platform::DbError(raw));
    QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // A text that ends in CR LF leaves an empty last piece; taking it off leaves the six lines.
    ASSERT_EQ(lines.takeLast(), QString()) << "closed by a line break";
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("****** Mensagem Exibida ******"), kDuplicate, QString(),
                           QString(), QStringLiteral("****** Mensagem Técnica ******"), raw}));
}

// The memo has the focus in normal use and would take Enter itself, so the key is sent there and
// not to the window.
TEST_P(ErroTest, EnterInTheMemoClosesLikeOk) {
    int result = -1;
    onShown = [&](QDialog* d) {
        auto* erro = static_cast<TF_Erro*>(d);
        QTest::keyClick(erro->Memo1, Qt::Key_Return);
        // Read inside the hook, right after the key. The -1 at the start would remain if the hook
        // never ran.
        result = d->result();
    };
    F_Erro->Translate(nullptr, std::runtime_error("x"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(F_Erro->isVisible());

    // The same window is used a second time, now closed by the button, and must give the same
    // result.
    onShown = [&](QDialog* d) {
        static_cast<TF_Erro*>(d)->SpeedButton1->click();
        result = d->result();
    };
    F_Erro->Translate(nullptr, std::runtime_error("y"));
    EXPECT_EQ(result, QDialog::Accepted);
}

// A QDialog closes on Escape by default, so the form has to hold the key back, both when it comes
// through the memo and when it reaches the window directly.
TEST_P(ErroTest, EscapeDoesNotCloseTheWindow) {
    bool stillOpen = false;
    int result = -1;
    onShown = [&](QDialog* d) {
        auto* erro = static_cast<TF_Erro*>(d);
        QTest::keyClick(erro->Memo1, Qt::Key_Escape);
        QTest::keyClick(erro, Qt::Key_Escape);
        // Noted before the button is clicked; afterwards the window is closed in either case.
        stillOpen = d->isVisible();
        erro->SpeedButton1->click();
        result = d->result();
    };
    F_Erro->Translate(nullptr, std::runtime_error("x"));
    EXPECT_TRUE(stillOpen) << "only OK and Enter close it";
    EXPECT_EQ(result, QDialog::Accepted);
}

// The marker CTB_ONLINE switches Translate to another path: the pending rows are written to the
// table, listed in a window of their own, and then deleted and reset. The usual window and its
// text lookup are passed over.
TEST_P(ErroTest, OnlineAccountingWithRowsListsThemThenClearsTheTable) {
    addPending(2);
    F_Erro->Translate(nullptr,
                      platform::DbError(QStringLiteral(
                          "ORA-20900: CTB_ONLINE - A contabilização on-line rejeitou a operação")));
    ASSERT_EQ(shown.size(), 1) << "the listing only; the error window does not appear";
    EXPECT_EQ(shown.at(0).objectName, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(shown.at(0).gridRows, 2);
    EXPECT_EQ(shown.at(0).footer, QStringLiteral("Total:2"));
    EXPECT_EQ(rowsInTable(), 0) << "reset and deleted afterwards";
    // The global pointer is cleared at once, although the form object lives on until the deferred
    // deletes run.
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    QWidget* main = Application::instance().mainWindow();
    // Still a child of the main window at this point, which proves that the form was only
    // scheduled for deletion.
    EXPECT_EQ(main->findChildren<TF_ProcessarContabilizacaoInconsistencia*>().size(), 1)
        << "released, not destroyed inside the event";
    ScopedUiState::flushDeferredDeletes();
    EXPECT_TRUE(main->findChildren<TF_ProcessarContabilizacaoInconsistencia*>().isEmpty());
    // Empty, because this path leaves before the raw message is stored.
    EXPECT_TRUE(F_Erro->mensagemTecnica().isEmpty()) << "the technical message keeps its value";

    // The pending list was reset too: a second rejection lists nothing.
    F_Erro->Translate(nullptr, std::runtime_error("CTB_ONLINE"));
    // Still the one window from the first call.
    EXPECT_EQ(shown.size(), 1);
}

// The marker alone opens no window: with nothing to list the user sees nothing at all, and no
// listing form stays behind under the main window.
TEST_P(ErroTest, OnlineAccountingWithoutRowsShowsNothing) {
    F_Erro->Translate(nullptr, std::runtime_error("ORA-20900: CTB_ONLINE - rejeitada"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(modalCount(), 0);
    EXPECT_EQ(rowsInTable(), 0);
    ScopedUiState::flushDeferredDeletes();
    EXPECT_TRUE(Application::instance()
                    .mainWindow()
                    ->findChildren<TF_ProcessarContabilizacaoInconsistencia*>()
                    .isEmpty());
}

TEST_P(ErroTest, RowsAlreadyInTheTableAreListedAndDeletedToo) {
    {
        // Writes straight to the table and not to the pending list, so the row is there before the
        // error comes.
        QSqlQuery ins(m_data->connection());
        ASSERT_TRUE(ins.exec(QStringLiteral(
            "INSERT INTO velta_fis.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE, ESPECIE, "
            "DOCUMENTO, DESCRICAO_ERRO) VALUES (1, 5, 'NF', 'X', 'antiga')")));
    }
    F_Erro->Translate(nullptr, std::runtime_error("CTB_ONLINE"));
    ASSERT_EQ(shown.size(), 1);
    // The listing shows the whole table, not only what the current rejection added, and the
    // clean-up afterwards covers the old row too.
    EXPECT_EQ(shown.at(0).gridRows, 1);
    EXPECT_EQ(rowsInTable(), 0);
}

// In small letters the marker is ordinary text, so the normal window appears. The pending row is
// not written to the table either.
TEST_P(ErroTest, TheMarkerIsCaseSensitive) {
    addPending(1);
    F_Erro->Translate(nullptr,
                      platform::DbError(QStringLiteral("ORA-20900: ctb_online - rejeitada")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).objectName, QStringLiteral("F_Erro"));
    EXPECT_EQ(shown.at(0).memo, QStringLiteral("ctb_online - rejeitada"))
        << "the database's text for an application error is the text after the code";
    EXPECT_EQ(rowsInTable(), 0) << "nothing was recorded";
}

TEST_P(ErroTest, AFailureInASlotReachesTranslateAndTheApplicationKeepsRunning) {
    Application::instance().setExceptionHandler(
        [](QObject* sender, const std::exception& e) { F_Erro->Translate(sender, e); });
    QPushButton button;
    // connectHandler catches what the slot throws and passes it to the exception handler; Qt
    // itself does not support exceptions leaving a slot.
    platform::connectHandler(&button, &QPushButton::clicked, &button, [] {
        platform::Query q{TDataModule_Library::DatabaseName()};
        q.setSql({QStringLiteral("insert into velta_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) "
                                 "values (1, 'Dupla')")});
        q.execSql();
    });
    button.click(); // the first insert succeeds
    EXPECT_TRUE(shown.isEmpty());
    button.click();
    // A third click shows that the button still works after a failure; the two failing inserts
    // give two windows.
    button.click();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0).memo, kDuplicate);
    EXPECT_EQ(shown.at(1).memo, kDuplicate);
    QCoreApplication::processEvents();
    EXPECT_FALSE(F_Erro->isVisible());
}

// The whole chain this time: the procedure raises the error, execSql() throws it, the handler
// hands it to Translate, and the marker in its text starts the listing with the 3 pending rows.
TEST_P(ErroTest, ARejectionRaisedByTheDatabaseRunsTheAccountingFlow) {
    Application::instance().setExceptionHandler(
        [](QObject* sender, const std::exception& e) { F_Erro->Translate(sender, e); });
    addPending(3);
    QPushButton button;
    platform::connectHandler(&button, &QPushButton::clicked, &button, [] {
        platform::Query q{TDataModule_Library::DatabaseName()};
        q.setSql({QStringLiteral("BEGIN VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.valida; END;")});
        q.execSql();
    });
    button.click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).objectName, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(shown.at(0).gridRows, 3);
    EXPECT_EQ(rowsInTable(), 0);
}

// Translate needs the database for its text. Without a connection it throws before any window
// opens, and that second error must not hide the first.
TEST_P(ErroTest, AFailingLookupLeavesTheHandlerWithoutTheWindow) {
    m_data->database().detach();
    EXPECT_THROW(F_Erro->Translate(nullptr, std::runtime_error("x")), std::exception);
    EXPECT_EQ(modalCount(), 0);

    Application::instance().setExceptionHandler(
        [](QObject* sender, const std::exception& e) { F_Erro->Translate(sender, e); });
    // Now the exception handler itself fails while handling "outra". The boundary falls back to
    // one plain message with both texts, the original first and the failed lookup after it.
    platform::runHandler(nullptr, [] { throw std::runtime_error("outra"); });
    EXPECT_EQ(modalCount(), 0);
    ASSERT_EQ(Prompts::log().size(), 1) << "the lookup's own failure, as a last resort";
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Error);
    const QString text = Prompts::log().at(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("outra"))) << "the original error stays";
    EXPECT_TRUE(text.contains(QStringLiteral("Não foi possível obter a mensagem")))
        << "in the module's language: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("not connected"))) << text.toStdString();
}

// An abort is not an error: it ends the handler without reaching Translate, so neither a window
// nor a message is logged.
TEST_P(ErroTest, ASilentAbortProducesNoWindow) {
    Application::instance().setExceptionHandler(
        [](QObject* sender, const std::exception& e) { F_Erro->Translate(sender, e); });
    platform::runHandler(nullptr, [] { platform::abortSilently(); });
    EXPECT_TRUE(Prompts::log().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ErroTest, testsupport::allBackends(), testsupport::backendName);
