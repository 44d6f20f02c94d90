#pragma once

#include <functional>

namespace platform {

/// The default system beep (a plain message beep of type 0). Every call is counted, so tests
/// can tell that a key was refused.
void messageBeep();

/// Beeps sounded since the process started (or since resetMessageBeepCount()).
int messageBeepCount();
void resetMessageBeepCount();

/// Replaces the audible beep, e.g. with a recorder in tests; empty restores the real one.
void setMessageBeepHook(std::function<void()> hook);

} // namespace platform
