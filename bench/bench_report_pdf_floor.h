#pragma once

#include "platform/report/ReportPage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <ctime>

/// The floor of the report to PDF: what the same file costs with nothing but the work itself.
/// A bare read of the report's rows through SQLite's C interface on the engine's connection
/// (each column's value taken as a number or a text) and a minimal PDF writer of the engine's
/// pages: the same text runs at the same places in one embedded subset (glyphs straight from the
/// face's character map), the lines, the boxes and the logo, every content stream deflated with
/// zlib at the engine's level.
struct sqlite3;

namespace floorside {

struct Plan {
    sqlite3* connection = nullptr; ///< the engine's own (its schema files, its functions)
    QByteArray sql;                ///< the statement the engine ran, as translated for SQLite
    QVariantList values;           ///< its placeholders' values, in order, as the engine binds them
    qint64 rows = 0;               ///< rows the engine's query returned: the read must see as many
};

/// The processor time of the process so far, every thread of it, in nanoseconds: unlike the
/// clock it does not count the time other programs take the cores away.
inline qint64 cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Times {
    double readMs = 0;  ///< from the first row to the last (the statement's start left out)
    double writeMs = 0; ///< the PDF, from the first page to the file on disk
    double cpuMs = 0;   ///< processor time of both
    qint64 rows = 0;
    qint64 bytes = 0;
};

/// Reads the plan's rows and writes `pages` to `pdf`; exits the program on any failure.
Times run(const Plan& plan, const QList<platform::ReportPage>& pages, const QString& pdf);

} // namespace floorside
