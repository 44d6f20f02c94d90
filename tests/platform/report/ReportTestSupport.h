/*
 * Gives the report tests a small database table, an ordered query over it and a grouped report
 * laid out to match. Rows go in through SampleData, come back through a Query that finds its
 * connection by the name "Data_Base", and reach the report as its data set, so the SampleData has
 * to exist before the query is opened and has to outlive it. The sample rows, the ORDER BY, the
 * group fields and the page size belong together: changing one of them moves the page breaks and
 * sums that tests compare. ScopedFormat changes settings shared by the whole process for as long
 * as it lives.
 */
#pragma once

#include "platform/db/Database.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Prompts.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace reporttest {

/// The standard output of a tool (pdftotext, pdffonts), or a line that says it failed.
inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A program that cannot start, runs past 60 seconds or exits with a code other than 0 gives
    // the "<... failed: ...>" text instead of its output, so a comparison in a test fails with the
    // tool's own message in view.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The files of a folder, hidden ones (a temporary file left behind) included.
inline QStringList filesIn(const QString& dir) {
    // These are bare names without the folder's path, and a folder that does not exist gives an
    // empty list.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// Comma decimal and full-stop thousands separators, "dd/MM/yyyy" and a pinned clock while a
/// test runs; the system's afterwards.
class ScopedFormat {
public:
    ScopedFormat() {
        // The settings object is a single shared instance, so the separators and the date format
        // apply to all code in the process, not just to the test that made this object.
        auto& fmt = platform::FormatSettings::instance();
        fmt.setDecimalSeparator(QLatin1Char(','));
        fmt.setThousandSeparator(QLatin1Char('.'));
        fmt.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        // The clock returns the same moment at each call, so a printed date and time can be
        // compared as fixed text.
        platform::setWorkstationClock(
            [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 41, 7)); });
    }
    ~ScopedFormat() {
        // This goes back to the system's settings, not to those in force before the constructor
        // ran, so when two of these objects are nested the end of the inner one also ends the
        // outer one's formats.
        platform::FormatSettings::instance().resetToSystem();
        platform::setWorkstationClock({});
    }
    // A copy would reset the formats when it is destroyed, while the first object still counts on
    // them.
    ScopedFormat(const ScopedFormat&) = delete;
    ScopedFormat& operator=(const ScopedFormat&) = delete;
};

/// One row of the sample data: a company, a break text, a line number, a text that may need
/// several lines, and a quantity.
struct Item {
    // The texts are pointers that the row does not own, so they must point at literals or other
    // storage that outlives the row; insert() reads them as UTF-8.
    const char* empresa;
    const char* quebra;
    int linha;
    const char* descricao;
    double quantidade;
};

/// A database of its own with the table RPT_ITEM and "Data_Base" on its connection.
class SampleData {
public:
    explicit SampleData(hostdb::Backend backend)
        : m_test(std::make_unique<testsupport::TestDatabase>(backend, false)),
          m_db(std::make_unique<platform::Database>(QStringLiteral("Data_Base"))) {
        // The Database is handed the driver of the test connection, so a query opened by name sees
        // the table and rows written through exec() and insert(). This needs m_test to be built
        // first, which the order of the members ensures.
        m_db->attach(m_test->db().driver());
        exec(QStringLiteral("CREATE TABLE rpt_item (empresa VARCHAR(40), quebra VARCHAR(40), "
                            "linha INTEGER, descricao VARCHAR(400), quantidade NUMERIC(12,3), "
                            "data_movimento DATE)"));
    }
    ~SampleData() {
        // The Database works on a driver that belongs to the test database, so it has to go first.
        m_db.reset();
        m_test.reset();
    }

    void exec(const QString& sql) {
        // A failing statement throws with the driver's message, so a test stops at the broken
        // set-up and does not run on without its table.
        QSqlQuery q(m_test->db());
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
    }

    void insert(const QList<Item>& items) {
        for (const Item& it : items) {
            QSqlQuery q(m_test->db());
            // The statement names no columns, so the six values must be bound in the order of the
            // CREATE TABLE in the constructor.
            q.prepare(QStringLiteral("INSERT INTO rpt_item VALUES (?, ?, ?, ?, ?, ?)"));
            q.addBindValue(QString::fromUtf8(it.empresa));
            q.addBindValue(QString::fromUtf8(it.quebra));
            q.addBindValue(it.linha);
            q.addBindValue(QString::fromUtf8(it.descricao));
            q.addBindValue(it.quantidade);
            const QDate d = QDate(2026, 12, 1).addDays(it.linha % 5);
            // SQLite has no date type of its own, so the date is stored there as ISO text such as
            // "2026-12-05", which also sorts in date order; other backends get a real date value.
            q.addBindValue(m_test->backend() == hostdb::Backend::SQLite
                               ? QVariant(d.toString(Qt::ISODate))
                               : QVariant(d));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
    }

    /// The rows in report order, read forward only.
    std::unique_ptr<platform::Query> openItems() {
        auto q = std::make_unique<platform::Query>(QStringLiteral("Data_Base"));
        // The sort follows the nesting of the report's groups, company and then break text. Rows
        // in another order would scatter one group's lines and start it more than once.
        q->setSql({QStringLiteral("SELECT empresa, quebra, linha, descricao, quantidade, "
                                  "data_movimento"),
                   QStringLiteral("  FROM rpt_item"),
                   QStringLiteral(" ORDER BY empresa, quebra, linha")});
        // A forward-only query cannot go back to its first row, so a second run of the report
        // needs a new query from this method.
        q->setForwardOnly(true);
        q->open();
        return q;
    }

    testsupport::TestDatabase& test() { return *m_test; }

private:
    std::unique_ptr<testsupport::TestDatabase> m_test;
    std::unique_ptr<platform::Database> m_db;
};

/// The sample items: two companies; the first has two break texts, the second one break text
/// long enough to continue on the next page; multi-line and empty-line descriptions.
inline QList<Item> sampleItems() {
    // The quantities give sums that can be checked by hand: the first company has 1.5 + 2.25 - 0.5
    // = 3.25, the second 1000 + 16 x 1 = 1016, and the whole report 1019.25. The negative one
    // brings the second part of the number formats into use.
    QList<Item> items{
        {"1 - ALFA", "Data: 01/12/2026", 1, "Parafuso", 1.5},
        {"1 - ALFA", "Data: 01/12/2026", 2,
         "Arruela de pressão com uma descrição longa que não cabe numa linha só da coluna", 2.25},
        {"1 - ALFA", "Data: 02/12/2026", 3, "Porca", -0.5},
        {"2 - BETA", "Data: 01/12/2026", 4, "Linha um\n\nLinha três", 1000},
    };
    // The rows keep only pointers to these texts, so the array is static: as a plain local it
    // would be gone once the list is returned. It must hold one name for each number of the loop
    // below, 16 for 5 to 20.
    static const QByteArray names[] = {
        "Item 5",  "Item 6",  "Item 7",  "Item 8",  "Item 9",  "Item 10", "Item 11", "Item 12",
        "Item 13", "Item 14", "Item 15", "Item 16", "Item 17", "Item 18", "Item 19", "Item 20"};
    for (int i = 5; i <= 20; ++i)
        items.append({"2 - BETA", "Data: 01/12/2026", i, names[i - 5].constData(), 1});
    return items;
}

/// A small grouped report over the sample items on a short page (120 x 90 mm), so that one
/// break text continues on the next page with its header printed again.
inline void buildSampleReport(platform::Report& r) {
    using platform::ReportElement;
    using platform::ReportFont;
    r.setPaperSizeMm(QSizeF(120, 90));
    r.setMarginsMm(QMarginsF(5, 5, 5, 5));
    // The width is read after paper and margins are set, since it derives from both: 120 - 5 - 5 =
    // 110 mm. In height, 80 mm lie between the margins, of which the page header takes 8 and the
    // page footer 5, leaving 67 for the other bands. The second company's break text needs at
    // least 9 + 17 x 3.5 = 68.5 mm, so it cannot fit on one page.
    const double w = r.printableWidthMm();

    auto* ph = r.pageHeader();
    ph->setHeight(8);
    ph->addLabel(QStringLiteral("titulo"), QStringLiteral("Relação de Itens"), QRectF(0, 0, w, 0),
                 ReportFont::arial(12, true), Qt::AlignRight);
    ph->addLine(QStringLiteral("linhaTopo"), 0, 7, w, 0.75);

    // The company group is added before the break text group, matching the order of the sort
    // columns in openItems().
    auto* gEmp = r.addGroup(QStringLiteral("grupoEmpresa"), QStringLiteral("EMPRESA"));
    gEmp->header()->setHeight(5);
    gEmp->header()->addLabel(QStringLiteral("capEmpresa"), QStringLiteral("Empresa:"),
                             QRectF(0, 1, 0, 0), ReportFont::arial(8));
    gEmp->header()->addDataText(QStringLiteral("empresa"), QStringLiteral("EMPRESA"),
                                QRectF(15, 1, 60, 0), ReportFont::arial(8));
    gEmp->footer()->setHeight(5);
    gEmp->footer()->addLine(QStringLiteral("linhaEmp"), 80, 0.5, 30, 0.45);
    gEmp->footer()->addSum(QStringLiteral("somaEmpresa"), QStringLiteral("QUANTIDADE"),
                           QRectF(80, 1, 30, 0), ReportFont::arial(8, true), Qt::AlignRight,
                           QStringLiteral("#,0.000;(#,0.000)"));

    auto* gQuebra = r.addGroup(QStringLiteral("grupoQuebra"), QStringLiteral("QUEBRA"));
    gQuebra->setReprintOnSubsequentPage(true);
    gQuebra->header()->setHeight(9);
    gQuebra->header()->addDataText(QStringLiteral("quebra"), QStringLiteral("QUEBRA"),
                                   QRectF(0, 0.5, 80, 0), ReportFont::arial(8, true));
    gQuebra->header()->addLine(QStringLiteral("linhaQ1"), 0, 4.5, w, 0.45);
    gQuebra->header()->addLabel(QStringLiteral("capLinha"), QStringLiteral("Linha"),
                                QRectF(0, 5, 10, 0), ReportFont::arial(7), Qt::AlignRight);
    gQuebra->header()->addLabel(QStringLiteral("capDescricao"), QStringLiteral("Descrição"),
                                QRectF(12, 5, 60, 0), ReportFont::arial(7));
    gQuebra->header()->addLabel(QStringLiteral("capQtde"), QStringLiteral("Qtde"),
                                QRectF(80, 5, 30, 0), ReportFont::arial(7), Qt::AlignRight);
    gQuebra->footer()->setHeight(5);
    // This sum shows a negative with a minus sign, while the company and total sums use
    // parentheses, so the same report covers both styles.
    gQuebra->footer()->addSum(QStringLiteral("somaQuebra"), QStringLiteral("QUANTIDADE"),
                              QRectF(80, 1, 30, 0), ReportFont::arial(8, true), Qt::AlignRight,
                              QStringLiteral("#,0.0;-#,0.0"));

    auto* det = r.detail();
    det->setHeight(3.5);
    det->setStretch(true);
    det->addDataText(QStringLiteral("linha"), QStringLiteral("LINHA"), QRectF(0, 0, 10, 0),
                     ReportFont::arial(7), Qt::AlignRight);
    det->addDataText(QStringLiteral("descricao"), QStringLiteral("DESCRICAO"), QRectF(12, 0, 60, 0),
                     ReportFont::arial(7))
        ->setWordWrap(true);
    det->addDataText(QStringLiteral("quantidade"), QStringLiteral("QUANTIDADE"),
                     QRectF(80, 0, 30, 0), ReportFont::arial(7), Qt::AlignRight,
                     QStringLiteral("#,0.00;(#,0.00)"));

    auto* sum = r.summary();
    sum->setHeight(6);
    sum->addLine(QStringLiteral("linhaTotal"), 0, 0.5, w, 0.75);
    sum->addLabel(QStringLiteral("total"), QStringLiteral("TOTAL"), QRectF(0, 1.5, 0, 0),
                  ReportFont::arial(7, true));
    sum->addSum(QStringLiteral("somaTotal"), QStringLiteral("QUANTIDADE"), QRectF(80, 1.5, 30, 0),
                ReportFont::arial(8, true), Qt::AlignRight, QStringLiteral("#,0.00;(#,0.00)"));

    auto* pf = r.pageFooter();
    pf->setHeight(5);
    pf->addLine(QStringLiteral("linhaRodape"), 0, 0, w, 0.75);
    pf->addLabel(QStringLiteral("emissao"), QStringLiteral("Emissão:"), QRectF(0, 1, 0, 0),
                 ReportFont::arial(7));
    pf->addSystemVariable(QStringLiteral("data"), ReportElement::Variable::PrintDateTime,
                          QRectF(12, 1, 30, 0), ReportFont::arial(7));
    pf->addLabel(QStringLiteral("pag"), QStringLiteral("Pag.:"), QRectF(90, 1, 0, 0),
                 ReportFont::arial(7));
    pf->addSystemVariable(QStringLiteral("pagina"), ReportElement::Variable::PageNumber,
                          QRectF(110, 1, 0, 0), ReportFont::arial(7), Qt::AlignRight);
}

/// A fixture with the sample report over the sample items, on each backend, and a temporary
/// folder for what it writes; no question of the report is left answered from an earlier test.
class SampleReportTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        // The check comes first so that no database is opened for a backend that is not there.
        // TearDown still runs after a skip, and resetting the empty pointers then does nothing.
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        platform::Prompts::reset();
        m_data = std::make_unique<SampleData>(GetParam());
        m_data->insert(sampleItems());
        m_query = m_data->openItems();
        buildSampleReport(m_report);
        // The report gets a plain pointer while the fixture keeps ownership, so m_query has to
        // stay alive for as long as the report reads from it.
        m_report.setDataSet(m_query.get());
    }
    void TearDown() override {
        platform::Prompts::reset();
        // The query runs over the connection inside m_data, so it is closed before that goes.
        m_query.reset();
        m_data.reset();
    }

    // Declared first, so the formats are in place before the report is built and are reset only
    // after it has been destroyed.
    ScopedFormat m_format;
    QTemporaryDir m_dir;
    std::unique_ptr<SampleData> m_data;
    std::unique_ptr<platform::Query> m_query;
    platform::Report m_report;
};

} // namespace reporttest
