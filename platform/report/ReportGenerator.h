#pragma once

#include "ReportPage.h"

#include "platform/db/Decimal.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace platform {

class Report;

/// Lays out a report page by page over its data set, read forward from the current row.
///
/// Each nextPage() reads as many rows as fill one page, so a device can write or show a page
/// before the next is laid out and never needs more than one in memory. Group breaks compare
/// a row with the one before it; sums accumulate per element and reset at the start of their
/// group. A band that its data makes taller than a page (a long text wrapped) goes on over
/// the pages that follow, each line whole; a band drawn taller than the space between page
/// header and footer, or a page that would hold nothing, throws ReportError instead of looping.
///
/// Values are read exact (Field::exactValue) and sums are exact decimal sums; a text in a
/// number column throws DbError "ORA-01722", a sum beyond 38 digits "ORA-01426". A value
/// that is no number (NaN, an infinity) prints as what it is, and so does every sum that
/// includes it (NaN poisons a sum; +infinity and -infinity together make NaN).
class ReportGenerator {
public:
    /// Told of each value read that is no number: the data set's field name, the row (the
    /// first is 1) and the value.
    using NotANumberHandler =
        std::function<void(const QString& field, qint64 row, const Decimal& value)>;

    /// Runs the report's before-print event and reads the first row. The report and its data
    /// set must outlive the generator. Throws ReportError when the data set is not open.
    explicit ReportGenerator(Report& report, NotANumberHandler onNotANumber = {});
    ~ReportGenerator();
    ReportGenerator(const ReportGenerator&) = delete;
    ReportGenerator& operator=(const ReportGenerator&) = delete;

    /// Lays out the next page into `page`; false when the report had no more pages.
    bool nextPage(ReportPage& page);
    bool atEnd() const;
    /// Pages laid out so far.
    int pageCount() const;
    /// Rows of the data set read so far (all of them once the last page is laid out).
    qint64 rowCount() const;
    /// The moment the print date and time variables show.
    QDateTime printDateTime() const;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
