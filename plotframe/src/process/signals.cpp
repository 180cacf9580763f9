#include "process/signals.hpp"

#include "platform/console_io.hpp"
#include "platform/process_end.hpp"
#include "platform/signal_handlers.hpp"
#include "platform/wake_up.hpp"
#include "process/exit_path.hpp"

namespace {
SignalFlag interrupt_arrived = 0;
SignalFlag ending_signal = 0;    // SIGTERM, SIGHUP or SIGQUIT, once one has come
SignalFlag way_out = 0;          // how the first ending ends the program, once one has come
SignalFlag terminal_changed = 0; // continued after a stop, or resized
void (*interrupt_notice)() = nullptr;
std::string_view interrupt_notice_bytes;  // the notice as the way out writes it
void (*terminal_redraw)() = nullptr;

constexpr int interrupt_way_out = -1;  // way_out for Ctrl-C; otherwise the ending signal's number

// How long an ending signal waits for the program to reach a check and finish as usual (its
// chart written). A program blocked inside a library (a window on an X server that does not
// answer) never gets there; it is ended from the handler of the timer instead.
constexpr int grace_milliseconds = 500;

// Arms the timer once, for the first ending signal.
void start_grace(int how) {
    if (way_out) return;
    way_out = how;
    start_grace_timer(grace_milliseconds);
}

// Ends the program as the signal does: 255 for an interrupt, otherwise by the signal itself.
// Async-signal-safe.
[[noreturn]] void end_as(int how) {
    if (how == interrupt_way_out) end_at_once(255);
    end_as_signal(how);
}

// The grace is over: only async-signal-safe calls from here on. The terminal's settings come
// back, an interrupt's notice is written, then the program ends as the signal would have ended it.
void take_the_way_out() {
    restore_terminal();
    if (way_out == interrupt_way_out) write_unreported(StandardStream::output, interrupt_notice_bytes);
    end_as(way_out);
}

// At the very end of a program that ended on its own (the end of its input came with the
// signal): a signal noted and not acted on still decides how the program ends.
void end_by_noted_signal() {
    if (ending_signal) end_as(ending_signal);
    if (interrupt_arrived) end_as(interrupt_way_out);
}

void on_interrupt() {
    interrupt_arrived = 1;
    wake_waits();
    start_grace(interrupt_way_out);
}

void on_ending_signal(int signal_number) {
    ending_signal = signal_number;
    wake_waits();
    start_grace(signal_number);
}

// After a stop or a resize: the text screen drawn again at the next check.
void on_terminal_changed() {
    terminal_changed = 1;
    wake_waits();
}
}  // namespace

void install_signal_handlers() {
    open_wake_up();  // before the first handler can trigger it
    install_signal_reactions({on_interrupt, on_ending_signal, take_the_way_out, on_terminal_changed});
    set_exit_step(ExitStep::noted_signal, end_by_noted_signal);
}

void set_interrupt_notice(void (*write_notice)(), std::string_view notice) {
    interrupt_notice = write_notice;
    interrupt_notice_bytes = notice;
}

void set_terminal_redraw(void (*redraw)()) { terminal_redraw = redraw; }

void check_interrupt() {
    clear_wake_up();  // first: a signal that comes after this leaves it set for the next wait
    if (ending_signal) exit_on_signal(ending_signal);
    if (interrupt_arrived) end_on_interrupt();
    if (terminal_changed) {
        terminal_changed = 0;
        if (terminal_redraw) terminal_redraw();
    }
}

bool ending_on_a_signal() { return way_out != 0; }

void end_on_interrupt() {
    interrupt_arrived = 0;
    set_exit_step(ExitStep::hold_console, nullptr);  // Ctrl-C is the user's own end: no key asked for
    if (interrupt_notice) interrupt_notice();
    exit_program(255);
}
