// terminal.hpp — the terminal under standard input: key mode, restoring it, Ctrl-C.
//
// Usage:  enter_key_mode();  ... read keys one by one ...  leave_key_mode();
//         check_interrupt();          // at every console read and write
// Key mode turns off the terminal's own line editing, echo and signal keys, so that the line
// editor sees Backspace, Escape, Ctrl-C, Ctrl-D and Ctrl-Z as bytes. restore_terminal() puts
// back the settings found when key mode was first entered; it is called from the exit path and
// from the handlers of SIGTERM, SIGHUP and SIGQUIT, so no way out leaves the terminal raw.
// Key test mode is for telling whether a key is waiting without reading it: line editing and
// echo off, signal keys on (Ctrl-C still arrives as SIGINT); leave_key_mode() ends it too.
// Ctrl-C outside key mode arrives as SIGINT; it is noted and acted on at the next console
// read or write (an interrupted wait for input returns at once for that).
#pragma once

bool input_is_terminal();
bool output_is_terminal();
void enter_key_mode();
void enter_key_test_mode();           // a key counts at once, is not echoed, stays unread
void leave_key_mode();               // line editing and signals back, echo stays off until exit
void restore_terminal();
void install_signal_handlers();
void check_interrupt();              // ends the program as for Ctrl-C when SIGINT has arrived
[[noreturn]] void end_on_ctrl_c();   // writes "^C" and a line end, exits with status 255
