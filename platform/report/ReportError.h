#pragma once

#include "platform/db/FileFault.h"

#include <QString>
#include <stdexcept>

namespace platform {

/// A report that cannot be generated or written: a band taller than the page, a layout that
/// makes no progress, an unknown device, a target that cannot be written, a data set that is
/// not open. The message is meant for the user; a file that could not be written carries its
/// cause as a value too (fault()), for a caller that acts on the cause.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message);
    /// A file that could not be written: the message is the fault's, action and cause.
    explicit ReportError(const FileFault& fault);
    /// A message of its own about a file whose earlier fault it carries on.
    ReportError(const QString& message, const FileFault& fault);
    const QString& message() const { return m_message; }
    /// The file's fault; its kind is None for a report that fails otherwise.
    const FileFault& fault() const { return m_fault; }

private:
    QString m_message;
    FileFault m_fault;
};

} // namespace platform
