/*
 * Creates the small table that the export tests read, and gives them a matching select and a
 * folder listing. createExportTable() has to run first on the test's connection, since
 * exportSelect() names the table it makes. The select leaves ORD out of its fields and uses it
 * only to fix the row order.
 */
#pragma once

#include "tests/support/UiTestSupport.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace printtest {

/// The rows every export test reads: an integer, a float, a date and a text column, with nulls
/// in the middle row and an integer null in the last.
inline void createExportTable(frameworktest::DataBaseOnTestConnection& data) {
    // The two statements differ in how the types are written: PostgreSQL gets double precision
    // where SQLite gets REAL.
    const bool pg = data.test().backend() == hostdb::Backend::PostgreSQL;
    QSqlQuery q(data.connection());
    const QString ddl =
        pg ? QStringLiteral("CREATE TABLE velta_fis.EXP_TESTE (ORD integer, ID integer, VALOR "
                            "double precision, DATA date, NOME varchar(60))")
           : QStringLiteral("CREATE TABLE velta_fis.EXP_TESTE (ORD INTEGER, ID INTEGER, VALOR "
                            "REAL, DATA DATE, NOME VARCHAR(60))");
    ASSERT_TRUE(q.exec(ddl)) << q.lastError().text().toStdString();
    const char* rows[] = {
        "INSERT INTO velta_fis.EXP_TESTE VALUES (1, 1, 10.5, '2024-03-15', 'Alfa')",
        "INSERT INTO velta_fis.EXP_TESTE VALUES (2, 2, NULL, NULL, NULL)",
        "INSERT INTO velta_fis.EXP_TESTE VALUES (3, NULL, 2.25, '2024-12-31', 'Çedilha & <x>')",
    };
    // The literals are decoded as UTF-8 so that "Çedilha" reaches the table intact.
    for (const char* r : rows)
        ASSERT_TRUE(q.exec(QString::fromUtf8(r))) << q.lastError().text().toStdString();
}

inline QStringList exportSelect() {
    return {QStringLiteral("select ID \"Código\", VALOR \"Valor\", DATA \"Data\", NOME \"Nome\""),
            QStringLiteral("  from VELTA_FIS.EXP_TESTE"), QStringLiteral(" order by ORD")};
}

// Hidden entries count too, so an empty result means that nothing was left behind.
inline QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace printtest
