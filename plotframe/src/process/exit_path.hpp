// exit_path.hpp — the one place every way out of a program passes through.
//
// Usage:  set_exit_step(ExitStep::finish_chart, &finish_chart);   // while a chart is open
//         set_exit_step(ExitStep::finish_chart, nullptr);          // once it is closed
//         exit_program(255);                                       // Ctrl-C, run-time errors
//         set_failure_status(1);                                   // a chart that could not be saved
// Whatever ends the program (return from main, exit_program, an ending signal), the steps
// registered by the units that own what needs finishing run once, in the order fixed in
// exit_path.cpp: console output flushed, an open chart finished (its file written), output
// flushed again, the text screen finished, lost output reported, the answers the terminal still
// owes read off, the terminal restored, a console window that closes with the program held
// until a key, and a signal that came too late to be acted on ends the program the way it ends
// it. A program ended by a signal or Ctrl-C is not held: that is the user's own end. The exit path
// names none of those units. A failure status replaces a status of 0 at the very end, so a
// program that ran to its end but lost its chart or its output does not report success.
#pragma once

enum class ExitStep {
    flush_output,        // the console's buffered text
    finish_chart,        // an open chart: what it keeps written, nothing that could block
    finish_text_screen,  // the terminal's ordinary colours, the cursor below the text window
    report_lost_output,  // standard output that could not be written, said on standard error
    owed_answers,        // answers to the terminal's questions still on their way, read off
    restore_terminal,    // the terminal's settings as they were found
    hold_console,        // a console window that closes with the program kept until a key
    noted_signal,        // a signal that came after the last check still ends the program
    count                // not a step: how many there are
};

void set_exit_step(ExitStep step, void (*run)());     // nullptr: nothing to do at that step
[[noreturn]] void exit_program(int status);
[[noreturn]] void exit_on_signal(int signal_number);  // finishes as above, then dies of the signal
void set_failure_status(int status);
