/*
 * Turns an exception into display text, picking the source by its dynamic type.
 */
#include "ExceptionMessage.h"

#include "platform/db/DbError.h"

namespace platform {

QString exceptionMessage(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

} // namespace platform
