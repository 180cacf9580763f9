// signals.hpp — Ctrl-C and the signals that end a program: noted when they come, acted on where
// the program can act (at every console read and write, and while a chart waits for Enter).
//
// Usage:  install_signal_handlers();              // once, by the console as it starts
//         set_interrupt_notice(&write_notice);    // the console's "^C" and line end
//         check_interrupt();                      // at every read and write
// Ctrl-C outside key mode arrives as SIGINT; it is noted and acted on at the next check (an
// interrupted wait for input returns at once for that): the notice is written and the program
// ends with status 255. SIGTERM, SIGHUP and SIGQUIT are noted the same way; then the program is
// finished as on any exit (an open chart written, the terminal restored) and ended by the
// signal itself. SIGPIPE and SIGXFSZ are ignored: a closed output pipe or a file at its size
// limit is a failed write, which loses that output, not the chart.
// A platform whose keys carry no signals (a browser) calls note_interrupt() for a Ctrl-C typed
// outside key mode; the line editor, which sees Ctrl-C as a byte, calls end_on_interrupt().
#pragma once

void install_signal_handlers();
void set_interrupt_notice(void (*write_notice)());  // run before a Ctrl-C ends the program
void note_interrupt();                // a Ctrl-C has come; async-signal-safe
void check_interrupt();               // acts on an ending signal or a Ctrl-C that has come
[[noreturn]] void end_on_interrupt(); // the notice, then status 255
