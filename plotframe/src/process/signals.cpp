#include "process/signals.hpp"

#include <signal.h>

#include <initializer_list>

#include "process/exit_path.hpp"

namespace {
volatile sig_atomic_t interrupt_arrived = 0;
volatile sig_atomic_t ending_signal = 0;  // SIGTERM, SIGHUP or SIGQUIT, once one has come
void (*interrupt_notice)() = nullptr;

void on_interrupt(int) { interrupt_arrived = 1; }
void on_ending_signal(int signal_number) { ending_signal = signal_number; }
}  // namespace

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns with EINTR and sees the flag
    sigaction(SIGINT, &action, nullptr);
    // A closed output pipe, and a file grown to its size limit, are failed writes, not the end
    // of the program.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    action.sa_handler = on_ending_signal;  // acted on like Ctrl-C, then the signal ends the program
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal_number, &action, nullptr);
}

void set_interrupt_notice(void (*write_notice)()) { interrupt_notice = write_notice; }

void note_interrupt() { interrupt_arrived = 1; }

void check_interrupt() {
    if (ending_signal) exit_on_signal(ending_signal);
    if (interrupt_arrived) end_on_interrupt();
}

void end_on_interrupt() {
    interrupt_arrived = 0;
    if (interrupt_notice) interrupt_notice();
    exit_program(255);
}
