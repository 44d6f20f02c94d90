/*
 * Counts a beep request, then passes it to the installed hook or, when there is none, to the
 * application's own beep; the count rises either way.
 */
#include "MessageBeep.h"

#include <QApplication>

namespace platform {

namespace {
int g_beeps = 0;
std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void messageBeep() {
    ++g_beeps;
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

int messageBeepCount() {
    return g_beeps;
}

void resetMessageBeepCount() {
    g_beeps = 0;
}

void setMessageBeepHook(std::function<void()> hook) {
    beepHook() = std::move(hook);
}

} // namespace platform
