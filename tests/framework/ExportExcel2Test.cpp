// exportar_excel2 on both backends: the file read back cell by cell, the sheets that accumulate
// on one form object, the question to open the file, and every failure answered with the
// export's message and no file under the target name.
#include "ExportTestSupport.h"
#include "tests/support/XlsxReadBack.h"

#include "data/DataModule_Library.h"
#include "framework/C_Print_Form5.h"
#include "framework/ExportedFileOpener.h"
#include "platform/db/Query.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/TranslationTable.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;
using printtest::readXlsx;

namespace {

// Every failure test expects this text, alone when the query is closed, or followed by a blank
// line and the cause when the file cannot be written.
const QString kErro = QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta "
                                     "instalado o programa: Office ou OpenOffice.");
// Success and failure both log exactly one prompt, so this text is what tells a finished export
// from a failed one. The space before the line break is part of the comparison.
const QString kPergunta = QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?");

// Each test runs once per backend with a fresh folder, UI state, table and form, so sheet counts
// and prompt counts start from nothing. SetUp leaves the query closed: a test that wants rows
// calls open() itself, and the failure tests rely on being able to leave it out.
class ExportExcel2Test : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<ScopedUiState>();
        // "No" to the question whether to open the file.
        Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{false, {}}; });
        // The connection and its table must exist before any test opens the query. The query
        // member is constructed earlier, with the fixture, which is why it is given just the
        // database name there.
        data = std::make_unique<frameworktest::DataBaseOnTestConnection>(GetParam());
        printtest::createExportTable(*data);
        form.reset(Application::instance().createForm<TF_Print_Form5>());
        query.setSql(printtest::exportSelect());
        // A forward-only cursor cannot step back, so this default is the harder case for an export
        // that has to start at the first row. The scrollable test switches it off before opening.
        query.setForwardOnly(true);
    }
    // Undoes SetUp in reverse: the form goes first, then the query is closed while its connection
    // still exists, then the data and the UI state. GoogleTest calls this even when SetUp ended
    // early, so it must work with pointers that were never filled.
    void TearDown() override {
        form.reset();
        query.close();
        data.reset();
        ui.reset();
    }
    // Puts the name inside this test's own temporary folder, so a listing of the folder shows
    // nothing but what the test and its export left there.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QList<Prompts::Shown> shown() const { return Prompts::log(); }

    // Declared first and therefore destroyed last: the folder is removed after every other member
    // is gone.
    QTemporaryDir dir;
    std::unique_ptr<ScopedUiState> ui;
    std::unique_ptr<frameworktest::DataBaseOnTestConnection> data;
    std::unique_ptr<TF_Print_Form5> form;
    platform::Query query{TDataModule_Library::DatabaseName()};
};

} // namespace

TEST_P(ExportExcel2Test, EveryColumnAndRowTypedByTheFieldsType) {
    query.open();
    form->exportar_excel2(&query, path("devolucoes.xlsx"));

    // An assertion rather than an expectation, because at(0) on an empty list is out of range.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().at(0).kind, Prompts::Kind::Confirmation);
    EXPECT_EQ(shown().at(0).title, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(shown().at(0).text, kPergunta);

    QString why;
    const auto sheets = readXlsx(path("devolucoes.xlsx"), &why);
    ASSERT_EQ(sheets.size(), 2) << why.toStdString();
    EXPECT_EQ(printtest::sheetNames(sheets),
              (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    const auto& s = sheets.at(0);
    EXPECT_EQ(s.rows(), 4) << "header and three rows";

    const QStringList header{QStringLiteral("Código"), QStringLiteral("Valor"),
                             QStringLiteral("Data"), QStringLiteral("Nome")};
    // Row 0 of the sheet is the header, so data rows count from 1 in the checks below.
    for (int c = 0; c < header.size(); ++c) {
        EXPECT_EQ(s.at(0, c).type, QStringLiteral("s"));
        EXPECT_EQ(s.at(0, c).value.toString(), header.at(c)) << "display names, in field order";
    }

    // Row and column are zero-based, and the type is the cell's letter as the reader reports it:
    // "n" number, "d" date, "s" text. The last member is printed when the check fails.
    struct Expected {
        int r, c;
        const char* type;
        QVariant value;
        const char* why;
    };
    const Expected cells[] = {
        {1, 0, "n", 1, "integer field: a number cell"},
        {1, 1, "n", 10.5, "float field: a number cell"},
        {1, 2, "d", QStringLiteral("2024-03-15T00:00:00"), "date field: a date cell"},
        {1, 3, "s", QStringLiteral("Alfa"), "text field: its display text"},
        {2, 0, "n", 2, "integer"},
        {3, 1, "n", 2.25, "float"},
        {3, 2, "d", QStringLiteral("2024-12-31T00:00:00"), "date"},
        {3, 3, "s", QStringLiteral("Çedilha & <x>"), "text kept byte for byte"},
    };
    for (const Expected& e : cells) {
        // Presence comes first, so a missing cell stops the test with its coordinates instead of
        // failing on whatever a lookup of nothing returns.
        ASSERT_TRUE(s.has(e.r, e.c)) << e.r << "," << e.c << ": " << e.why;
        EXPECT_EQ(s.at(e.r, e.c).type, QString::fromUtf8(e.type)) << e.why;
        if (e.value.typeId() == QMetaType::QString)
            EXPECT_EQ(s.at(e.r, e.c).value.toString(), e.value.toString()) << e.why;
        else
            EXPECT_DOUBLE_EQ(s.at(e.r, e.c).value.toDouble(), e.value.toDouble()) << e.why;
    }
    // A null is no cell of any kind: a 0 or the day zero would be a value the row does not hold.
    EXPECT_FALSE(s.has(2, 1)) << "a float null";
    EXPECT_FALSE(s.has(3, 0)) << "an integer null";
    EXPECT_FALSE(s.has(2, 2)) << "a date null";
    EXPECT_FALSE(s.has(2, 3)) << "a text null is an empty text";
    EXPECT_TRUE(s.widths.isEmpty()) << "no column widths are set";
    EXPECT_TRUE(sheets.at(1).cells.isEmpty());
    // The target is the sole entry allowed, so a working file left beside it would fail here.
    EXPECT_EQ(printtest::folderEntries(dir.path()), QStringList{QStringLiteral("devolucoes.xlsx")});
}

// The count of sheets belongs to the form object and not to the file: three exports to three
// different names give 2, 3 and 4 sheets, and the extra ones stay empty.
TEST_P(ExportExcel2Test, EachExportFromTheSameObjectAddsOneEmptySheet) {
    query.open();
    form->exportar_excel2(&query, path("a.xlsx"));
    query.open();
    form->exportar_excel2(&query, path("b.xlsx"));
    query.open();
    form->exportar_excel2(&query, path("c.xlsx"));
    const auto c = readXlsx(path("c.xlsx"));
    EXPECT_EQ(printtest::sheetNames(readXlsx(path("a.xlsx"))),
              (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(printtest::sheetNames(readXlsx(path("b.xlsx"))),
              (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2"),
                           QStringLiteral("Sheet3")}));
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c.at(0).rows(), 4) << "the data sheet is written afresh each time";
    for (int i = 1; i < c.size(); ++i)
        EXPECT_TRUE(c.at(i).cells.isEmpty());

    // A second form living next to the first shows that the count is not shared: the first has
    // reached 4 sheets, yet this one writes 2.
    std::unique_ptr<TF_Print_Form5> other(Application::instance().createForm<TF_Print_Form5>());
    query.open();
    other->exportar_excel2(&query, path("d.xlsx"));
    EXPECT_EQ(readXlsx(path("d.xlsx")).size(), 2) << "another object starts again";
}

// The old contents are no spreadsheet, so reading four rows back proves that the file was replaced
// and not added to.
TEST_P(ExportExcel2Test, AnExistingFileIsReplacedWithoutAsking) {
    {
        // The inner scope closes the file, and so flushes it, before the export writes to the same
        // name.
        QFile old(path("devolucoes.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    query.open();
    form->exportar_excel2(&query, path("devolucoes.xlsx"));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().at(0).kind, Prompts::Kind::Confirmation) << "only the question to open it";
    // value(0) yields a default sheet when nothing could be read, so a bad file shows up as a
    // wrong row count and not as an out-of-range access.
    EXPECT_EQ(readXlsx(path("devolucoes.xlsx")).value(0).rows(), 4);
}

TEST_P(ExportExcel2Test, NoRowsGiveTheHeaderRowOnly) {
    // The condition is never true, so the result has columns but no rows, and the labels have to
    // come from the statement's description. With two columns selected, "Nome" is at column 1.
    query.setSql({QStringLiteral("select ID \"Código\", NOME \"Nome\" from VELTA_FIS.EXP_TESTE "
                                 "where 1 = 0")});
    query.open();
    form->exportar_excel2(&query, path("vazio.xlsx"));
    const auto sheets = readXlsx(path("vazio.xlsx"));
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0).rows(), 1);
    EXPECT_EQ(sheets.at(0).at(0, 1).value.toString(), QStringLiteral("Nome"));
}

TEST_P(ExportExcel2Test, YesOpensTheWrittenFile) {
    QTemporaryDir tools;
    const QString record = tools.filePath(QStringLiteral("args"));
    const QString script = tools.filePath(QStringLiteral("opener"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args\"\n");
        // The script needs the execute bit to be started, and the scope then closes it, since
        // Linux refuses to run a file that is still open for writing.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The launcher setting is static and outlives this test, so the previous one is kept and put
    // back once the process has finished.
    const QString previous = ExportedFileOpener::launcher();
    ExportedFileOpener::setLauncher(script);
    Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{true, {}}; });
    query.open();
    // A name a shell would act on: it must reach the launcher as one plain argument.
    const QString target = path("a b $(touch pwned).xlsx");
    form->exportar_excel2(&query, target);
    // The launcher runs as a child process of the application object. Without this wait the
    // argument file could be read before the script has written it.
    for (QProcess* p : qApp->findChildren<QProcess*>())
        p->waitForFinished();
    ExportedFileOpener::setLauncher(previous);

    QFile args(script + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // One argument holding the whole path gives "1" and then the path. Had the name been split at
    // its spaces, the count would be 4.
    EXPECT_EQ(QString::fromUtf8(args.readAll()),
              QStringLiteral("1\n") + target + QLatin1Char('\n'));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_EQ(shown().size(), 1) << "no warning: the launcher succeeded";
}

TEST_P(ExportExcel2Test, AClosedQueryGivesTheMessageAndNoFile) {
    // No open() comes before this call. The message then stands alone, with no cause after it.
    form->exportar_excel2(&query, path("fechada.xlsx"));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().at(0).kind, Prompts::Kind::Information);
    EXPECT_EQ(shown().at(0).title, QStringLiteral("Information"));
    EXPECT_EQ(shown().at(0).text, kErro);
    EXPECT_TRUE(printtest::folderEntries(dir.path()).isEmpty());
}

TEST_P(ExportExcel2Test, AMissingFolderGivesTheMessageAndNoFile) {
    query.open();
    form->exportar_excel2(&query, path("nao/existe.xlsx"));
    ASSERT_EQ(shown().size(), 1);
    // The call to arg() binds tighter than the plus sign, so it fills the second literal only.
    // Passing both paths in one call also keeps a percent sign in the first from being taken for a
    // placeholder.
    EXPECT_EQ(shown().at(0).text,
              kErro + QStringLiteral("\n\nNão foi possível gravar o arquivo \"%1\": a pasta "
                                     "\"%2\" não existe")
                          .arg(path("nao/existe.xlsx"), path("nao")))
        << "the cause follows the export's message";
    EXPECT_TRUE(printtest::folderEntries(dir.path()).isEmpty());
}

// /proc exists but accepts no new files, even from a privileged user, so the export gets past the
// folder check and fails on the write itself.
TEST_P(ExportExcel2Test, AnUnwritableFolderGivesTheMessage) {
    query.open();
    form->exportar_excel2(&query, QStringLiteral("/proc/devolucoes.xlsx"));
    ASSERT_EQ(shown().size(), 1);
    // Only the start is compared; the reason after the colon is left open and printed if the check
    // fails.
    EXPECT_TRUE(shown().at(0).text.startsWith(
        kErro +
        QStringLiteral("\n\nNão foi possível gravar o arquivo \"/proc/devolucoes.xlsx\": ")))
        << shown().at(0).text.toStdString();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/devolucoes.xlsx")));
}

// Neither export is preceded by a new open(): the first finds the cursor at the end, the second
// finds it where the first left it. Both must still give the header and three rows.
TEST_P(ExportExcel2Test, AForwardOnlyQueryAlreadyReadIsReadAgainFromItsFirstRow) {
    query.open();
    while (query.next()) {
    }
    ASSERT_TRUE(query.eof()) << "read to the end, as a report leaves it";
    form->exportar_excel2(&query, path("a.xlsx"));
    form->exportar_excel2(&query, path("b.xlsx"));
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown().at(0).text, kPergunta);
    EXPECT_EQ(shown().at(1).text, kPergunta);
    const auto a = readXlsx(path("a.xlsx"));
    const auto b = readXlsx(path("b.xlsx"));
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 3) << "the second file carries one more empty sheet";
    EXPECT_EQ(a.at(0).rows(), 4) << "header and every row, from the first";
    EXPECT_EQ(b.at(0).rows(), 4);
    EXPECT_EQ(b.at(0).at(1, 3).value.toString(), QStringLiteral("Alfa"));
    EXPECT_DOUBLE_EQ(b.at(0).at(3, 1).value.toDouble(), 2.25);
}

// Dropping the first table row puts ID 2 with null number and date on sheet row 1, and a null ID
// with 2.25 and 2024-12-31 on sheet row 2. A type guessed from the first value would have nothing
// to go on in the number and date columns.
TEST_P(ExportExcel2Test, AColumnIsTypedByTheStatementNotByItsFirstValue) {
    // Expressions: SQLite declares no type for them, and the first row holds only nulls.
    query.setSql({QStringLiteral("select ID * 1 \"Código\", VALOR * 1 \"Valor\", "
                                 "NVL(DATA, DATA) \"Data\", NOME \"Nome\""),
                  QStringLiteral("  from VELTA_FIS.EXP_TESTE where ORD >= 2 order by ORD")});
    query.open();
    form->exportar_excel2(&query, path("tipos.xlsx"));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().at(0).text, kPergunta);
    QString why;
    const auto sheets = readXlsx(path("tipos.xlsx"), &why);
    ASSERT_EQ(sheets.size(), 2) << why.toStdString();
    const auto& s = sheets.at(0);
    struct Expected {
        int r, c;
        const char* type;
        QVariant value;
        const char* why;
    };
    const Expected cells[] = {
        {1, 0, "n", 2, "integer"},
        {2, 1, "n", 2.25, "a number after a null is still a number cell"},
        {2, 2, "d", QStringLiteral("2024-12-31T00:00:00"), "a date after a null is a date cell"},
        {2, 3, "s", QStringLiteral("Çedilha & <x>"), "text"},
    };
    for (const Expected& e : cells) {
        SCOPED_TRACE(e.why);
        ASSERT_TRUE(s.has(e.r, e.c)) << e.r << "," << e.c;
        EXPECT_EQ(s.at(e.r, e.c).type, QString::fromUtf8(e.type));
        // The date's type is checked here, and its value once after the loop.
        if (QString::fromUtf8(e.type) == QStringLiteral("d"))
            continue;
        if (e.value.typeId() == QMetaType::QString)
            EXPECT_EQ(s.at(e.r, e.c).value.toString(), e.value.toString());
        else
            EXPECT_DOUBLE_EQ(s.at(e.r, e.c).value.toDouble(), e.value.toDouble());
    }
    EXPECT_FALSE(s.has(1, 1)) << "a null before the column's first number";
    EXPECT_FALSE(s.has(1, 2)) << "a null before the first date";
    EXPECT_FALSE(s.has(2, 0)) << "a null after the first number";
    EXPECT_EQ(s.at(2, 2).value.toString(), QStringLiteral("2024-12-31T00:00:00"));
    EXPECT_FALSE(s.has(1, 3)) << "a text null is an empty text";
    EXPECT_EQ(s.rows(), 3);
}

// Two steps move the cursor off the start, so an export that carried on from the current position
// would write fewer than four rows.
TEST_P(ExportExcel2Test, AScrollableQueryIsReadFromItsFirstRow) {
    query.setForwardOnly(false);
    query.open();
    query.next();
    query.next();
    form->exportar_excel2(&query, path("x.xlsx"));
    EXPECT_EQ(readXlsx(path("x.xlsx")).value(0).rows(), 4);
}

// The query stays closed so that the export takes its failure path, whose title is then looked up
// in the form's translations. Without a dispatcher the same path gives "Information".
TEST_P(ExportExcel2Test, MessagesInSpanishUseTheFormsTable) {
    platform::LanguageDispatcher dispatcher;
    form->siLang_F_Print_Form5->setDispatcher(&dispatcher);
    dispatcher.setActiveLanguage(2);
    form->exportar_excel2(&query, path("fechada.xlsx"));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().at(0).title, QStringLiteral("Información"));
}

namespace {

/// One row of the edge table and the cells its values must give in the sheet's XML.
struct EdgeRow {
    const char* why;
    QVariant texto, valor, inteiro, data;
    QList<QByteArray> cells; ///< each expected verbatim in the sheet's XML ({r}: its row)
    // A row marked for one backend is neither inserted nor expected on the other. The insert loop
    // and the check loop must apply the same condition, or the expected row numbers drift from the
    // sheet.
    bool sqliteOnly = false;
    bool postgresOnly = false;
};

// A null that still carries its column's type, so the driver binds SQL NULL and not an empty text
// or a zero.
QVariant nulo(QMetaType t) {
    return QVariant(t);
}

} // namespace

// The raw XML is compared because a reader would hide the differences that matter here, such as an
// escape already decoded or a number already rounded.
TEST_P(ExportExcel2Test, EdgeValuesAreWrittenAsTheDataHoldsThem) {
    const bool pg = GetParam() == hostdb::Backend::PostgreSQL;
    QSqlQuery q(data->connection());
    ASSERT_TRUE(q.exec(pg ? QStringLiteral("CREATE TABLE velta_fis.EXP_BORDA (ORD integer, TEXTO "
                                           "varchar(60), VALOR double precision, INTEIRO bigint, "
                                           "DATA date)")
                          : QStringLiteral("CREATE TABLE velta_fis.EXP_BORDA (ORD INTEGER, TEXTO "
                                           "VARCHAR(60), VALOR REAL, INTEIRO INTEGER, DATA DATE)")))
        << q.lastError().text().toStdString();
    const QMetaType dbl = QMetaType::fromType<double>();
    const QMetaType str = QMetaType::fromType<QString>();
    const QMetaType i64 = QMetaType::fromType<qlonglong>();
    const double inf = std::numeric_limits<double>::infinity();
    // A spreadsheet number keeps 15 significant digits, so 123456789012345 stays a number while
    // the 19-digit integer becomes text. Day 1 is 1900-01-01, so earlier dates are written as
    // day/month/year text. The underscore of a literal "_x0041_" is itself escaped as _x005F_, or
    // a reader would turn the text into "A". Where a whole row element is expected, the match also
    // proves that its nulls left no cell.
    const EdgeRow rows[] = {
        {"15 significant digits keep their text; 19 are text; year 1 is its text",
         QStringLiteral("Alfa"),
         843819.430684769,
         1234567890123456789LL,
         QDate(1, 1, 1),
         {"<c r=\"B{r}\"><v>843819.430684769</v></c>",
          "<c r=\"C{r}\" t=\"inlineStr\"><is><t>1234567890123456789</t></is></c>",
          "<c r=\"D{r}\" t=\"inlineStr\"><is><t>01/01/0001</t></is></c>"}},
        {"an escape written literally stays literal; infinity is #NUM!; the day before 1900",
         QStringLiteral("_x0041_"),
         inf,
         123456789012345LL,
         QDate(1899, 12, 31),
         {"<c r=\"A{r}\" t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c>",
          "<c r=\"B{r}\" t=\"e\"><v>#NUM!</v></c>", "<c r=\"C{r}\"><v>123456789012345</v></c>",
          "<c r=\"D{r}\" t=\"inlineStr\"><is><t>31/12/1899</t></is></c>"}},
        {"nulls are no cells; minus infinity is #NUM!; 1900-01-01 is the first date",
         nulo(str),
         -inf,
         nulo(i64),
         QDate(1900, 1, 1),
         {"<row r=\"{r}\"><c r=\"B{r}\" t=\"e\"><v>#NUM!</v></c><c r=\"D{r}\" "
          "s=\"1\"><v>1</v></c></row>"}},
        {"a text with a NUL is written whole (PostgreSQL's text cannot hold one)",
         QString::fromUtf16(u"a\0b", 3),
         nulo(dbl),
         nulo(i64),
         nulo(str),
         {"<row r=\"{r}\"><c r=\"A{r}\" t=\"inlineStr\"><is><t>a_x0000_b</t></is></c></row>"},
         true},
        {"a text in a number column (SQLite stores it) is that text, never 0",
         nulo(str),
         QStringLiteral("12,5"),
         nulo(i64),
         nulo(str),
         {"<row r=\"{r}\"><c r=\"B{r}\" t=\"inlineStr\"><is><t>12,5</t></is></c></row>"},
         true},
        {"NaN is #NUM! (SQLite stores it as null)",
         nulo(str),
         std::nan(""),
         nulo(i64),
         nulo(str),
         {"<row r=\"{r}\"><c r=\"B{r}\" t=\"e\"><v>#NUM!</v></c></row>"},
         false,
         true},
    };
    q.prepare(QStringLiteral("INSERT INTO velta_fis.EXP_BORDA VALUES (?, ?, ?, ?, ?)"));
    int ord = 0;
    for (const EdgeRow& r : rows) {
        // Counted before the skip, so ORD can have gaps. That does no harm because it only sorts
        // the rows.
        ++ord;
        if ((r.sqliteOnly && pg) || (r.postgresOnly && !pg))
            continue;
        // Values are bound by position, so this list must follow the table's column order.
        // Executing the statement starts the positions over for the next row.
        for (const QVariant& v : {QVariant(ord), r.texto, r.valor, r.inteiro, r.data})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << r.why << ": " << q.lastError().text().toStdString();
    }
    query.setSql({QStringLiteral("select TEXTO \"Texto\", VALOR \"Valor\", INTEIRO \"Inteiro\", "
                                 "DATA \"Data\" from VELTA_FIS.EXP_BORDA order by ORD")});
    query.open();
    form->exportar_excel2(&query, path("bordas.xlsx"));
    ASSERT_EQ(shown().size(), 1);
    ASSERT_EQ(shown().at(0).text, kPergunta);

    const QByteArray xml = printtest::sheetXml(path("bordas.xlsx"));
    ASSERT_FALSE(xml.isEmpty());
    // Row 1 holds the labels; the rows this backend holds follow in order.
    int sheetRow = 1;
    // The sheet row advances only for rows that were inserted. SQLite holds the first five, on
    // sheet rows 2 to 6; PostgreSQL holds the first three and the NaN row, which has ORD 6 but
    // lands on sheet row 5.
    for (const EdgeRow& r : rows) {
        if ((r.sqliteOnly && pg) || (r.postgresOnly && !pg))
            continue;
        ++sheetRow;
        // Taken by copy because replace() changes it in place: "B{r}" becomes "B2" on the first
        // data row, and the failure message prints the text that was searched for.
        for (QByteArray cell : r.cells)
            EXPECT_TRUE(xml.contains(cell.replace("{r}", QByteArray::number(sheetRow))))
                << r.why << "\n"
                << cell.constData() << "\nin\n"
                << xml.constData();
    }
    // No row of the table holds a zero, so one in the sheet could only come from a null or from
    // text forced into a number.
    EXPECT_FALSE(xml.contains("<v>0</v>")) << "no value became 0";
    EXPECT_FALSE(xml.contains("INF")) << xml.constData();
    QString why;
    EXPECT_EQ(readXlsx(path("bordas.xlsx"), &why).size(), 2)
        << "an independent reader opens it: " << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportExcel2Test, testsupport::allBackends(),
                         testsupport::backendName);
