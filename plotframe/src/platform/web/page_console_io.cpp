// page_console_io.cpp — the platform under the console in a browser page: standard input is what is
// typed in the page's terminal, standard output and error are written to it.
//
// The page (web/page/page.js) keeps the typed bytes in a queue and the terminal on the screen;
// this unit takes bytes from that queue and waits for more by suspending the program (Asyncify)
// until the page has input or the time is up, so the browser stays responsive meanwhile.
// The terminal is modelled as a terminal's line discipline would be after the settings below:
// in key mode every byte is data; outside it Ctrl-C (byte 3) is the interrupt key: the program
// reacts to it as to a SIGINT (page_signal_handlers.hpp) and it drops what was typed ahead, as a terminal flushes its
// input on an interrupt. The page never echoes by itself; the line editor does. There are no
// signals in a browser.
#include "platform/console_io.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/wait.hpp"
#include "platform/web/page_signal_handlers.hpp"

namespace {

// The page's side, in JavaScript (page.js gives every program its Module.page).
EM_JS(int, page_take_input, (char* buffer, int size), {
    const bytes = Module.page.takeInput(size);  // at most size typed bytes, oldest first
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});
// The program suspended (Asyncify) until the page has input; the page resumes it, and takes the
// exit() that may end it then (web/CMakeLists.txt lists this import as one that suspends).
EM_JS(void, page_wait_for_input, (int timeout_ms), {
    return Asyncify.handleSleep((wakeUp) => { Module.page.waitForInput(timeout_ms).then(() => Module.page.resume(wakeUp)); });
});
EM_JS(void, page_write, (int stream, const char* bytes, int size), {
    Module.page.write(stream, HEAPU8.subarray(bytes, bytes + size));  // 1 standard output, 2 error, 3 the echo; copied there
});
EM_JS(int, page_terminal_rows, (), { return Module.page.terminalRows(); });
EM_JS(int, page_terminal_columns, (), { return Module.page.terminalColumns(); });

enum class TerminalMode {
    lines,     // line mode: the interrupt key is a signal
    keys,      // key mode: every byte is data
    key_test,  // keys count at once, the interrupt key is a signal
};
TerminalMode mode = TerminalMode::lines;

constexpr char interrupt_key = 3;  // Ctrl-C

// Bytes taken from the page and not yet read, kept so that reading them one at a time costs the
// same for each byte however many were typed ahead (a link may type a megabyte).
class TypedBytes {
public:
    bool empty() const { return unread_ == bytes_.size(); }

    void append(const char* bytes, std::size_t size) {
        const std::size_t old_size = bytes_.size();
        bytes_.append(bytes, size);
        if (interrupt_at_ == std::string::npos) interrupt_at_ = bytes_.find(interrupt_key, old_size);
    }

    std::size_t read(char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, bytes_.size() - unread_);
        std::memcpy(buffer, bytes_.data() + unread_, n);
        unread_ += n;
        if (empty()) {
            clear();
        } else if (interrupt_at_ != std::string::npos && interrupt_at_ < unread_) {
            interrupt_at_ = bytes_.find(interrupt_key, unread_);  // a Ctrl-C read as data in key mode
        }
        return n;
    }

    bool has_interrupt() const { return interrupt_at_ != std::string::npos; }

    void clear() {
        bytes_.clear();
        unread_ = 0;
        interrupt_at_ = std::string::npos;
    }

private:
    std::string bytes_;
    std::size_t unread_ = 0;                        // bytes_ before it have been read
    std::size_t interrupt_at_ = std::string::npos;  // the first Ctrl-C not yet read
};
TypedBytes typed;

void take_typed_bytes() {
    char bytes[4096];
    int n;
    while ((n = page_take_input(bytes, int(sizeof bytes))) > 0) typed.append(bytes, std::size_t(n));
}

// An interrupt key typed outside key mode: noted, and the typed-ahead input dropped.
bool interrupt_typed() {
    if (mode == TerminalMode::keys || !typed.has_interrupt()) return false;
    typed.clear();
    react_to_interrupt_key();
    return true;
}

bool write_to_page(int stream, std::string_view bytes) {
    page_write(stream, bytes.data(), int(bytes.size()));
    return true;
}

}  // namespace

long read_input(char* buffer, std::size_t size) {
    for (;;) {
        take_typed_bytes();
        if (interrupt_typed()) {
            errno = EINTR;
            return -1;
        }
        if (!typed.empty()) return long(typed.read(buffer, size));
        page_wait_for_input(-1);
    }
}

InputReadiness wait_for_input(int timeout_ms) {
    take_typed_bytes();
    if (typed.empty() && timeout_ms != 0) {
        page_wait_for_input(timeout_ms);
        take_typed_bytes();
    }
    if (interrupt_typed()) return InputReadiness::interrupted;
    return typed.empty() ? InputReadiness::timeout : InputReadiness::ready;
}

bool write_standard_output(std::string_view bytes) { return write_to_page(1, bytes); }
bool write_standard_error(std::string_view bytes) { return write_to_page(2, bytes); }
// The echo of the keys on a stream of its own: the page takes the lines the program read from it.
bool write_to_keyboard_terminal(std::string_view bytes) { return write_to_page(3, bytes); }
bool write_unreported(StandardStream stream, std::string_view bytes) {
    return write_to_page(stream == StandardStream::output ? 1 : 2, bytes);
}

bool input_is_terminal() { return true; }
bool output_is_terminal() { return true; }

// The page's keyboard, as the one source a chart's wait watches (canvas_chart_driver.cpp).
WaitSource standard_input_source() { return WaitSource(0); }

TerminalSize terminal_size() {
    TerminalSize size;
    size.rows = page_terminal_rows();
    size.columns = page_terminal_columns();
    return size;
}

void enter_key_mode() { mode = TerminalMode::keys; }
void enter_key_test_mode() { mode = TerminalMode::key_test; }
void leave_key_mode() { mode = TerminalMode::lines; }
void read_ahead_while_waiting(bool) {}
void hold_closing_console(std::string_view) {}  // the page stays when the program ends  // the page's input is there or not: a wait reads nothing

void restore_terminal() { mode = TerminalMode::lines; }
// A page has no job control: its program is never stopped or continued.
void give_terminal_back() {}
void take_terminal_again() {}
