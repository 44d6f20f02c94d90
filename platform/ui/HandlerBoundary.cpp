/*
 * Catches whatever a handler throws and hands it to the Application instance with its sender.
 */
#include "HandlerBoundary.h"

#include "Application.h"

namespace platform {

void runHandler(QObject* sender, const std::function<void()>& f) noexcept {
    try {
        f();
    } catch (...) {
        Application::instance().handleException(sender, std::current_exception());
    }
}

} // namespace platform
