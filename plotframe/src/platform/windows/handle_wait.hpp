// handle_wait.hpp — the wait of wait.hpp on Windows, which a window's wait shares: the sources
// are handles (standard input as standard_input.hpp watches it), waited on together with the
// messages of this thread's windows when asked.
//
// Usage:  bool message = false;
//         const WaitResult result = wait_for_handles(sources, -1, true, message);
//         if (message) ...;                 // a window message is queued: dispatch it
// Errors: none; a handle that cannot be waited on ends the wait as if it were ready.
// For the units of platform/windows/ only.
#pragma once

#include <span>

#include "platform/wait.hpp"
#include "platform/windows/win32.hpp"

WaitResult wait_for_handles(std::span<const WaitSource> sources, int timeout_ms, bool window_messages,
                            bool& message_arrived);

inline WaitSource handle_source(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? WaitSource::none
                                                                : WaitSource(reinterpret_cast<std::intptr_t>(handle));
}
