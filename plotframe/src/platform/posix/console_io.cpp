// console_io.cpp — the platform under the console on Linux and other POSIX systems: the
// standard descriptors, poll() for the wait, termios for the terminal's modes.
#include "platform/console_io.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <utility>

#include "platform/posix/write_all.hpp"
#include "platform/standard_input_wait.hpp"
#include "platform/lost_output.hpp"
#include "platform/wait.hpp"
#include "platform/wake_up.hpp"
#include "platform/pending_input.hpp"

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

enum class SignalKeys { all, ctrl_c_only };

// A mode: some local modes and input translations of the settings found at start turned off;
// with ctrl_c_only, Ctrl-\ and Ctrl-Z are plain keys and only Ctrl-C still sends its signal.
struct TerminalMode {
    tcflag_t local_modes_off = 0;
    tcflag_t input_modes_off = 0;
    SignalKeys keys = SignalKeys::all;
};

termios saved_settings;                  // found when a mode was first entered in the foreground
volatile sig_atomic_t settings_saved = 0;
TerminalMode requested_mode;             // the mode asked for last
volatile sig_atomic_t mode_requested = 0;

// Only the program in the foreground of its terminal touches the terminal's modes: from the
// background a change would stop the program (SIGTTOU) and take the modes of the program in
// the foreground (the shell's line editor). A program in the background gets its mode once it
// is put in the foreground, as it is continued (take_terminal_again).
// A terminal that is not the program's controlling terminal (ENOTTY) has no foreground to keep to.
bool in_foreground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// The settings, where the program is in the foreground. SIGTTOU is blocked meanwhile: a program
// moved to the background between the look and the change is not stopped on its way (out).
// Async-signal-safe.
void set_in_foreground(const termios& settings) {
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    if (in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &settings);  // TCSANOW: keys typed ahead are kept
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The mode asked for last, in the foreground (the settings found first saved). Async-signal-safe.
void apply_requested_mode() {
    if (!mode_requested || !in_foreground()) return;
    termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    if (!settings_saved) {
        saved_settings = settings;
        settings_saved = 1;
    }
    const TerminalMode mode = requested_mode;
    termios wanted = saved_settings;
    wanted.c_lflag &= ~mode.local_modes_off;
    wanted.c_iflag &= ~mode.input_modes_off;
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
    if (mode.keys == SignalKeys::ctrl_c_only) wanted.c_cc[VQUIT] = wanted.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (wanted.c_lflag == settings.c_lflag && wanted.c_iflag == settings.c_iflag &&
        wanted.c_cc[VQUIT] == settings.c_cc[VQUIT] && wanted.c_cc[VSUSP] == settings.c_cc[VSUSP])
        return;  // already so
    set_in_foreground(wanted);
}

void switch_terminal(tcflag_t local_modes_off, tcflag_t input_modes_off, SignalKeys keys) {
    mode_requested = 0;  // while requested_mode changes under a handler that could use it
    requested_mode = {local_modes_off, input_modes_off, keys};
    mode_requested = 1;
    apply_requested_mode();
}
}  // namespace

namespace {
// How often a program in the background looks whether it is in the foreground again: bash's
// `fg` of a job that is running (continued by `bg`, or started with `&`) sends it no signal.
constexpr int background_look_milliseconds = 50;
bool waited_in_background = false;
}  // namespace

// Standard input or the wake-up, whichever comes first (standard_input_wait.hpp).
// The terminal's keys are the foreground's: a program in the background does not wait for them
// (a key there would be the shell's) but sleeps on the wake-up, a short while at a time, until a
// signal (the continue of `fg` or `bg`, an ending signal) or the time limit, looking between
// whiles whether it is in the foreground again; there it takes its terminal mode and draws its
// screen again, as when it is continued, and then waits for its keys. It does not stop itself
// as a read would (SIGTTIN): it has nothing to read until it is in the foreground.
InputReadiness wait_for_input(int timeout_ms) {
    if (has_pending_input()) return InputReadiness::ready;
    if (!input_is_terminal()) return wait_for_standard_input(timeout_ms);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int left_ms = timeout_ms < 0 ? -1 : int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        if (in_foreground()) {
            // As if `fg` had continued it: the handler of SIGCONT takes the terminal mode and has
            // the screen drawn again; its wake-up ends the wait below.
            if (std::exchange(waited_in_background, false)) raise(SIGCONT);
            return wait_for_standard_input(left_ms);
        }
        waited_in_background = true;
        const WaitSource wake_up[] = {wake_up_source()};
        const int slice = left_ms < 0 ? background_look_milliseconds : std::min(left_ms, background_look_milliseconds);
        const WaitResult slept = wait_for_sources(wake_up, slice);
        if (slept.broken_by_signal || slept.ready(0)) return InputReadiness::interrupted;
        if (left_ms >= 0 && left_ms <= slice) return InputReadiness::timeout;
    }
}

// A read blocks only after a wait that watched the wake-up too: a signal that came after the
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
    note_lost_output(errno, write_standard_error);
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
bool enter_answer_mode() {  // a terminal's answers come as its keys do
    enter_key_test_mode();
    return true;
}

// Between lines the terminal edits and signals as usual but does not echo: a key typed ahead
// is echoed once, by the line editor, when it takes it.
void leave_key_mode() { switch_terminal(ECHO, 0, SignalKeys::all); }

// A terminal stays when the program ends.
void hold_closing_console(std::string_view) {}

// A wait here reads nothing (poll), so there is nothing to read ahead.
void read_ahead_while_waiting(bool) {}

void restore_terminal() {
    mode_requested = 0;
    if (settings_saved) set_in_foreground(saved_settings);
}

// Stopped (Ctrl-Z), the program leaves the terminal as it found it; continued, it takes its mode
// again where it is in the foreground (after `fg`; after `bg`, once it is brought there).
void give_terminal_back() {
    if (settings_saved) set_in_foreground(saved_settings);
}

void take_terminal_again() { apply_requested_mode(); }
