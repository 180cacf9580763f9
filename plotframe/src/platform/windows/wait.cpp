// wait.cpp — the wait on Windows: WaitForMultipleObjects over the sources' handles, or
// MsgWaitForMultipleObjects where a window's messages count too. Standard input is watched as
// standard_input.hpp says (a console's handle, or the event of the pipe's thread).
#include "platform/wait.hpp"

#include <io.h>

#include <algorithm>
#include <array>

#include "platform/windows/handle_wait.hpp"
#include "platform/windows/standard_input.hpp"

namespace {
// Not a handle: GetStdHandle's own number for standard input, which the wait turns into what
// is to be watched at the time.
constexpr WaitSource standard_input_marker = WaitSource(-10);

DWORD milliseconds_left(ULONGLONG deadline, int timeout_ms) {
    if (timeout_ms < 0) return INFINITE;
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : DWORD(deadline - now);
}
}  // namespace

WaitSource standard_input_source() { return standard_input_marker; }

// A C library descriptor (a test's pipe): the handle under it.
WaitSource descriptor_source(int descriptor) {
    if (descriptor < 0) return WaitSource::none;
    return handle_source(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

WaitResult wait_for_handles(std::span<const WaitSource> sources, int timeout_ms, bool window_messages,
                            bool& message_arrived) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(std::max(timeout_ms, 0));
    const std::size_t count = std::min<std::size_t>(sources.size(), MAXIMUM_WAIT_OBJECTS - 1);
    message_arrived = false;
    for (;;) {
        WaitResult result;
        std::array<HANDLE, MAXIMUM_WAIT_OBJECTS> handles{};
        std::array<std::size_t, MAXIMUM_WAIT_OBJECTS> source_of{};
        DWORD watched = 0;
        std::size_t input_index = count;  // where standard input's handle is, if it is watched
        for (std::size_t k = 0; k < count; ++k) {
            if (sources[k] == WaitSource::none) continue;
            HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(sources[k]));
            if (sources[k] == standard_input_marker) {
                const InputWatch watch = watch_standard_input();
                if (watch.ready_now) {
                    result.ready_sources |= 1u << k;
                    continue;
                }
                handle = watch.handle;
                input_index = watched;
            }
            source_of[watched] = k;
            handles[watched++] = handle;
        }
        // Something is ready already: the others are only looked at.
        const DWORD wait_ms = result.any_ready() ? 0 : milliseconds_left(deadline, timeout_ms);
        DWORD woke;
        if (window_messages)
            woke = MsgWaitForMultipleObjectsEx(watched, handles.data(), wait_ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        else if (watched == 0)
            woke = (SleepEx(wait_ms, FALSE), WAIT_TIMEOUT);
        else
            woke = WaitForMultipleObjects(watched, handles.data(), FALSE, wait_ms);
        if (window_messages && woke == WAIT_OBJECT_0 + watched) {
            message_arrived = true;
            return result;
        }
        if (woke == WAIT_FAILED) {  // a handle that cannot be waited on: let the read tell
            for (DWORD k = 0; k < watched; ++k) result.ready_sources |= 1u << source_of[k];
            return result;
        }
        if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + watched) {
            for (DWORD k = 0; k < watched; ++k) {
                if (WaitForSingleObject(handles[k], 0) != WAIT_OBJECT_0) continue;
                // A console's records other than typed characters wake the wait but are no input.
                if (k == input_index && !standard_input_ready()) continue;
                result.ready_sources |= 1u << source_of[k];
            }
        }
        if (result.any_ready() || milliseconds_left(deadline, timeout_ms) == 0) return result;
    }
}

WaitResult wait_for_sources(std::span<const WaitSource> sources, int timeout_ms) {
    bool message_arrived = false;
    return wait_for_handles(sources, timeout_ms, false, message_arrived);
}
