// standard_input.cpp — standard input on Windows: what it is, a console's key records as bytes,
// a pipe read by a thread of its own, a file read as it is.
#include "platform/windows/standard_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/windows/console_events.hpp"
#include "platform/pending_input.hpp"

namespace {

enum class InputKind { console, pipe, file };

// A pipe's reads, made by a thread of its own so that a wait can watch for the bytes beside a
// window and the wake-up. It reads only when asked, and at most what it was asked for.
class PipeReader {
public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe) {
        asked_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        CloseHandle(CreateThread(nullptr, 64 * 1024, run, this, 0, nullptr));  // runs to the process's end
    }

    static constexpr std::size_t most = 64 * 1024;  // what one read takes at most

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
    HANDLE asked_ = nullptr, done_ = nullptr;
    bool reading_ = false;
    bool ended_ = false;
    DWORD wanted_ = 0;
    DWORD got_ = 0;
    char buffer_[most];
    std::string held_;
};

struct StandardInput {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    InputKind kind = kind_of(handle);
    PipeReader* pipe = kind == InputKind::pipe ? new PipeReader(handle) : nullptr;  // lives to the end
    std::string keys;           // a console's typed characters as UTF-8, not yet read
    wchar_t high_surrogate = 0; // the first half of a character typed as two records
    bool terminal_bytes = false;  // take_keys_as_terminal_bytes
    bool read_ahead = false;      // read_ahead_in_waits

    static InputKind kind_of(HANDLE handle) {
        if (is_console(handle)) return InputKind::console;
        return GetFileType(handle) == FILE_TYPE_PIPE ? InputKind::pipe : InputKind::file;
    }
};

StandardInput& standard_input() {
    static StandardInput input;
    return input;
}

// Moves the console's waiting records into `keys`: typed characters kept, a change of the
// window's size told, the rest dropped.
void take_console_records(StandardInput& input) {
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(input.handle, &count) && count > 0) {
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (!ReadConsoleInputW(input.handle, records, std::min<DWORD>(count, 64), &read) || read == 0) return;
        for (DWORD k = 0; k < read; ++k) {
            if (records[k].EventType == WINDOW_BUFFER_SIZE_EVENT) console_resized();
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
            // Alt without Ctrl: Ctrl with Alt is AltGr, which types characters of its own.
            const DWORD alt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED, ctrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
            if (input.terminal_bytes && (key.dwControlKeyState & alt) && !(key.dwControlKeyState & ctrl))
                character.insert(character.begin(), L'\x1b');
            const std::string utf8 = utf8_from_wide(character);
            for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) input.keys += utf8;
        }
    }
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
            // One byte only, what the program reads next; or what is there, for a chart's wait.
            input.pipe->ask(input.read_ahead ? PipeReader::most : 1);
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

bool standard_input_is_console() { return standard_input().kind == InputKind::console; }

void take_keys_as_terminal_bytes(bool on) { standard_input().terminal_bytes = on; }

void read_ahead_in_waits(bool on) { standard_input().read_ahead = on; }

HANDLE standard_input_handle() { return standard_input().handle; }

void prepare_read(std::size_t size) {
    StandardInput& input = standard_input();
    if (input.kind == InputKind::pipe && !input.pipe->has_bytes_or_end()) input.pipe->ask(size);
}

long take_standard_input(char* buffer, std::size_t size) {
    StandardInput& input = standard_input();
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
