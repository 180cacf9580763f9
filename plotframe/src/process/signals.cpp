#include "process/signals.hpp"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "process/exit_path.hpp"
#include "process/platform.hpp"
#include "process/wake_pipe.hpp"

namespace {
volatile sig_atomic_t interrupt_arrived = 0;
volatile sig_atomic_t ending_signal = 0;    // SIGTERM, SIGHUP or SIGQUIT, once one has come
volatile sig_atomic_t way_out_signal = 0;   // the first signal that ends the program, for the way out
volatile sig_atomic_t terminal_changed = 0; // continued after a stop, or resized
void (*interrupt_notice)() = nullptr;
void (*terminal_redraw)() = nullptr;

// How long an ending signal waits for the program to reach a check and finish as usual (its
// chart written). A program blocked inside a library (a window on an X server that does not
// answer) never gets there; it is ended from the handler of the timer instead.
constexpr suseconds_t grace_microseconds = 500'000;

// Arms the timer once, for the first ending signal.
void start_grace(int signal_number) {
    if (way_out_signal) return;
    way_out_signal = signal_number;
    itimerval grace{};
    grace.it_value.tv_usec = grace_microseconds;
    setitimer(ITIMER_REAL, &grace, nullptr);  // a system call: safe in a handler
}

// The signal's default action, now: its handler set back to the default and the signal
// unblocked (a handler runs with it blocked) before it is raised. Async-signal-safe.
void raise_with_default_action(int signal_number) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
}

// Ends the program as the signal does: 255 for an interrupt, otherwise by the signal itself.
// Async-signal-safe.
[[noreturn]] void end_as(int signal_number) {
    if (signal_number == SIGINT) _exit(255);
    raise_with_default_action(signal_number);
    _exit(128 + signal_number);  // should the signal not end the program after all
}

// The grace is over: only async-signal-safe calls from here on. The terminal's settings come
// back, then the program ends as the signal would have ended it.
void take_the_way_out(int) {
    restore_terminal();
    end_as(way_out_signal);
}

// At the very end of a program that ended on its own (the end of its input came with the
// signal): a signal noted and not acted on still decides how the program ends.
void end_by_noted_signal() {
    if (ending_signal) end_as(ending_signal);
    if (interrupt_arrived) end_as(SIGINT);
}

void on_interrupt(int) {
    interrupt_arrived = 1;
    wake_waits();
    start_grace(SIGINT);
}

void on_ending_signal(int signal_number) {
    ending_signal = signal_number;
    wake_waits();
    start_grace(signal_number);
}

// Ctrl-Z: the terminal as the shell had it, then stopped as SIGTSTP would stop the program;
// when it is continued the handler comes back for the next Ctrl-Z.
void on_stop(int) {
    const int saved_errno = errno;
    give_terminal_back();
    raise_with_default_action(SIGTSTP);  // stopped here until SIGCONT
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_stop;
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
    errno = saved_errno;
}

// Continued (after Ctrl-Z and `fg`, or any stop): the program's terminal mode again, and the
// text screen drawn again at the next check, over whatever the shell wrote meanwhile.
void on_continue(int) {
    const int saved_errno = errno;
    take_terminal_again();
    terminal_changed = 1;
    wake_waits();
    errno = saved_errno;
}

void on_resize(int) {
    terminal_changed = 1;
    wake_waits();
}

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}
}  // namespace

void install_signal_handlers() {
    open_wake_pipe();  // before the first handler can write to it
    install(SIGINT, on_interrupt, 0);  // no SA_RESTART: a blocked read returns with EINTR and sees the flag
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) install(signal_number, on_ending_signal, 0);
    install(SIGALRM, take_the_way_out, 0);
    // Job control and resizing break no system call (SA_RESTART); the waits, and the reads,
    // which wait first, end for them on the wake pipe, so the text screen is drawn again at once.
    install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    // A closed output pipe, and a file grown to its size limit, are failed writes, not the end
    // of the program.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    set_exit_step(ExitStep::noted_signal, end_by_noted_signal);
}

void set_interrupt_notice(void (*write_notice)()) { interrupt_notice = write_notice; }

void set_terminal_redraw(void (*redraw)()) { terminal_redraw = redraw; }

void note_interrupt() {
    interrupt_arrived = 1;
    wake_waits();
}

void check_interrupt() {
    empty_wake_pipe();  // first: a signal that comes after this leaves its byte for the next wait
    if (ending_signal) exit_on_signal(ending_signal);
    if (interrupt_arrived) end_on_interrupt();
    if (terminal_changed) {
        terminal_changed = 0;
        if (terminal_redraw) terminal_redraw();
    }
}

void end_on_interrupt() {
    interrupt_arrived = 0;
    if (interrupt_notice) interrupt_notice();
    exit_program(255);
}
