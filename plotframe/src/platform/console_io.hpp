// console_io.hpp — what the console needs of the system it runs on: standard input and output,
// waiting for input, and the terminal's modes and size. One unit implements it per platform
// (posix/console_io.cpp, web/page_console_io.cpp for a browser's page); nothing above it
// reads, waits on or writes the standard streams, or sets the terminal's modes, directly.
//
// Usage:  if (wait_for_input(20) == InputReadiness::ready) n = read_input(bytes, sizeof bytes);
//         enter_key_mode();  ... read keys ...  leave_key_mode();
//         write_standard_output(utf8);
// Input given back (pending_input.hpp) is read before the descriptor and counts as ready.
// A signal for check_interrupt() ends a wait or a read at once, also one that came just before
// it began (where the platform has signals, both watch the wake-up, wake_up.hpp).
// Errors: read_input returns the byte count, 0 at the end of input, -1 with errno on a failure
// (EINTR when a signal came: the caller looks at its flags and reads again);
// write_* return false with errno set when the bytes could not all be written. The first
// failure to write standard output (but for a pipe whose reader has gone) is also reported
// at the end, "cannot write standard output: <reason>" on standard error, and the exit status
// is then 1 unless another failure's status stands.
// Descriptors 0, 1 and 2 found closed at start are opened on /dev/null, so that no file the
// program opens takes their place.
// Key mode turns off the terminal's line editing, echo and signal keys but Ctrl-C, so that the
// line editor sees Backspace, Escape, Ctrl-D and Ctrl-Z as bytes while Ctrl-C still ends the
// program wherever it waits (a platform whose keys carry no signals gives Ctrl-C as a byte
// too); key test mode turns off only line editing and echo (a key counts at once, stays
// unread; Ctrl-C and Ctrl-Z are still signals); answer mode is key test mode in which the
// terminal's answers to the escape sequences written to it reach standard input, and it is
// false, nothing changed, where the terminal takes no such question (a Windows console that
// cannot be switched to escape sequences both ways: no answer would ever come);
// leave_key_mode() gives back line editing and signals with the echo kept off, and
// restore_terminal() the settings found when key mode was first entered. The modes are only
// changed while the program is in the foreground of its terminal: in the background a mode
// asked for waits until the program is brought to the foreground, and the settings are not
// restored at its end, so that a background job neither stops for SIGTTOU nor takes the modes
// of the program in the foreground. A wait for a terminal's input in the background takes
// none of the foreground's keys: it sleeps, looking every 50 ms whether the program is in the
// foreground again (`fg` of a running job sends no signal), and there it takes its mode and has
// its screen drawn again, as when continued, before it waits for keys.
#pragma once

#include <cstddef>
#include <string_view>

enum class InputReadiness {
    ready,        // a read will not block (bytes, the end of input, or an error to report)
    timeout,
    interrupted,  // a signal arrived while waiting
};

long read_input(char* buffer, std::size_t size);
InputReadiness wait_for_input(int timeout_ms);  // timeout_ms < 0: no limit
// Where standard input must be read to be waited on (a pipe on Windows, read by a thread of its
// own), a wait takes one byte of it, so that a key waited for and left unread (key_pressed)
// leaves the rest to whatever reads next. A chart that waits for Enter reads every byte up to it:
// while read-ahead is on, such a wait takes what the pipe holds in one read, kept for the reads
// that follow. Where a wait reads nothing (Linux, the page), this changes nothing.
void read_ahead_while_waiting(bool on);
bool write_standard_output(std::string_view bytes);
bool write_standard_error(std::string_view bytes);
bool write_to_keyboard_terminal(std::string_view bytes);  // the terminal the keys come from (echo)
// The bare write, for the answers to --help and --version and for a signal handler's last
// words: false with errno, and no report at the end. Async-signal-safe.
enum class StandardStream { output, error };
bool write_unreported(StandardStream stream, std::string_view bytes);

bool input_is_terminal();
bool output_is_terminal();  // what kind of terminal it is: terminal_kind.hpp

struct TerminalSize {
    int rows = 25, columns = 80;       // 80 × 25 when the terminal does not tell
    int pixel_width = 0, pixel_height = 0;  // 0 when the terminal does not tell
};
TerminalSize terminal_size();           // of standard output

void enter_key_mode();
void enter_key_test_mode();
bool enter_answer_mode();
void leave_key_mode();
void restore_terminal();                // async-signal-safe
// A console window made for this program alone (a double-click in Explorer) closes the moment the
// program ends, its last lines unread: there, the notice is written on a line of its own and the
// program waits for a key (or a signal). Elsewhere (a console a shell shares, a terminal, a
// console without a window of its own on the screen, redirected standard input or output)
// nothing happens.
void hold_closing_console(std::string_view notice);
// Job control, async-signal-safe, for the program in the foreground of its terminal: the
// settings found at start, before the program stops; the mode entered last, once it goes on.
void give_terminal_back();
void take_terminal_again();
