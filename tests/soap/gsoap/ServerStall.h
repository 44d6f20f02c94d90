#pragma once

#include <chrono>
#include <thread>

namespace gsoaptest {

/// A server that has accepted the call and never answers within any client's time limit. The
/// test ends the process; a server left behind ends with its parent (see the server's main).
inline void stall() {
    std::this_thread::sleep_for(std::chrono::minutes(5));
}

} // namespace gsoaptest
