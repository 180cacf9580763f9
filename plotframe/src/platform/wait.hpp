// wait.hpp — sleeping until one of several sources has something: standard input, the wake-up
// that signals trigger (wake_up.hpp), a display's connection, a pipe.
//
// Usage:  const WaitSource sources[] = {standard_input_source(), wake_up_source()};
//         const WaitResult result = wait_for_sources(sources, 20);
//         if (result.broken_by_signal || result.ready(1)) ...;   // a signal came: look at the flags
//         else if (result.ready(0)) ...;                        // input to read
// A source is an opaque handle, not a number the caller may use: what it stands for is the
// platform's (a file descriptor on POSIX systems). WaitSource::none is skipped, so a caller
// passes its list whole also when one of its sources does not exist.
// A source counts as ready when a read would not block: something to read, its end, or an
// error that the read will tell.
// Errors: none; a wait broken by a signal (EINTR) says so in broken_by_signal.
#pragma once

#include <cstdint>
#include <span>

enum class WaitSource : std::intptr_t { none = -1 };

WaitSource standard_input_source();
// A POSIX file descriptor a library hands out (a display's socket) or a test makes (a pipe).
WaitSource descriptor_source(int descriptor);

struct WaitResult {
    bool broken_by_signal = false;  // a signal handler ran during the wait
    std::uint32_t ready_sources = 0;  // bit i: sources[i] is ready

    bool ready(std::size_t source) const { return (ready_sources >> source & 1u) != 0; }
    bool any_ready() const { return ready_sources != 0; }
};

// Sleeps until a source is ready or timeout_ms has passed (< 0: no limit; 0: only looks). At
// most 32 sources.
WaitResult wait_for_sources(std::span<const WaitSource> sources, int timeout_ms);
