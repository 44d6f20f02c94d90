// exportar_excel (the export with column widths) on both backends: leading columns, widths,
// cells typed by the one rule of every export, the overwrite question.
#include "ExportTestSupport.h"
#include "tests/support/XlsxReadBack.h"

#include "data/DataModule_Library.h"
#include "framework/C_Print_Form5.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;
using printtest::readXlsx;

namespace {

// The prompt text is compared whole, with the space before the line break, so rewording the
// question in the export means changing it here too.
const QString kSobrescrever =
    QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?");
const QString kSucesso = QStringLiteral("Relatório exportado com sucesso");

// The suite is parameterised by backend, and every check on cell types has to hold for both
// drivers' idea of a column type.
class ExportExcelTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<ScopedUiState>();
        data = std::make_unique<frameworktest::DataBaseOnTestConnection>(GetParam());
        // The table needs the test connection made on the line before.
        printtest::createExportTable(*data);
        form.reset(Application::instance().createForm<TF_Print_Form5>());
    }
    // Takes things down in the reverse order of SetUp: the form and the open query go before the
    // connection they read through, and the UI state goes last. The reset calls do nothing on a
    // null pointer, so they also hold when SetUp stopped early.
    void TearDown() override {
        form.reset();
        query.close();
        data.reset();
        ui.reset();
    }
    /// Ten fields: the four columns, a code kept as text, and repeats.
    void openTenFields() {
        // The order of the fields sets the columns in the sheet: NOME is 0, VALOR 1, DATA 2, ID 3,
        // the literal '00123' is 4 and the repeats are 5 to 9. Ordering by ORD puts the row of
        // nulls in the middle, which the checks by row number rely on.
        query.setSql({QStringLiteral(
                          "select NOME \"Razão Social do Cliente\", VALOR \"Valor\", DATA "
                          "\"Data\", ID \"Código\", '00123' \"Texto\", NOME \"N2\", NOME \"N3\","),
                      QStringLiteral("       NOME \"N4\", NOME \"N5\", NOME \"N6\""),
                      QStringLiteral("  from VELTA_FIS.EXP_TESTE order by ORD")});
        // Set before open(), since Qt takes this mode into account when the statement is executed.
        query.setForwardOnly(true);
        query.open();
        // ASSERT_EQ needs a function that returns void, so this helper cannot hand anything back.
        ASSERT_EQ(query.fieldCount(), 10);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    std::unique_ptr<ScopedUiState> ui;
    std::unique_ptr<frameworktest::DataBaseOnTestConnection> data;
    std::unique_ptr<TF_Print_Form5> form;
    // Constructed together with the fixture, before SetUp has made the connection, so it is given
    // a database name only and is opened later by the tests.
    platform::Query query{TDataModule_Library::DatabaseName()};
};

} // namespace

TEST_P(ExportExcelTest, LeadingColumnsWidthsAndConversions) {
    openTenFields();
    // Five columns end at index 4, the '00123' text, so the repeats must not appear.
    form->exportar_excel(&query, path("auto.xlsx"), 5);
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Information);
    EXPECT_EQ(Prompts::log().at(0).text, kSucesso);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is restored";

    QString why;
    const auto sheets = readXlsx(path("auto.xlsx"), &why);
    ASSERT_EQ(sheets.size(), 1) << why.toStdString();
    const auto& s = sheets.at(0);
    // A cell is keyed by row, then column, so second is the column.
    for (auto it = s.cells.keyBegin(); it != s.cells.keyEnd(); ++it)
        EXPECT_LT(it->second, 5) << "only the leading 5 columns";
    EXPECT_EQ(s.at(0, 0).value.toString(), QStringLiteral("Razão Social do Cliente"));
    EXPECT_EQ(s.at(1, 0).type, QStringLiteral("s"));
    EXPECT_EQ(s.at(1, 1).type, QStringLiteral("n")) << "a float column";
    EXPECT_DOUBLE_EQ(s.at(1, 1).value.toDouble(), 10.5);
    EXPECT_EQ(s.at(1, 2).type, QStringLiteral("d")) << "a date column";
    EXPECT_EQ(s.at(1, 2).value.toString(), QStringLiteral("2024-03-15T00:00:00"));
    // One rule for every export: a text column stays text, so a code keeps its zeros.
    EXPECT_EQ(s.at(1, 4).type, QStringLiteral("s")) << "a code held as text stays text";
    EXPECT_EQ(s.at(1, 4).value.toString(), QStringLiteral("00123"));
    // Row 0 is the header, so row 2 is the record with ORD 2, whose name and value are null. No
    // cell at all is expected there.
    EXPECT_FALSE(s.has(2, 0)) << "a null is an empty text";
    EXPECT_FALSE(s.has(2, 1));
    EXPECT_EQ(s.at(3, 0).value.toString(), QStringLiteral("Çedilha & <x>"));

    // Widths: a title longer than the default 8.43 gives its length + 3; a longer value its
    // length + 10; "Data" (4) and "10,5" never pass the default.
    EXPECT_NEAR(s.widths.value(QStringLiteral("A")), printtest::storedWidth(23.0 + 3.0), 0.01);
    EXPECT_NEAR(s.widths.value(QStringLiteral("C")), printtest::storedWidth(10.0 + 10.0), 0.01)
        << "\"15/03/2024\" is 10 characters, wider than 8.43";
    // A column that keeps the default width has no entry, rather than an entry holding the
    // default.
    EXPECT_FALSE(s.widths.contains(QStringLiteral("B")));
}

TEST_P(ExportExcelTest, ZeroMeansEveryColumn) {
    openTenFields();
    form->exportar_excel(&query, path("todas.xlsx"), 0);
    const auto s = readXlsx(path("todas.xlsx")).value(0);
    // Index 9 is the last of the ten fields.
    EXPECT_TRUE(s.has(0, 9));
    EXPECT_EQ(s.at(0, 9).value.toString(), QStringLiteral("N6"));
}

TEST_P(ExportExcelTest, AQueryAlreadyReadIsExportedFromItsFirstRow) {
    openTenFields();
    // Leaves the query past its last row. The first export must still start at the beginning, and
    // so must the second, which finds the query as the first export left it.
    while (query.next()) {
    }
    form->exportar_excel(&query, path("a.xlsx"), 0);
    form->exportar_excel(&query, path("b.xlsx"), 0);
    ASSERT_EQ(Prompts::log().size(), 2);
    EXPECT_EQ(Prompts::log().at(1).text, kSucesso);
    for (const char* name : {"a.xlsx", "b.xlsx"}) {
        const auto sheets = readXlsx(path(name));
        ASSERT_EQ(sheets.size(), 1) << name;
        // Three records and the header make 4; an export that went on from the current position
        // would give fewer.
        EXPECT_EQ(sheets.at(0).rows(), 4) << name << ": the header and every row";
    }
}

TEST_P(ExportExcelTest, AnExistingFileAnsweredNoStaysAndNothingIsShown) {
    {
        // The inner scope destroys the QFile, which closes it and flushes its content before the
        // export looks at the path.
        QFile old(path("x.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Answers no to whatever is asked. The log must then hold the question alone, without a
    // success message after it.
    Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{false, {}}; });
    openTenFields();
    form->exportar_excel(&query, path("x.xlsx"), 0);
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Warning);
    EXPECT_EQ(Prompts::log().at(0).text, kSobrescrever);
    QFile old(path("x.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST_P(ExportExcelTest, AnExistingFileAnsweredYesIsReplaced) {
    {
        QFile old(path("x.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // No script is set here, so the test counts on the default reply to the question being yes.
    openTenFields();
    form->exportar_excel(&query, path("x.xlsx"), 2);
    ASSERT_EQ(Prompts::log().size(), 2);
    EXPECT_EQ(Prompts::log().at(1).text, kSucesso);
    // The 2 passed above limits the columns, not the rows: the header and three records are still
    // there.
    EXPECT_EQ(readXlsx(path("x.xlsx")).value(0).rows(), 4);
}

// The file is still written and holds one sheet, but without records not even the title "Nome" is
// put in it.
TEST_P(ExportExcelTest, AnEmptyQueryGivesASheetWithoutHeader) {
    query.setSql({QStringLiteral("select NOME \"Nome\" from VELTA_FIS.EXP_TESTE where 1 = 0")});
    query.open();
    form->exportar_excel(&query, path("vazio.xlsx"), 0);
    const auto sheets = readXlsx(path("vazio.xlsx"));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.at(0).cells.isEmpty());
}

// The closed query has to be tried first, because openTenFields() leaves the query open for the
// other two cases.
TEST_P(ExportExcelTest, FailuresGoToTheErrorHandlingWithoutAFileOrSuccess) {
    EXPECT_THROW(form->exportar_excel(&query, path("fechada.xlsx"), 0), std::exception)
        << "closed query";
    openTenFields();
    // The folder "nao" is not there, so the file cannot be created.
    EXPECT_THROW(form->exportar_excel(&query, path("nao/existe.xlsx"), 0), std::exception);
    EXPECT_THROW(form->exportar_excel(&query, path("x.xlsx"), 11), std::exception)
        << "more columns than fields";
    // The wait cursor must also be restored when the export leaves by an exception.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Prompts::log().isEmpty()) << "no success reported";
    // The listing includes hidden entries, so a partly written or temporary file left behind would
    // fail this too.
    EXPECT_TRUE(printtest::folderEntries(dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportExcelTest, testsupport::allBackends(),
                         testsupport::backendName);
