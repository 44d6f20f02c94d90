// The shipped library as the user gets it: loaded from its file the way velta-host loads it,
// handed the host's connection with DBSync, the report window opened without waiting, and then
// driven only through its windows, found by object name, with Qt Test events, on both backends
// over demo data.
#include "WindowScript.h"

#include "module/VeltaModuleApi.h"
#include "tests/support/TestDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMetaType>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using systemtest::WindowScript;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

/// Where a loaded library's file is mapped, lowest to highest address, from /proc/self/maps.
std::pair<quintptr, quintptr> mappedRange(const QString& file) {
    const QString path = QFileInfo(file).canonicalFilePath();
    QFile maps(u"/proc/self/maps"_s);
    std::pair<quintptr, quintptr> range{~quintptr(0), 0};
    if (!maps.open(QIODevice::ReadOnly))
        return range;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (!line.endsWith(path.toUtf8()))
            continue;
        const QList<QByteArray> span = line.left(line.indexOf(' ')).split('-');
        range.first = std::min<quintptr>(range.first, span.value(0).toULongLong(nullptr, 16));
        range.second = std::max<quintptr>(range.second, span.value(1).toULongLong(nullptr, 16));
    }
    return range;
}

/// Registered custom meta types whose description lies in [range.first, range.second).
QStringList metaTypesWithin(std::pair<quintptr, quintptr> range) {
    // Qt warns for every free id looked up; the scan expects many.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    QStringList names;
    for (int id = QMetaType::User + 1, free = 0; free < 1024; ++id) {
        QMetaType type(id);
        const auto at = quintptr(type.iface());
        if (!at) {
            ++free;
            continue;
        }
        free = 0;
        if (at >= range.first && at < range.second)
            names << QString::number(id); // its description is unmapped: the id only
    }
    return names;
}

template <typename T> T* child(QWidget* window, const char* name) {
    T* w = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << window->objectName().toStdString() << " has no " << name;
    return w;
}

/// The module loaded from its file, connected, with one non-modal report window open.
class SystemTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam(), true, 1);
        openModule();
    }
    void TearDown() override {
        closeModule();
        host.reset();
    }

    /// Loads the library from its file, connects it and opens the report window.
    void openModule() {
        lib = std::make_unique<QLibrary>(QStringLiteral(VELTA_MODULE_PATH));
        ASSERT_TRUE(lib->load()) << lib->errorString().toStdString();
        auto dbSync = reinterpret_cast<VeltaDBSyncFn>(lib->resolve(veltaapi::kDBSync));
        auto exForm = reinterpret_cast<VeltaExFormFn>(lib->resolve(veltaapi::kExForm));
        libExit = reinterpret_cast<VeltaLibExitFn>(lib->resolve(veltaapi::kLibExit));
        ASSERT_TRUE(dbSync && exForm && libExit);
        dbSync(nullptr, host->db().driver(), nullptr);
        exForm(nullptr, 0);
        window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("F_RDevolucaoProdutoDestino") && w->isVisible())
                window = w;
        ASSERT_NE(window, nullptr) << "the report window is open";
        QApplication::setActiveWindow(window);
    }
    /// Ends the module as the host does when it closes it, and unloads the library.
    void closeModule() {
        if (libExit)
            libExit();
        libExit = nullptr;
        if (lib)
            lib->unload();
        lib.reset();
        window = nullptr;
    }

    /// The last page shows once the layout, going on from the event loop, reaches it: the
    /// status line tells while it is under way.
    static void untilLaidOut(QWidget* preview) {
        auto* status = child<QLabel>(preview, "L_Status");
        ASSERT_NE(status, nullptr);
        for (int turn = 0; status->text().startsWith(u"Gerando"_s) && turn < 1000000; ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(status->text().startsWith(u"Gerando"_s));
    }

    /// Opens the preview of June and July and closes it again.
    void previewTwoMonths(int* pages) {
        typeDate("cxDataInicial", u"01062026"_s);
        typeDate("cxDataFinal", u"31072026"_s);
        script.on(u"F_Preview"_s, [&](QWidget* d) {
            auto* last = child<QToolButton>(d, "SpeedButton6");
            auto* page = child<QLineEdit>(d, "NumEdit1");
            auto* close = child<QToolButton>(d, "B_Sair");
            if (!last || !page || !close)
                return;
            QTest::mouseClick(last, Qt::LeftButton);
            untilLaidOut(d);
            *pages = page->text().toInt();
            QTest::mouseClick(close, Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>(window, "B_Visualiza"), Qt::LeftButton);
    }

    /// Types a date into a date field as a person would: the digits over the whole text.
    void typeDate(const char* field, const QString& digits) {
        QWidget* edit = child<QWidget>(window, field);
        ASSERT_NE(edit, nullptr);
        auto* line = edit->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->setFocus(Qt::OtherFocusReason);
        line->selectAll();
        QTest::keyClicks(line, digits);
    }

    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<QLibrary> lib;
    VeltaLibExitFn libExit = nullptr;
    QWidget* window = nullptr;
    WindowScript script;
    QTemporaryDir dir;
};

TEST_P(SystemTest, EveryFilterSearchFindsATypedWordAndPicksARow) {
    struct Filter {
        const char* button;
        const char* field;
    };
    const Filter filters[] = {
        {"B_Empresa", "dbeEmpresa"}, {"B_RegiaoVenda", "dbeRegiaoVenda"},
        {"B_Agente", "dbeAgente"},   {"B_TipoCliente", "dbeTipoCliente"},
        {"B_Cliente", "dbeCliente"}, {"B_Linha", "dbeLinhaProduto"},
        {"B_Produto", "dbeProduto"}, {"b_motivo", "dbeMotivo"},
        {"b_BO", "dbeDestino"},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.button);
        QString typed;
        int searches = 0;
        script.on(u"F_PesquisaGlobal5"_s, [&](QWidget* d) {
            ++searches;
            auto* grid = child<QTableView>(d, "DBGrid1");
            auto* column = child<QComboBox>(d, "ComboBox1");
            auto* word = child<QLineEdit>(d, "Word_Search");
            auto* ok = child<QToolButton>(d, "B_OK");
            if (!grid || !column || !word || !ok)
                return;
            ASSERT_GT(grid->model()->rowCount(), 0) << "the search lists rows";
            // The word: a listed row's value in the column searched, the first that can be
            // typed on a plain keyboard (the key helpers know ASCII only).
            int c = 0;
            for (int i = 0; i < grid->model()->columnCount(); ++i)
                if (grid->model()->headerData(i, Qt::Horizontal).toString() ==
                    column->currentText())
                    c = i;
            for (int r = 0; r < grid->model()->rowCount() && typed.isEmpty(); ++r) {
                const QString value = grid->model()->index(r, c).data().toString().trimmed();
                bool ascii = !value.isEmpty();
                for (QChar ch : value)
                    ascii = ascii && ch.unicode() > 31 && ch.unicode() < 127;
                if (ascii)
                    typed = value;
            }
            ASSERT_FALSE(typed.isEmpty()) << "a value to type";
            word->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(word, typed);
            QTest::keyClick(word, Qt::Key_Return);
            // One hit confirms the dialog; several leave it open on the first of them.
            if (d->isVisible()) {
                EXPECT_GT(grid->model()->rowCount(), 0) << "the typed word finds its own row";
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        });
        QToolButton* button = child<QToolButton>(window, f.button);
        auto* code = child<QLineEdit>(window, f.field);
        ASSERT_TRUE(button && code);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(searches, 1);
        EXPECT_FALSE(typed.isEmpty());
        EXPECT_FALSE(code->text().trimmed().isEmpty()) << "a row was picked";
        EXPECT_NE(code->text().trimmed(), u"0"_s) << "a row was picked";
        EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'\n').toStdString();
        script.unexpected.clear();
    }
}

TEST_P(SystemTest, ThePreviewPagesToTheEndAndBackAndPrintsToAPdf) {
    typeDate("cxDataInicial", u"01062026"_s);
    typeDate("cxDataFinal", u"31072026"_s);
    const QString pdf = dir.filePath(u"previa.pdf"_s);
    int pages = 0;
    int printed = 0;
    script.on(u"QPrintDialog"_s, [&](QWidget* d) {
        ++printed;
        // Print to a file: the dialog's own destination list and file name box.
        auto* printers = d->findChild<QComboBox*>(u"printers"_s);
        ASSERT_NE(printers, nullptr);
        for (int i = 0; i < printers->count(); ++i)
            if (printers->itemText(i).contains(u"PDF"_s))
                printers->setCurrentIndex(i);
        auto* file = d->findChild<QLineEdit*>(u"filename"_s);
        ASSERT_NE(file, nullptr);
        file->setText(pdf);
        static_cast<QDialog*>(d)->accept();
    });
    script.on(u"F_Preview"_s, [&](QWidget* d) {
        auto* last = child<QToolButton>(d, "SpeedButton6");
        auto* first = child<QToolButton>(d, "SpeedButton3");
        auto* page = child<QLineEdit>(d, "NumEdit1");
        auto* print = child<QToolButton>(d, "B_Imprime");
        auto* close = child<QToolButton>(d, "B_Sair");
        if (!last || !first || !page || !print || !close)
            return;
        QTest::mouseClick(last, Qt::LeftButton);
        untilLaidOut(d);
        pages = page->text().toInt();
        QTest::mouseClick(first, Qt::LeftButton);
        EXPECT_EQ(page->text(), u"1"_s);
        QTest::mouseClick(print, Qt::LeftButton);
        QTest::mouseClick(close, Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(window, "B_Visualiza"), Qt::LeftButton);
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'\n').toStdString();
    EXPECT_GT(pages, 1) << "two months of demo data fill more than a page";
    EXPECT_EQ(printed, 1);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    info.waitForFinished(60000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(pages))))
        << text.toStdString() << "the PDF has every page of the preview";
}

// A host may close the module and open it again in the same process. Nothing the library
// handed to Qt's process-wide caches (the font cache keeps every font's family names) may point
// into the unloaded file: the second preview used to crash in the font cache.
TEST_P(SystemTest, TheModuleOpensAgainAfterItWasUnloaded) {
    int first = 0;
    previewTwoMonths(&first);
    // The preview put exact values in QVariants, which registered their type with Qt; Qt's
    // registry outlives the library and must not keep anything of it.
    const auto range = mappedRange(lib->fileName());
    ASSERT_LT(range.first, range.second);
    closeModule();
    EXPECT_EQ(metaTypesWithin(range).join(u", "_s).toStdString(), "")
        << "meta type ids left behind by the library";
    openModule();
    int second = 0;
    previewTwoMonths(&second);
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'\n').toStdString();
    EXPECT_GT(first, 1);
    EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(Backends, SystemTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
