/*
 * Keeps the text twice: UTF-8 for what(), unchanged for message().
 */
#include "DbError.h"

namespace platform {

DbError::DbError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

} // namespace platform
