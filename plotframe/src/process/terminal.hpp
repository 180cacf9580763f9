// terminal.hpp — the terminal under standard input: key mode, restoring it, Ctrl-C.
//
// Usage:  enter_key_mode();  ... read keys one by one ...  leave_key_mode();
//         check_interrupt();          // at every console read and write
// Key mode turns off the terminal's own line editing, echo and signal keys, so that the line
// editor sees Backspace, Escape, Ctrl-C, Ctrl-D and Ctrl-Z as bytes. restore_terminal() puts
// back the settings found when key mode was first entered; the exit path calls it.
// Key test mode is for telling whether a key is waiting without reading it: line editing and
// echo off, signal keys on (Ctrl-C still arrives as SIGINT); leave_key_mode() ends it too.
// Ctrl-C outside key mode arrives as SIGINT; it is noted and acted on at the next console
// read or write (an interrupted wait for input returns at once for that). SIGTERM, SIGHUP and
// SIGQUIT are noted the same way; then the program is finished as on any exit (an open chart
// written, the terminal restored) and ended by the signal itself. SIGPIPE is ignored: a closed
// output pipe loses the output, not the chart.
#pragma once

bool input_is_terminal();
bool output_is_terminal();
void enter_key_mode();
void enter_key_test_mode();           // a key counts at once, is not echoed, stays unread
void leave_key_mode();               // line editing and signals back, echo stays off until exit
void restore_terminal();
void install_signal_handlers();
void check_interrupt();              // acts on a SIGINT (as Ctrl-C) or an ending signal that has come
[[noreturn]] void end_on_ctrl_c();   // writes "^C" and a line end, exits with status 255
