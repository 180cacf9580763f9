// close_on_exec_pipe.hpp — a pipe whose ends stay out of the programs started later (the command
// the terminal probe runs to ask tmux), for the POSIX units. POSIX makes it in two steps (pipe,
// then FD_CLOEXEC on each end); Linux in one (pipe2), which linux/close_on_exec_pipe.cpp uses, so
// that no end is ever open without the flag.
//
// Usage:  int ends[2]; if (!open_close_on_exec_pipe(ends, true)) ...   // true: non-blocking ends
// Errors: false with errno set, and no descriptor left open.
#pragma once

bool open_close_on_exec_pipe(int ends[2], bool nonblocking);
