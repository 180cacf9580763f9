// console_io.cpp — the platform under the console on Windows: the standard handles, a console's
// input records for keys and its wide-character output, a pipe read by a thread of its own.
//
// Output to a console goes as UTF-16 (WriteConsoleW), so the Russian texts show in any code
// page; output to a pipe or a file is the same UTF-8 bytes, CR LF where the console writes
// them, as on Linux. The text screen's escape sequences go to a console that takes them
// (virtual terminal processing, Windows 10 and later) as they are, and are turned into the
// console's attribute and cursor calls otherwise.
// Keys come from the console's input records: a typed character as its UTF-8 bytes, Enter as
// CR, Backspace as 8, Escape as 27, Ctrl-D as 4 and Ctrl-Z as 26, as a terminal in raw mode
// gives them; keys without a character (arrows, Shift) are dropped. Ctrl-C and Ctrl-Break stay
// the console's control events (signals.cpp) in every mode.
#include "platform/console_io.hpp"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wait.hpp"
#include "platform/wake_up.hpp"
#include "platform/windows/standard_input.hpp"
#include "platform/windows/win32.hpp"
#include "process/exit_path.hpp"
#include "process/pending_input.hpp"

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

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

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

// The first failure to write standard output (errno), reported once at the end. A reader that
// closed its pipe (EPIPE) has taken what it wanted: that is no failure.
int lost_output_error = 0;

void report_lost_output() {
    write_standard_error(std::string("cannot write standard output: ") + std::strerror(lost_output_error) + "\n");
    set_failure_status(1);  // a run-time error's status or an ending signal stays
}

// ---- Input ----

enum class InputKind { console, pipe, file };

// A pipe's reads, made by a thread of its own so that a wait can watch for the bytes beside a
// window and the wake-up. It reads only when asked, and at most what it was asked for.
class PipeReader {
public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe) {
        asked_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 64 * 1024, run, this, 0, nullptr);
    }

    // Asks for up to `size` bytes unless a read is under way already.
    void ask(std::size_t size) {
        if (reading_ || ended_) return;
        wanted_ = DWORD(std::min(size, sizeof buffer_));
        reading_ = true;
        ResetEvent(done_);
        SetEvent(asked_);
    }

    HANDLE done_event() const { return done_; }
    bool has_bytes_or_end() { return collect(), !held_.empty() || ended_; }

    // What has come: at most size bytes; 0 at the end.
    std::size_t take(char* buffer, std::size_t size) {
        collect();
        const std::size_t n = std::min(size, held_.size());
        std::memcpy(buffer, held_.data(), n);
        held_.erase(0, n);
        return n;
    }

private:
    // A read that has finished: its bytes kept, or the end of the pipe noted.
    void collect() {
        if (!reading_ || WaitForSingleObject(done_, 0) != WAIT_OBJECT_0) return;
        reading_ = false;
        if (got_ == 0) ended_ = true;  // the writer closed it (ERROR_BROKEN_PIPE), or it failed
        held_.append(buffer_, got_);
    }

    static DWORD WINAPI run(void* self) {
        auto& reader = *static_cast<PipeReader*>(self);
        for (;;) {
            WaitForSingleObject(reader.asked_, INFINITE);
            DWORD got = 0;
            if (!ReadFile(reader.pipe_, reader.buffer_, reader.wanted_, &got, nullptr)) got = 0;
            reader.got_ = got;
            SetEvent(reader.done_);
        }
    }

    HANDLE pipe_;
    HANDLE asked_ = nullptr, done_ = nullptr, thread_ = nullptr;
    bool reading_ = false;
    bool ended_ = false;
    DWORD wanted_ = 0;
    DWORD got_ = 0;
    char buffer_[4096];
    std::string held_;
};

struct StandardInput {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    InputKind kind = kind_of(handle);
    PipeReader* pipe = kind == InputKind::pipe ? new PipeReader(handle) : nullptr;  // lives to the end
    std::string keys;           // a console's typed characters as UTF-8, not yet read
    wchar_t high_surrogate = 0; // the first half of a character typed as two records

    static InputKind kind_of(HANDLE handle) {
        if (is_console(handle)) return InputKind::console;
        return GetFileType(handle) == FILE_TYPE_PIPE ? InputKind::pipe : InputKind::file;
    }
};

StandardInput& standard_input() {
    static StandardInput input;
    return input;
}

// Moves the console's waiting records into `keys`: typed characters kept, the rest dropped.
void take_console_records(StandardInput& input) {
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(input.handle, &count) && count > 0) {
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (!ReadConsoleInputW(input.handle, records, std::min<DWORD>(count, 64), &read) || read == 0) return;
        for (DWORD k = 0; k < read; ++k) {
            if (records[k].EventType != KEY_EVENT || !records[k].Event.KeyEvent.bKeyDown) continue;
            const KEY_EVENT_RECORD& key = records[k].Event.KeyEvent;
            // Escape as its character, also from a console that gives it none (wine's).
            const wchar_t unit = key.wVirtualKeyCode == VK_ESCAPE ? L'\x1b' : key.uChar.UnicodeChar;
            if (unit == 0) continue;  // a key without a character
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                input.high_surrogate = unit;
                continue;
            }
            std::wstring character;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (input.high_surrogate == 0) continue;
                character = {input.high_surrogate, unit};
            } else {
                character = std::wstring(1, unit);
            }
            input.high_surrogate = 0;
            const std::string utf8 = utf8_from_wide(character);
            for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) input.keys += utf8;
        }
    }
}

// The console's input mode found when a key mode was first entered, and the mode entered last.
DWORD saved_input_mode = 0;
bool input_mode_saved = false;

void switch_console_input(DWORD modes_off) {
    StandardInput& input = standard_input();
    if (input.kind != InputKind::console) return;
    DWORD mode = 0;
    if (!GetConsoleMode(input.handle, &mode)) return;
    if (!input_mode_saved) {
        saved_input_mode = mode;
        input_mode_saved = true;
    }
    // Ctrl-C stays a control event (ENABLE_PROCESSED_INPUT), so it ends the program wherever
    // it waits, also inside a window's message loop that reads no key.
    const DWORD wanted = (saved_input_mode & ~modes_off) | ENABLE_PROCESSED_INPUT;
    if (wanted != mode) SetConsoleMode(input.handle, wanted);
}

}  // namespace

InputWatch watch_standard_input() {
    StandardInput& input = standard_input();
    if (has_pending_input()) return {true, nullptr};
    switch (input.kind) {
        case InputKind::console:
            take_console_records(input);
            return {!input.keys.empty(), input.handle};
        case InputKind::pipe:
            if (input.pipe->has_bytes_or_end()) return {true, nullptr};
            input.pipe->ask(1);  // a wait asks for one byte only: what the program reads next
            return {false, input.pipe->done_event()};
        case InputKind::file: break;
    }
    return {true, nullptr};
}

bool standard_input_ready() {
    StandardInput& input = standard_input();
    if (input.kind == InputKind::console) {
        take_console_records(input);
        return !input.keys.empty();
    }
    return input.kind != InputKind::pipe || input.pipe->has_bytes_or_end();
}

// Standard input or the wake-up, whichever comes first; the wake-up counts as the interruption.
InputReadiness wait_for_input(int timeout_ms) {
    if (has_pending_input()) return InputReadiness::ready;
    const WaitSource sources[] = {standard_input_source(), wake_up_source()};
    const WaitResult result = wait_for_sources(sources, timeout_ms);
    if (result.broken_by_signal || result.ready(1)) return InputReadiness::interrupted;
    if (result.ready(0)) return InputReadiness::ready;
    return InputReadiness::timeout;
}

// A read waits first, beside the wake-up, so a Ctrl-C that came after the caller last looked at
// its flags breaks it (EINTR). A pipe's read asks its thread for as much as the caller wants.
long read_input(char* buffer, std::size_t size) {
    if (has_pending_input()) return long(read_pending_input(buffer, size));
    StandardInput& input = standard_input();
    if (input.kind == InputKind::pipe && !input.pipe->has_bytes_or_end()) input.pipe->ask(size);
    if (wait_for_input(-1) == InputReadiness::interrupted) {
        errno = EINTR;
        return -1;
    }
    switch (input.kind) {
        case InputKind::console: {
            const std::size_t n = std::min(size, input.keys.size());
            std::memcpy(buffer, input.keys.data(), n);
            input.keys.erase(0, n);
            return long(n);
        }
        case InputKind::pipe: return long(input.pipe->take(buffer, size));
        case InputKind::file: break;
    }
    DWORD got = 0;
    if (!ReadFile(input.handle, buffer, DWORD(std::min<std::size_t>(size, 1u << 20)), &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        errno = errno_from_win32(error);
        return -1;
    }
    return long(got);
}

bool write_standard_output(std::string_view bytes) {
    if (standard_output().write(bytes)) return true;
    if (lost_output_error == 0 && errno != EPIPE) {
        lost_output_error = errno;
        set_exit_step(ExitStep::report_lost_output, report_lost_output);
    }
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

bool input_is_terminal() { return standard_input().kind == InputKind::console; }
bool output_is_terminal() { return standard_output().console(); }

bool terminal_is_dumb() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) == "dumb";
}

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

void restore_terminal() {
    if (input_mode_saved) SetConsoleMode(standard_input().handle, saved_input_mode);
    standard_output().restore();
}

// A console program is never stopped and continued by its shell.
void give_terminal_back() {}
void take_terminal_again() {}
