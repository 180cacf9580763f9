// console_io.cpp — the platform under the console on Windows: the standard handles, standard
// input as standard_input.cpp takes it (a console's key records, a pipe read by a thread of its
// own), a console's wide-character output.
//
// Output to a console goes as UTF-16 (WriteConsoleW), so the Russian texts show in any code
// page; output to a pipe or a file is the same UTF-8 bytes, CR LF where the console writes
// them, as on Linux. The text screen's escape sequences go to a console that takes them
// (virtual terminal processing, Windows 10 and later) as they are, and are turned into the
// console's attribute and cursor calls otherwise.
// A question to the terminal (answer mode) needs its answers among the input records: the
// console gives them only with virtual terminal input on, which is on while the question is
// asked; every other mode takes the console's own keys (Backspace as 8, not 127).
// Keys come from the console's input records: a typed character as its UTF-8 bytes, Enter as
// CR, Backspace as 8, Escape as 27, Ctrl-D as 4 and Ctrl-Z as 26, as a terminal in raw mode
// gives them; keys without a character (arrows, Shift) are dropped. Ctrl-C and Ctrl-Break stay
// the console's control events (signal_handlers.cpp) in every mode.
#include "platform/console_io.hpp"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lost_output.hpp"
#include "platform/standard_input_wait.hpp"
#include "platform/wait.hpp"
#include "platform/wake_up.hpp"
#include "platform/windows/handle_wait.hpp"
#include "platform/windows/standard_input.hpp"
#include "platform/windows/win32.hpp"
#include "platform/pending_input.hpp"

namespace {

// A standard handle missing at start (a program started without one) reads and writes as the
// null device, so that a write fails nowhere and a read ends at once. The C library's streams
// (standard error's fprintf) write bytes as they are, as on Linux, not LF as CR LF.
HANDLE open_standard_handle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return handle;
    handle = CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    SetStdHandle(which, handle);
    return handle;
}

bool open_standard_handles() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) open_standard_handle(which);
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
    return true;
}
[[maybe_unused]] const bool standard_handles_open = open_standard_handles();

// ---- Output ----

// The text screen's few escape sequences, for a console without virtual terminal processing:
// "\x1b[row;columnH", "\x1b[2J", "\x1b[0m", "\x1b[0;F;Bm" (F 30..37 or 90..97, B 40..47),
// "\x1b[?25l" and "\x1b[?25h", turned into the console's own calls.
class ConsoleSequences {
public:
    // Writes the text between the sequences with write_text, the sequences as calls.
    template <typename WriteText>
    bool write(HANDLE console, std::string_view bytes, WriteText write_text) {
        while (!bytes.empty()) {
            const std::size_t escape = bytes.find('\x1b');
            if (!write_text(bytes.substr(0, escape))) return false;
            if (escape == std::string_view::npos) return true;
            bytes.remove_prefix(escape);
            std::size_t end = 2;  // ESC [
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
            if (end >= bytes.size()) return true;  // cut short: not one of the renderer's
            apply(console, bytes.substr(2, end - 2), bytes[end]);
            bytes.remove_prefix(end + 1);
        }
        return true;
    }

private:
    void apply(HANDLE console, std::string_view parameters, char final_byte) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(console, &info)) return;
        if (!ordinary_known_) {
            ordinary_ = info.wAttributes;
            ordinary_known_ = true;
        }
        std::vector<int> numbers{0};
        for (char c : parameters) {
            if (c == ';') numbers.push_back(0);
            else if (c >= '0' && c <= '9') numbers.back() = numbers.back() * 10 + (c - '0');
        }
        const bool private_mode = !parameters.empty() && parameters[0] == '?';
        if (private_mode && numbers[0] == 25 && (final_byte == 'h' || final_byte == 'l')) {
            CONSOLE_CURSOR_INFO cursor{};
            if (GetConsoleCursorInfo(console, &cursor)) {
                cursor.bVisible = final_byte == 'h';
                SetConsoleCursorInfo(console, &cursor);
            }
        } else if (final_byte == 'H') {
            const SHORT row = SHORT(std::max(numbers[0], 1) - 1);
            const SHORT column = SHORT((numbers.size() > 1 ? std::max(numbers[1], 1) : 1) - 1);
            SetConsoleCursorPosition(console, {SHORT(info.srWindow.Left + column), SHORT(info.srWindow.Top + row)});
        } else if (final_byte == 'J' && numbers[0] == 2) {
            const COORD origin{info.srWindow.Left, info.srWindow.Top};
            const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.srWindow.Bottom - info.srWindow.Top + 1);
            DWORD written = 0;
            FillConsoleOutputCharacterW(console, L' ', cells, origin, &written);
            FillConsoleOutputAttribute(console, info.wAttributes, cells, origin, &written);
        } else if (final_byte == 'm') {
            WORD attribute = ordinary_;
            for (int code : numbers) {
                if (code == 0) attribute = ordinary_;
                else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97))
                    attribute = WORD((attribute & 0xF0) | console_colour(code % 10, code >= 90));
                else if (code >= 40 && code <= 47) attribute = WORD((attribute & 0x0F) | console_colour(code - 40, false) << 4);
            }
            SetConsoleTextAttribute(console, attribute);
        }
    }

    // ANSI colour order (red = 1, blue = 4) to the console's (blue = 1, red = 4).
    static WORD console_colour(int ansi, bool bright) {
        const WORD colour = WORD((ansi & 1 ? FOREGROUND_RED : 0) | (ansi & 2 ? FOREGROUND_GREEN : 0) |
                                 (ansi & 4 ? FOREGROUND_BLUE : 0));
        return WORD(colour | (bright ? FOREGROUND_INTENSITY : 0));
    }

    WORD ordinary_ = 7;
    bool ordinary_known_ = false;
};

// One standard output stream: its handle, whether it is a console, and for a console the UTF-8
// of a character cut between two writes.
class OutputStream {
public:
    explicit OutputStream(HANDLE handle) : handle_(handle), console_(is_console(handle_)) {}

    bool console() const { return console_; }
    HANDLE handle() const { return handle_; }

    // A console that shows escape sequences itself (virtual terminal processing on).
    bool takes_terminal_sequences() {
        if (console_ && !terminal_sequences_known_) take_terminal_sequences();
        return console_ && terminal_sequences_;
    }

    // False with errno when not all of it could be written.
    bool write(std::string_view bytes) {
        if (!console_) return write_bytes(bytes);
        if (!terminal_sequences_known_) take_terminal_sequences();
        if (terminal_sequences_) return write_text(bytes);
        return sequences_.write(handle_, bytes, [this](std::string_view text) { return write_text(text); });
    }

    void restore() {
        if (terminal_sequences_known_ && mode_changed_) SetConsoleMode(handle_, saved_mode_);
    }

private:
    bool write_bytes(std::string_view bytes) {
        while (!bytes.empty()) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 20));
            if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) {
                errno = errno_from_win32(GetLastError());
                return false;
            }
            if (written == 0) {
                errno = EIO;
                return false;
            }
            bytes.remove_prefix(written);
        }
        return true;
    }

    // The text as UTF-16; a character whose bytes are cut off at the end waits for the next write.
    bool write_text(std::string_view bytes) {
        std::string text = cut_character_ + std::string(bytes);
        cut_character_.clear();
        std::size_t whole = text.size();
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            const auto byte = static_cast<unsigned char>(text[text.size() - back]);
            if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back) whole = text.size() - back;
            break;
        }
        cut_character_ = text.substr(whole);
        std::wstring wide = wide_from_utf8(std::string_view(text).substr(0, whole));
        std::wstring_view left = wide;
        while (!left.empty()) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(left.size(), 8192));
            if (!WriteConsoleW(handle_, left.data(), chunk, &written, nullptr) || written == 0) {
                errno = errno_from_win32(GetLastError());
                return false;
            }
            left.remove_prefix(written);
        }
        return true;
    }

    void take_terminal_sequences() {
        terminal_sequences_known_ = true;
        if (!GetConsoleMode(handle_, &saved_mode_)) return;
        const DWORD wanted = saved_mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
        if (wanted == saved_mode_) {
            terminal_sequences_ = true;
            return;
        }
        terminal_sequences_ = mode_changed_ = SetConsoleMode(handle_, wanted) != 0;
    }

    HANDLE handle_;
    bool console_;
    bool terminal_sequences_known_ = false;
    bool terminal_sequences_ = false;
    bool mode_changed_ = false;
    DWORD saved_mode_ = 0;
    std::string cut_character_;
    ConsoleSequences sequences_;
};

OutputStream& standard_output() {
    static OutputStream stream(GetStdHandle(STD_OUTPUT_HANDLE));
    return stream;
}
OutputStream& standard_error() {
    static OutputStream stream(GetStdHandle(STD_ERROR_HANDLE));
    return stream;
}

// The console's input mode found when a key mode was first entered, for restore_terminal().
DWORD saved_input_mode = 0;
bool input_mode_saved = false;

// False when the console did not take the modes asked for.
bool switch_console_input(DWORD modes_off, DWORD modes_on = 0) {
    if (!standard_input_is_console()) return false;
    HANDLE input = standard_input_handle();
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) return false;
    if (!input_mode_saved) {
        saved_input_mode = mode;
        input_mode_saved = true;
    }
    // Ctrl-C stays a control event (ENABLE_PROCESSED_INPUT), so it ends the program wherever
    // it waits, also inside a window's message loop that reads no key.
    // A change of the window's size comes as a record too (ENABLE_WINDOW_INPUT), to draw the
    // text screen again.
    const DWORD wanted = (saved_input_mode & ~modes_off) | modes_on | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    if (wanted != mode && SetConsoleMode(input, wanted)) GetConsoleMode(input, &mode);
    take_keys_as_terminal_bytes((mode & ENABLE_VIRTUAL_TERMINAL_INPUT) != 0);
    return (mode & modes_on) == modes_on;
}

}  // namespace

// Standard input or the wake-up, whichever comes first (standard_input_wait.hpp).
InputReadiness wait_for_input(int timeout_ms) {
    if (has_pending_input()) return InputReadiness::ready;
    return wait_for_standard_input(timeout_ms);
}

// A read waits first, beside the wake-up, so a Ctrl-C that came after the caller last looked at
// its flags breaks it (EINTR). A pipe's read asks its thread for as much as the caller wants.
long read_input(char* buffer, std::size_t size) {
    if (has_pending_input()) return long(read_pending_input(buffer, size));
    prepare_read(size);
    if (wait_for_input(-1) == InputReadiness::interrupted) {
        errno = EINTR;
        return -1;
    }
    return take_standard_input(buffer, size);
}

void read_ahead_while_waiting(bool on) { read_ahead_in_waits(on); }

bool write_standard_output(std::string_view bytes) {
    if (standard_output().write(bytes)) return true;
    note_lost_output(errno, write_standard_error);
    return false;
}

bool write_standard_error(std::string_view bytes) { return standard_error().write(bytes); }

bool write_unreported(StandardStream stream, std::string_view bytes) {
    return (stream == StandardStream::output ? standard_output() : standard_error()).write(bytes);
}

// The echo goes to the console the keys come from, also when standard output is redirected.
bool write_to_keyboard_terminal(std::string_view bytes) {
    if (standard_output().console() || !input_is_terminal()) return standard_output().write(bytes);
    static OutputStream console_output(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    return console_output.write(bytes);
}

bool input_is_terminal() { return standard_input_is_console(); }
bool output_is_terminal() { return standard_output().console(); }

TerminalSize terminal_size() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(standard_output().handle(), &info)) return {};
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (rows <= 0 || columns <= 0) return {};
    return {rows, columns, 0, 0};
}

// The console's own line editing and echo are off in both modes: the keys are taken from its
// input records, which hold them whatever the mode, and the line editor echoes them itself.
void enter_key_mode() { switch_console_input(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT); }
void enter_key_test_mode() { switch_console_input(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT); }
void leave_key_mode() { switch_console_input(ENABLE_ECHO_INPUT); }

// The answers need escape sequences both ways: out to the console, and back as input records.
bool enter_answer_mode() {
    DWORD before = 0;
    if (!standard_output().takes_terminal_sequences() || !standard_input_is_console() ||
        !GetConsoleMode(standard_input_handle(), &before))
        return false;
    if (switch_console_input(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT, ENABLE_VIRTUAL_TERMINAL_INPUT)) return true;
    SetConsoleMode(standard_input_handle(), before);
    return false;
}

void restore_terminal() {
    if (input_mode_saved) SetConsoleMode(standard_input_handle(), saved_input_mode);
    standard_output().restore();
}

namespace {
// The console is the program's alone (no shell shares it) and has a window on the screen, which
// closes as the program ends. wine gives a program started from a Unix terminal a console of
// its own whose window is never shown: the terminal stays. A pseudo-console (ssh) shows none
// either.
bool console_closes_with_program() {
    if (!standard_input_is_console() || !standard_output().console()) return false;
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return false;
    const HWND window = GetConsoleWindow();
    return window != nullptr && IsWindowVisible(window);
}

// A key that types or does something; Shift, Ctrl, Alt and the lock keys alone are none.
bool is_a_key_press(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
        case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        case VK_LWIN: case VK_RWIN: return false;
        default: return true;
    }
}
}  // namespace

void hold_closing_console(std::string_view notice) {
    if (!console_closes_with_program()) return;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const bool mid_line = GetConsoleScreenBufferInfo(standard_output().handle(), &info) && info.dwCursorPosition.X != 0;
    if (!standard_output().write((mid_line ? "\r\n" : "") + std::string(notice))) return;
    // Keys typed before the notice (the key-up of the one that ended transient's report) do not count.
    HANDLE input = standard_input_handle();
    FlushConsoleInputBuffer(input);
    const WaitSource sources[] = {handle_source(input), wake_up_source()};
    for (;;) {
        const WaitResult result = wait_for_sources(sources, -1);
        if (result.broken_by_signal || result.ready(1)) return;  // Ctrl-C, the window closed
        INPUT_RECORD records[16];
        DWORD read = 0;
        if (!ReadConsoleInputW(input, records, 16, &read) || read == 0) return;
        for (DWORD k = 0; k < read; ++k)
            if (is_a_key_press(records[k])) return;
    }
}

// A console program is never stopped and continued by its shell.
void give_terminal_back() {}
void take_terminal_again() {}
