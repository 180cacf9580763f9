// console_io.cpp — the platform under the console on Linux and other POSIX systems: the
// standard descriptors, poll() for the wait, termios for the terminal's modes.
#include "platform/console_io.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/posix/write_all.hpp"
#include "platform/wait.hpp"
#include "platform/wake_up.hpp"
#include "process/exit_path.hpp"
#include "process/pending_input.hpp"

namespace {
// A descriptor 0, 1 or 2 closed by whoever started the program (`<&-`, `2>&-`) would be handed
// to the next file the program opens, the X connection or a chart file, and standard input or
// output would then read or write that. They are opened on /dev/null before main, ahead of
// everything else that opens a descriptor.
bool open_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {  // the lowest free descriptor, so fd itself but for a race
            dup2(opened, fd);
            close(opened);
        }
    }
    return true;
}
[[maybe_unused]] const bool standard_descriptors_open = open_closed_standard_descriptors();

// The first failure to write standard output (errno), reported once at the end. A reader that
// closed its pipe (EPIPE) has taken what it wanted: that is no failure.
int lost_output_error = 0;

void report_lost_output() {
    write_standard_error(std::string("cannot write standard output: ") + std::strerror(lost_output_error) + "\n");
    set_failure_status(1);  // a run-time error's status or an ending signal stays
}

termios saved_settings;
volatile sig_atomic_t settings_saved = 0;
termios mode_settings;                   // the settings of the mode entered last
volatile sig_atomic_t mode_entered = 0;

bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

enum class SignalKeys { all, ctrl_c_only };

// The settings found at start with some local modes and input translations turned off; with
// ctrl_c_only, Ctrl-\ and Ctrl-Z are plain keys and only Ctrl-C still sends its signal.
void switch_terminal(tcflag_t local_modes_off, tcflag_t input_modes_off, SignalKeys keys) {
    termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    if (!settings_saved) {
        saved_settings = settings;
        settings_saved = 1;
    }
    termios wanted = saved_settings;
    wanted.c_lflag &= ~local_modes_off;
    wanted.c_iflag &= ~input_modes_off;
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
    if (keys == SignalKeys::ctrl_c_only) wanted.c_cc[VQUIT] = wanted.c_cc[VSUSP] = _POSIX_VDISABLE;
    mode_entered = 0;  // while mode_settings changes under a handler that could use it
    mode_settings = wanted;
    mode_entered = 1;
    if (wanted.c_lflag == settings.c_lflag && wanted.c_iflag == settings.c_iflag &&
        wanted.c_cc[VQUIT] == settings.c_cc[VQUIT] && wanted.c_cc[VSUSP] == settings.c_cc[VSUSP])
        return;  // already so
    settings = wanted;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);  // TCSANOW: keys typed ahead are kept
}
}  // namespace

// Standard input or the wake-up, whichever comes first; a signal that has come (the wake-up
// set) counts as the interruption, and so does one that breaks the wait.
InputReadiness wait_for_input(int timeout_ms) {
    if (has_pending_input()) return InputReadiness::ready;
    const WaitSource sources[] = {standard_input_source(), wake_up_source()};
    const WaitResult result = wait_for_sources(sources, timeout_ms);
    if (result.broken_by_signal || result.ready(1)) return InputReadiness::interrupted;
    if (result.ready(0)) return InputReadiness::ready;
    return InputReadiness::timeout;
}

// A read blocks only after a wait that watched the wake pipe too: a signal that came after the
// caller last looked at its flags breaks it as EINTR, rather than leaving it asleep until a key.
long read_input(char* buffer, std::size_t size) {
    if (has_pending_input()) return long(read_pending_input(buffer, size));
    if (wait_for_input(-1) == InputReadiness::interrupted) {
        errno = EINTR;
        return -1;
    }
    return long(::read(STDIN_FILENO, buffer, size));
}

bool write_standard_output(std::string_view bytes) {
    if (write_all(STDOUT_FILENO, bytes)) return true;
    if (lost_output_error == 0 && errno != EPIPE) {
        lost_output_error = errno;
        set_exit_step(ExitStep::report_lost_output, report_lost_output);
    }
    return false;
}
bool write_standard_error(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

bool write_unreported(StandardStream stream, std::string_view bytes) {
    return write_all(stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO, bytes);
}

// The echo goes to the terminal the keys come from, also when standard output is redirected.
bool write_to_keyboard_terminal(std::string_view bytes) {
    return write_all(output_is_terminal() ? STDOUT_FILENO : STDIN_FILENO, bytes);
}

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }
bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool terminal_is_dumb() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) == "dumb";
}

TerminalSize terminal_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
    return {size.ws_row, size.ws_col, size.ws_xpixel, size.ws_ypixel};
}

// Ctrl-C stays a signal in key mode: it has to end the program also where the program waits
// inside a library (a window's display that does not answer) and reads no key.
void enter_key_mode() {
    switch_terminal(ICANON | ECHO | IEXTEN, ICRNL | INLCR | IGNCR, SignalKeys::ctrl_c_only);
}

void enter_key_test_mode() { switch_terminal(ICANON | ECHO, 0, SignalKeys::all); }  // Ctrl-Z stops the program too

// Between lines the terminal edits and signals as usual but does not echo: a key typed ahead
// is echoed once, by the line editor, when it takes it.
void leave_key_mode() { switch_terminal(ECHO, 0, SignalKeys::all); }

void restore_terminal() {
    mode_entered = 0;
    if (settings_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

// From the background a change of settings would stop the program (SIGTTOU); it waits for the
// foreground, where the program is put back before it is continued.
void give_terminal_back() {
    if (settings_saved && in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

void take_terminal_again() {
    if (mode_entered && in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &mode_settings);
}
