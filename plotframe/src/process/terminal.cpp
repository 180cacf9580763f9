#include "process/terminal.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "process/exit_path.hpp"
#include "console/writer.hpp"

namespace {
termios saved_settings;
volatile sig_atomic_t settings_saved = 0;
volatile sig_atomic_t interrupt_arrived = 0;
volatile sig_atomic_t ending_signal = 0;  // SIGTERM, SIGHUP or SIGQUIT, once one has come

void note_interrupt(int) { interrupt_arrived = 1; }
void note_ending_signal(int signal_number) { ending_signal = signal_number; }
}  // namespace

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }
bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {
// The settings found at start with some local modes and input translations turned off.
void switch_terminal(tcflag_t local_modes_off, tcflag_t input_modes_off) {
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
    if (wanted.c_lflag == settings.c_lflag && wanted.c_iflag == settings.c_iflag) return;  // already so
    settings = wanted;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);  // TCSANOW: keys typed ahead are kept
}
}  // namespace

void enter_key_mode() { switch_terminal(ICANON | ECHO | ISIG | IEXTEN, ICRNL | INLCR | IGNCR); }

void enter_key_test_mode() { switch_terminal(ICANON | ECHO, 0); }  // ISIG stays: Ctrl-C is SIGINT

// Between lines the terminal edits and signals as usual but does not echo: a key typed ahead
// is echoed once, by the line editor, when it takes it.
void leave_key_mode() { switch_terminal(ECHO, 0); }

void restore_terminal() {
    if (settings_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns with EINTR and sees the flag
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a closed output pipe is a failed write, not the end of the program
    action.sa_handler = note_ending_signal;  // acted on like Ctrl-C, then the signal ends the program
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal_number, &action, nullptr);
}

void check_interrupt() {
    if (ending_signal) exit_on_signal(ending_signal);
    if (interrupt_arrived) end_on_ctrl_c();
}

void end_on_ctrl_c() {
    interrupt_arrived = 0;
    write_ctrl_c_notice();
    exit_program(255);
}
