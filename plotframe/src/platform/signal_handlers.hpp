// signal_handlers.hpp — the signals that end a program, Ctrl-C, and job control, as the system
// delivers them: the platform installs the handlers and runs the program's reactions in them.
//
// Usage:  open_wake_up();                                   // before the handlers can trigger it
//         install_signal_reactions({on_interrupt, on_ending, on_grace_over, on_terminal_changed});
//         start_grace_timer(500);                           // in a reaction, once
// Reactions run inside a signal handler: only async-signal-safe work (flags, wake_waits());
// errno is kept for them. What the platform does itself:
// - Ctrl-C (SIGINT) breaks a blocked read or wait (no SA_RESTART); SIGTERM, SIGHUP and SIGQUIT
//   likewise, and give their number to the reaction (for end_as_signal, process_end.hpp).
// - Ctrl-Z (SIGTSTP) gives the terminal its settings from before the program
//   (give_terminal_back, console_io.hpp) and stops the program; continued (SIGCONT), it takes
//   the program's terminal mode again and then runs terminal_changed, as a resize (SIGWINCH)
//   does. These break no system call. A program that finds itself back in the foreground
//   without a SIGCONT (bash's `fg` of a job running in the background) sends itself one
//   (console_io.hpp), so that it does the same.
// - Once a signal that ends the program (or Ctrl-C) has come, job control no longer stops it:
//   SIGTTOU, SIGTTIN and SIGTSTP are ignored, so that a write to the terminal from the
//   background under `stty tostop` goes through and the program ends within its grace.
// - A closed output pipe (SIGPIPE) and a file at its size limit (SIGXFSZ) are failed writes,
//   not the end of the program: they are ignored.
// SignalFlag is the type a reaction's flags have.
#pragma once

#include <csignal>

using SignalFlag = volatile std::sig_atomic_t;

struct SignalReactions {
    void (*interrupt)();                // Ctrl-C
    void (*ending)(int signal_number);  // a signal that ends the program
    void (*grace_over)();               // the grace timer has run out
    void (*terminal_changed)();         // continued after a stop, or resized
};

void install_signal_reactions(const SignalReactions& reactions);
// Arms a one-shot timer whose end runs reactions.grace_over. Async-signal-safe.
void start_grace_timer(int milliseconds);
