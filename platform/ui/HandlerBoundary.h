#pragma once

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

/// Runs module code from a slot or an event override. Nothing escapes into Qt: a silent abort
/// ends the handler quietly, every other failure goes to Application::handleException().
void runHandler(QObject* sender, const std::function<void()>& f) noexcept;

/// connect() whose functor runs behind the handler boundary, with `sender` as the sender the
/// error handler sees. The functor may take the signal's arguments or none.
template <class Sender, class Signal, class Func>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, const QObject* context,
                                       Func&& f) {
    return QObject::connect(
        sender, signal, context, [sender, fn = std::forward<Func>(f)](const auto&... args) mutable {
            runHandler(sender, [&] {
                if constexpr (std::is_invocable_v<decltype(fn)&, decltype(args)...>)
                    fn(args...);
                else
                    fn();
            });
        });
}

} // namespace platform
