// wake_up.hpp — what makes a signal (or, where there are none, a console's control event) end a
// wait at once, whenever it comes: the handlers trigger it after setting their flags, and every
// blocking wait watches it beside its own sources (wait.hpp). A flag alone is not enough: a
// signal that came after the last look at the flags and before the wait began would be seen
// only at the next wake-up, so the wait would have to wake now and then to look.
//
// Usage:  open_wake_up();                              // once, before the handlers are installed
//         wake_waits();                                // in a handler, after its flag is set
//         const WaitSource sources[] = {input, wake_up_source()};
//         if (wait_for_sources(sources, -1).ready(1)) ...;  // a signal came: the caller looks at the flags
//         clear_wake_up();                             // where the flags are looked at, before that
// The wake-up stays until clear_wake_up(): the wait that sees it only returns, and whoever acts
// on the signals (check_interrupt) clears it first and then reads the flags, so a signal that
// comes in between leaves it set for the next wait.
// On POSIX systems it is a self-pipe, both ends non-blocking and closed on exec.
// Errors: without it (none could be made, or a browser's build, which has no signals) the
// source is WaitSource::none, which a wait skips; waits then end on a signal only when it
// breaks them (WaitResult::broken_by_signal).
// Limits: one per process; wake_waits() is async-signal-safe, the others are not for a handler.
#pragma once

#include "platform/wait.hpp"

void open_wake_up();         // once; later calls do nothing
void wake_waits();           // async-signal-safe; errno kept
WaitSource wake_up_source(); // the source to watch; WaitSource::none when there is none
void clear_wake_up();        // cheap when nothing was triggered since the last call
