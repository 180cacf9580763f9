// signals.hpp — Ctrl-C, the signals that end a program, and job control: noted when they come,
// acted on where the program can act (at every console read and write, and while a chart waits
// for Enter).
//
// Usage:  install_signal_handlers();              // once, by the console as it starts
//         set_interrupt_notice(&write_notice, "^C\r\n");  // the console's "^C" and line end
//         set_terminal_redraw(&draw_again);       // the console's text screen, drawn whole
//         check_interrupt();                      // at every read and write
// Ctrl-C arrives as SIGINT; it is noted and acted on at the next check (every wait for input, and a
// waiting chart, returns at once for that, whenever the signal comes: the handlers wake them
// through the wake-up, wake_up.hpp, which the check clears): the notice is written and the
// program ends with status 255. SIGTERM, SIGHUP and SIGQUIT are noted the same way; then the
// program is finished as on any exit (an open chart written, the terminal restored) and ended by
// the signal itself. A program that does not reach a check within half a second of such a signal is
// blocked somewhere it cannot act (inside a window library on a display that does not answer): it
// is then ended from a timer's handler, its terminal restored, with status 255 (after the
// interrupt's notice) or by the signal, and without the steps of the exit path. A signal that comes while the program ends on its own
// (the end of its input at the same moment) is not lost either: once the exit path has finished,
// the program ends as that signal ends it.
// Ctrl-Z (SIGTSTP) gives the terminal its settings from before the program and stops it; once
// continued (SIGCONT) the program's terminal mode comes back, and at the next check the text
// screen is drawn again whole, as it is after the terminal has changed its size (SIGWINCH).
// SIGPIPE and SIGXFSZ are ignored: a closed output pipe or a file at its size limit is a failed
// write, which loses that output, not the chart.
// A platform whose keys carry no signals (a browser) runs the same reaction for a Ctrl-C typed
// outside key mode (signal_handlers.hpp); the line editor, when it sees Ctrl-C as a byte, calls
// end_on_interrupt().
#pragma once

#include <string_view>

void install_signal_handlers();
// write_notice runs before a Ctrl-C ends the program; where it is ended from the timer's handler
// instead, the notice's bytes are written to standard output as they stand.
void set_interrupt_notice(void (*write_notice)(), std::string_view notice);
void set_terminal_redraw(void (*redraw)());         // run at the check after a stop or a resize
void check_interrupt();               // acts on an ending signal, a Ctrl-C or a redraw that has come
[[noreturn]] void end_on_interrupt(); // the notice, then status 255
// A Ctrl-C or an ending signal has come: the program is on its way out within the grace above,
// so nothing on that way waits for more (the answers a terminal still owes are not awaited).
bool ending_on_a_signal();
