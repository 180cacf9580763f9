#include "process/exit_path.hpp"

#include <array>
#include <cstdlib>

#include "platform/lost_output.hpp"
#include "platform/process_end.hpp"

namespace {
std::array<void (*)(), std::size_t(ExitStep::count)> steps{};  // by ExitStep
int failure_status = 0;
bool status_given = false;
bool finished = false;

// The order of the steps: output is flushed before the chart is finished, and again after it
// for whatever finishing it wrote; the text screen is closed, output that was lost is reported
// once nothing more goes to standard output; answers the terminal still owes are read off while
// the program still has the terminal (they would be typed into the shell after it), and the
// terminal is restored; last, a signal
// that came while the program ended anyway (the end of its input at the same moment) has its say.
// A console that closes with the program is held after all that was written, and before the
// signal, which may come while it is held (its window closed).
constexpr ExitStep finishing_order[] = {
    ExitStep::flush_output,       ExitStep::finish_chart,       ExitStep::flush_output,
    ExitStep::finish_text_screen, ExitStep::report_lost_output, ExitStep::owed_answers,
    ExitStep::restore_terminal,   ExitStep::hold_console,       ExitStep::noted_signal,
};

void finish_program() {
    if (finished) return;
    finished = true;
    for (ExitStep step : finishing_order)
        if (auto run = steps[std::size_t(step)]) run();
    if (failure_status != 0 && !status_given) end_at_once(failure_status);
}

// The steps run at the process's end however main ends; registered once, after the units that
// register steps have built their state, so it runs before that state is destroyed.
void ensure_exit_path() {
    static const bool registered = [] {
        std::atexit(finish_program);
        return true;
    }();
    (void)registered;
}

// Standard output that the platform could not write is said at its step of the end, and fails
// the run; the platform hears from here, as it cannot call up, whom to tell of the first failure.
void report_lost_output_at_exit() {
    report_lost_output();
    set_failure_status(1);  // a run-time error's status or an ending signal stays
}

[[maybe_unused]] const bool lost_output_noticed = [] {
    set_lost_output_notice([] { set_exit_step(ExitStep::report_lost_output, report_lost_output_at_exit); });
    return true;
}();
}  // namespace

void set_exit_step(ExitStep step, void (*run)()) {
    ensure_exit_path();
    steps[std::size_t(step)] = run;
}

void exit_program(int status) {
    ensure_exit_path();
    status_given = status != 0;
    std::exit(status);
}

void exit_on_signal(int signal_number) {
    status_given = true;  // the signal is the status
    steps[std::size_t(ExitStep::hold_console)] = nullptr;  // the user's own end: nothing to wait for
    finish_program();
    end_as_signal(signal_number);
}

void set_failure_status(int status) { failure_status = status; }
