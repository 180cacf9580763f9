// wake_pipe.hpp — the self-pipe that makes a signal end a wait at once, whenever it comes: the
// signal handlers write a byte to it after setting their flags, and every blocking wait polls
// its read end beside its own descriptors. A flag alone is not enough: a signal that came after
// the last look at the flags and before the wait began would be seen only at the next wake-up,
// so the wait would have to wake now and then to look.
//
// Usage:  open_wake_pipe();                            // once, before the handlers are installed
//         wake_waits();                                // in a handler, after its flag is set
//         pollfd watched[] = {{fd, POLLIN, 0}, {wake_descriptor(), POLLIN, 0}};
//         if (poll(...) > 0 && watched[1].revents) ...;  // a signal came: the caller looks at the flags
//         empty_wake_pipe();                           // where the flags are looked at, before that
// The byte stays until empty_wake_pipe(): the wait that sees it only returns, and whoever acts
// on the signals (check_interrupt) empties the pipe first and then reads the flags, so a signal
// that comes in between leaves its byte for the next wait.
// Errors: without a pipe (none could be made, or a browser's build, which has no signals) the
// descriptor is -1, which poll() skips; waits then end on a signal only when it breaks their
// poll() (EINTR).
// Limits: one pipe per process, both ends non-blocking and closed on exec; wake_waits() is
// async-signal-safe, the others are not for a handler.
#pragma once

void open_wake_pipe();     // once; later calls do nothing
void wake_waits();         // async-signal-safe; errno kept
int wake_descriptor();     // the end to poll (POLLIN); -1 when there is no pipe
void empty_wake_pipe();    // cheap when nothing was written since the last call
