/*
 * Throws an exception with a fixed text, carrying nothing about the cause.
 */
#include "SilentAbort.h"

namespace platform {

const char* SilentAbort::what() const noexcept {
    return "Operation aborted";
}

void abortSilently() {
    throw SilentAbort();
}

} // namespace platform
