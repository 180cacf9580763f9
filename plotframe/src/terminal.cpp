/*
 * Switches the terminal on standard input between the settings it was found with and two modes
 * that deliver keys unbuffered, and decides how signals end the program. The first switch into
 * either mode saves the settings, and every restore relies on that copy. SIGINT only sets a flag,
 * which check_interrupt later turns into the notice and status 255, while SIGTERM, SIGHUP and
 * SIGQUIT restore the terminal inside their handler.
 */
#include "terminal.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "exit_path.hpp"
#include "writer.hpp"

namespace {
termios saved_settings;
volatile sig_atomic_t settings_saved = 0;
volatile sig_atomic_t interrupt_arrived = 0;

void note_interrupt(int) { interrupt_arrived = 1; }

void restore_and_die(int signal_number) {
    if (settings_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    signal(signal_number, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one is delivered, with the default
    // action, once the handler returns.
    raise(signal_number);
}
}  // namespace

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }
bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

void enter_key_mode() {
    termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    // Only the first entry saves: a later one could take already changed settings for the original
    // ones.
    if (!settings_saved) {
        saved_settings = settings;
        settings_saved = 1;
    }
    settings.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG | IEXTEN));
    settings.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);  // TCSANOW: keys typed ahead are kept
}

void enter_key_test_mode() {
    termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    if (!settings_saved) {
        saved_settings = settings;
        settings_saved = 1;
    }
    if ((settings.c_lflag & (ICANON | ECHO)) == 0) return;  // already in key test mode
    settings.c_lflag &= tcflag_t(~(ICANON | ECHO));          // ISIG stays: Ctrl-C is SIGINT
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);  // TCSANOW: keys typed ahead are kept
}

void leave_key_mode() { restore_terminal(); }

void restore_terminal() {
    // Before the first mode switch there is no copy, and the terminal is left alone.
    if (settings_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns with EINTR and sees the flag
    sigaction(SIGINT, &action, nullptr);
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
        action.sa_handler = restore_and_die;
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

void check_interrupt() {
    if (interrupt_arrived) end_on_ctrl_c();
}

void end_on_ctrl_c() {
    interrupt_arrived = 0;
    write_ctrl_c_notice();
    exit_program(255);
}
