// job_control.hpp — what a program continued after a stop does, for the POSIX units: the wait for
// input calls it too, where the program finds itself back in the foreground without having been
// continued (bash's `fg` of a job that runs in the background sends no SIGCONT).
//
// Usage:  react_as_continued();   // the program's terminal mode again, then its screen drawn again
// It runs the terminal_changed reaction that install_signal_reactions registered (signal_handlers.hpp).
// Errors: none. Async-signal-safe.
#pragma once

void react_as_continued();
