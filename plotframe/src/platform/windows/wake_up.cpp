// wake_up.cpp — the wake-up on Windows: an event that stays set until it is cleared, set by the
// console's control handler (signals.cpp), which runs in a thread of its own.
#include "platform/wake_up.hpp"

#include <atomic>

#include "platform/windows/handle_wait.hpp"

namespace {
HANDLE event = nullptr;
std::atomic<bool> set{false};  // set since the last clear_wake_up()
}  // namespace

void open_wake_up() {
    if (event == nullptr) event = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset
}

void wake_waits() {
    if (event == nullptr) return;
    set = true;
    SetEvent(event);
}

WaitSource wake_up_source() { return handle_source(event); }

void clear_wake_up() {
    if (!set.exchange(false)) return;
    ResetEvent(event);
}
