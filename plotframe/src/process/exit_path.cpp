#include "process/exit_path.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "console/screen_renderer.hpp"
#include "process/terminal.hpp"
#include "console/writer.hpp"

namespace {
void (*screen_finisher)() = nullptr;
int failure_status = 0;
bool status_given = false;

void finish_program() {
    flush_output();
    if (auto finish = screen_finisher) {
        screen_finisher = nullptr;
        finish();
    }
    flush_output();
    finish_terminal_screen();
    restore_terminal();
    if (failure_status != 0 && !status_given) _exit(failure_status);
}
}  // namespace

void ensure_exit_path() {
    static const bool registered = [] {
        std::atexit(finish_program);
        install_signal_handlers();
        return true;
    }();
    (void)registered;
}

void exit_program(int status) {
    ensure_exit_path();
    status_given = status != 0;
    std::exit(status);
}

void exit_on_signal(int signal_number) {
    status_given = true;  // the signal is the status
    finish_program();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    _exit(128 + signal_number);  // should the signal be blocked
}

void set_screen_finisher(void (*finish)()) {
    ensure_exit_path();
    screen_finisher = finish;
}

void set_failure_status(int status) { failure_status = status; }
