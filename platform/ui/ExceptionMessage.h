#pragma once

#include <QString>
#include <exception>

namespace platform {

/// The message text of a failure as the user would read it: a database error's raw text
/// unchanged, otherwise what() read as UTF-8.
QString exceptionMessage(const std::exception& e);

} // namespace platform
