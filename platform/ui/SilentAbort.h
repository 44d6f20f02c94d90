#pragma once

#include <exception>

namespace platform {

/// The toolkit's silent abort: ends the current event handler without any message. The handler
/// boundary swallows it; it never reaches the application's error handler.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override;
};

/// Throws SilentAbort.
[[noreturn]] void abortSilently();

} // namespace platform
