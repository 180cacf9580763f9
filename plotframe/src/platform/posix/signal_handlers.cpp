// signal_handlers.cpp — the handlers on POSIX systems: sigaction for each signal, setitimer for the
// grace, and the stop and continuation of job control.
#include "platform/signal_handlers.hpp"

#include <signal.h>
#include <sys/time.h>

#include <cerrno>
#include <initializer_list>

#include "platform/console_io.hpp"
#include "platform/posix/default_action.hpp"

namespace {
SignalReactions reactions{};
volatile sig_atomic_t stops_ignored = 0;  // once the program is on its way out

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// On its way out the program is not stopped again by job control: a write to the terminal from
// the background under `stty tostop` (SIGTTOU), a read there (SIGTTIN) or a Ctrl-Z would hold
// it stopped, and the grace timer with it, until someone continued it. With SIGTTOU and SIGTTIN
// ignored the kernel lets such a write through and fails such a read (EIO).
void ignore_stops() {
    stops_ignored = 1;
    for (int signal_number : {SIGTTOU, SIGTTIN, SIGTSTP}) install(signal_number, SIG_IGN, 0);
}

void on_interrupt(int) {
    const int saved_errno = errno;
    ignore_stops();
    reactions.interrupt();
    errno = saved_errno;
}

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    ignore_stops();
    reactions.ending(signal_number);
    errno = saved_errno;
}

void on_grace_over(int) { reactions.grace_over(); }

// Ctrl-Z: the terminal as the shell had it, then stopped as SIGTSTP would stop the program;
// when it is continued the handler comes back for the next Ctrl-Z.
void on_stop(int) {
    const int saved_errno = errno;
    give_terminal_back();
    raise_with_default_action(SIGTSTP);  // stopped here until SIGCONT
    if (!stops_ignored) install(SIGTSTP, on_stop, SA_RESTART);
    errno = saved_errno;
}

// Continued (after Ctrl-Z and `fg`, or any stop): the program's terminal mode again, then the
// program's reaction (its text screen drawn again, over whatever the shell wrote meanwhile).
void on_continue(int) {
    const int saved_errno = errno;
    take_terminal_again();
    reactions.terminal_changed();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    reactions.terminal_changed();
    errno = saved_errno;
}
}  // namespace

void install_signal_reactions(const SignalReactions& given) {
    reactions = given;
    install(SIGINT, on_interrupt, 0);  // no SA_RESTART: a blocked read returns with EINTR and sees the flag
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) install(signal_number, on_ending_signal, 0);
    install(SIGALRM, on_grace_over, 0);
    // Job control and resizing break no system call (SA_RESTART); the waits, and the reads,
    // which wait first, end for them on the wake-up, so the text screen is drawn again at once.
    install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    // A closed output pipe, and a file grown to its size limit, are failed writes, not the end
    // of the program.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void start_grace_timer(int milliseconds) {
    itimerval grace{};
    grace.it_value.tv_sec = milliseconds / 1000;
    grace.it_value.tv_usec = suseconds_t(milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &grace, nullptr);  // a system call: safe in a handler
}
