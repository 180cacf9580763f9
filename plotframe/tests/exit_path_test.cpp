// exit_path_test.cpp — every way out of a program runs the registered steps once, in the
// documented order (but the console's hold after a signal or Ctrl-C), and ends with the right
// status or signal. Each case ends a process of its own (a death test's child), where it first
// clears the steps it may have inherited.
#include "process/exit_path.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "process/signals.hpp"

namespace {

constexpr ExitStep all_steps[] = {ExitStep::flush_output,       ExitStep::finish_chart,
                                  ExitStep::finish_text_screen, ExitStep::report_lost_output,
                                  ExitStep::owed_answers,       ExitStep::restore_terminal,
                                  ExitStep::hold_console,       ExitStep::noted_signal};

// Each step says its name on standard error (unbuffered), so the order is seen there.
void say_flush() { std::fputs("flush ", stderr); }
void say_chart() { std::fputs("chart ", stderr); }
void say_text_screen() { std::fputs("text-screen ", stderr); }
void say_lost_output() { std::fputs("lost-output ", stderr); }
void say_answers() { std::fputs("answers ", stderr); }
void say_terminal() { std::fputs("terminal ", stderr); }
void say_hold() { std::fputs("hold ", stderr); }
void say_signal() { std::fputs("signal ", stderr); }

// All the steps registered, the last first: the registration's order must not matter.
void register_every_step() {
    for (ExitStep step : all_steps) set_exit_step(step, nullptr);
    set_exit_step(ExitStep::noted_signal, say_signal);
    set_exit_step(ExitStep::hold_console, say_hold);
    set_exit_step(ExitStep::restore_terminal, say_terminal);
    set_exit_step(ExitStep::owed_answers, say_answers);
    set_exit_step(ExitStep::report_lost_output, say_lost_output);
    set_exit_step(ExitStep::finish_text_screen, say_text_screen);
    set_exit_step(ExitStep::finish_chart, say_chart);
    set_exit_step(ExitStep::flush_output, say_flush);
}

// Output flushed before the chart is finished and again after it; then the text screen, the
// lost output's report, the terminal's owed answers (while the terminal is still the program's),
// the terminal, the console held, the late signal.
const char* const documented_order = "^flush chart flush text-screen lost-output answers terminal hold signal $";

TEST(ExitPath, exit_program_runs_the_steps_once_in_the_documented_order) {
    EXPECT_EXIT(
        {
            register_every_step();
            exit_program(106);
        },
        testing::ExitedWithCode(106), documented_order);
}

TEST(ExitPath, the_end_of_main_runs_them_too) {
    EXPECT_EXIT(
        {
            register_every_step();
            std::exit(0);  // what returning from main does
        },
        testing::ExitedWithCode(0), documented_order);
}

// The console is not held for a key: the signal was the user's own end (its window closed).
TEST(ExitPath, an_ending_signal_runs_them_but_the_hold_and_then_ends_the_program_by_that_signal) {
    EXPECT_EXIT(
        {
            register_every_step();
            exit_on_signal(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "^flush chart flush text-screen lost-output answers terminal signal $");
}

// Ctrl-C, the other end the user asks for, is not held either.
TEST(ExitPath, ctrl_c_runs_them_but_the_hold_and_ends_with_255) {
    EXPECT_EXIT(
        {
            register_every_step();
            end_on_interrupt();
        },
        testing::ExitedWithCode(255), "^flush chart flush text-screen lost-output answers terminal signal $");
}

TEST(ExitPath, a_step_taken_back_is_not_run) {
    EXPECT_EXIT(
        {
            register_every_step();
            set_exit_step(ExitStep::finish_chart, nullptr);  // the chart was closed
            exit_program(0);
        },
        testing::ExitedWithCode(0), "^flush flush text-screen lost-output answers terminal hold signal $");
}

// A failure (a chart or output lost) turns a successful end into that status, once every step
// has run; a status of the program's own (a run-time error, Ctrl-C) stands.
TEST(ExitPath, a_failure_status_replaces_only_a_status_of_0) {
    struct Case {
        const char* what;
        int status_given, failure, ends_with;
    };
    const Case cases[] = {
        {"the end of main", -1, 1, 1},
        {"exit_program(0)", 0, 1, 1},
        {"a run-time error's status", 106, 1, 106},
        {"Ctrl-C", 255, 1, 255},
        {"no failure", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                register_every_step();
                set_failure_status(c.failure);
                if (c.status_given < 0) std::exit(0);
                exit_program(c.status_given);
            },
            testing::ExitedWithCode(c.ends_with), documented_order);
    }
}

}  // namespace
