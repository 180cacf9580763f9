// process_end.hpp — ending the process at once, without the exit path's steps: what is left
// when a signal's handler has to end the program, or the exit path is done.
//
// Usage:  end_at_once(255);              // status 255, no exit handlers, no flushing
//         end_as_signal(signal_number);  // as the signal's default action ends it
// Both are async-signal-safe.
#pragma once

[[noreturn]] void end_at_once(int status);
// The signal's default action, now (its handler set back to the default and the signal
// unblocked); status 128 + the signal's number should the signal not end the program after all.
[[noreturn]] void end_as_signal(int signal_number);
