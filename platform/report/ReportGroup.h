#pragma once

#include "ReportBand.h"

#include <QString>

namespace platform {

/// A group over consecutive rows with the same value of breakField(), with its header band
/// before the first row and its footer band after the last. Owned by its Report.
class ReportGroup {
public:
    ReportGroup(const QString& name, const QString& breakField)
        : m_name(name), m_breakField(breakField), m_header(ReportBand::Type::GroupHeader, this),
          m_footer(ReportBand::Type::GroupFooter, this) {}
    ReportGroup(const ReportGroup&) = delete;
    ReportGroup& operator=(const ReportGroup&) = delete;

    const QString& name() const { return m_name; }
    const QString& breakField() const { return m_breakField; }
    ReportBand* header() { return &m_header; }
    ReportBand* footer() { return &m_footer; }
    const ReportBand* header() const { return &m_header; }
    const ReportBand* footer() const { return &m_footer; }

    /// Prints the header again at the top of a page the group continues on.
    bool reprintOnSubsequentPage() const { return m_reprint; }
    void setReprintOnSubsequentPage(bool on) { m_reprint = on; }

private:
    QString m_name;
    QString m_breakField;
    ReportBand m_header;
    ReportBand m_footer;
    bool m_reprint = false;
};

} // namespace platform
