/*
 * Keeps each message twice, as UTF-8 for what() and as a QString for message(), with any file
 * fault beside it.
 */
#include "ReportError.h"

namespace platform {

ReportError::ReportError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

ReportError::ReportError(const FileFault& fault) : ReportError(fault.message(), fault) {}

ReportError::ReportError(const QString& message, const FileFault& fault)
    : std::runtime_error(message.toStdString()), m_message(message), m_fault(fault) {}

} // namespace platform
