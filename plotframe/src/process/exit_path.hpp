// exit_path.hpp — the one place every way out of a program passes through.
//
// Usage:  exit_program(255);                       // Ctrl-C, run-time errors
//         set_screen_finisher(&finish_screen);     // the graphics screen, while it is open
//         set_failure_status(1);                   // a chart that could not be saved
// Whatever ends the program (return from main, exit_program), the finisher runs once: console
// output is flushed, an open screen is finished (its PNG written), the terminal is restored.
// A failure status replaces a status of 0 at the very end, so a program that ran to its end
// but lost its chart does not report success.
#pragma once

[[noreturn]] void exit_program(int status);
[[noreturn]] void exit_on_signal(int signal_number);  // finishes as above, then dies of the signal
void set_screen_finisher(void (*finish)());   // nullptr when the screen is closed
void set_failure_status(int status);
void ensure_exit_path();                      // registers the finisher; every module calls it first
