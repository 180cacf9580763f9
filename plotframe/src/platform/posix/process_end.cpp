// process_end.cpp — ending the process on POSIX systems: _exit, and a signal raised with its
// default action.
#include "platform/process_end.hpp"

#include <signal.h>
#include <unistd.h>

#include "platform/posix/default_action.hpp"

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

void end_at_once(int status) { _exit(status); }

void end_as_signal(int signal_number) {
    raise_with_default_action(signal_number);
    _exit(128 + signal_number);
}
