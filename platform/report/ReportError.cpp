#include "ReportError.h"

namespace platform {

ReportError::ReportError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

} // namespace platform
