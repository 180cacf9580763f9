#include "console/reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "process/write_all.hpp"
#include "process/exit_path.hpp"
#include "plotframe/console.hpp"
#include "process/terminal.hpp"
#include "console/writer.hpp"

namespace {
constexpr char end_of_input_marker = 26;  // Ctrl-Z

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// sign? digits ( "." digits? )? | sign? "." digits — then an optional exponent.
bool is_decimal_number(const std::string& token) {
    std::size_t at = 0;
    auto digits = [&] {
        std::size_t start = at;
        while (at < token.size() && is_digit(token[at])) ++at;
        return at > start;
    };
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
    bool whole = digits();
    bool fraction = false;
    if (at < token.size() && token[at] == '.') {
        ++at;
        fraction = digits();
    }
    if (!whole && !fraction) return false;
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == token.size();
}

bool is_whole_number(const std::string& token) {
    std::size_t at = (!token.empty() && (token[0] == '+' || token[0] == '-')) ? 1 : 0;
    if (at == token.size()) return false;
    for (; at < token.size(); ++at)
        if (!is_digit(token[at])) return false;
    return true;
}

// The echo goes to the terminal the keys come from, also when standard output is redirected.
void echo(std::string_view utf8) { write_all(output_is_terminal() ? STDOUT_FILENO : STDIN_FILENO, utf8); }

bool byte_follows_soon(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 30) > 0;
}
}  // namespace

int Reader::peek() {
    for (;;) {
        if (at_ < chunk_.size()) {
            char c = chunk_[at_];
            if (c != end_of_input_marker || !ctrl_z_ends_input_) return static_cast<unsigned char>(c);
            ended_ = true;  // Ctrl-Z: nothing after it is input
            chunk_.clear();
            at_ = 0;
        }
        if (!ended_ && refill()) continue;
        ended_ = true;
        if (!waiter_) return end_of_input;
        // A window still shows the chart: the input has ended, but Enter in the window (or its
        // close button) still ends the wait for Enter.
        if (waiter_(-1) == InputWait::line_end) {
            chunk_.assign(1, '\n');
            at_ = 0;
        }
    }
}

int Reader::get() {
    int c = peek();
    if (c != end_of_input) ++at_;
    return c;
}

bool Reader::refill() {
    chunk_.clear();
    at_ = 0;
    flush_output();  // the prompt appears before the wait
    return edit_lines_ ? refill_from_editor() : refill_from_stream();
}

void Reader::emit(char32_t code_point) {
    if (pending_cr_) {
        pending_cr_ = false;
        if (code_point == '\n') {
            chunk_ += '\n';
            return;
        }
        chunk_ += '\r';
    }
    if (code_point == '\r') {
        pending_cr_ = true;
        return;
    }
    int byte = cp866_from_unicode(code_point);
    chunk_ += byte < 0 ? '?' : char(byte);
}

char32_t Utf8Decoder::feed(unsigned char byte) {
    if (left_ > 0) {
        if (!is_continuation(byte)) {
            left_ = 0;
            return invalid;
        }
        partial_ = (partial_ << 6) | (byte & 0x3F);
        if (--left_ > 0) return incomplete;
        bool surrogate = partial_ >= 0xD800 && partial_ <= 0xDFFF;
        return partial_ >= shortest_ && partial_ <= 0x10FFFF && !surrogate ? partial_ : invalid;
    }
    if (byte < 0x80) return byte;
    // Lead bytes: the bits they carry, the number of continuation bytes, the shortest form.
    if (byte >= 0xC2 && byte <= 0xDF) {
        partial_ = byte & 0x1F;
        left_ = 1;
        shortest_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        partial_ = byte & 0x0F;
        left_ = 2;
        shortest_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        partial_ = byte & 0x07;
        left_ = 3;
        shortest_ = 0x10000;
    } else {
        return invalid;
    }
    return incomplete;
}

void Reader::decode(unsigned char byte) {
    if (utf8_.in_sequence() && !Utf8Decoder::is_continuation(byte)) {
        utf8_.reset();
        emit('?');  // a sequence cut short; the byte starts afresh
    }
    char32_t code_point = utf8_.feed(byte);
    if (code_point == Utf8Decoder::incomplete) return;
    emit(code_point == Utf8Decoder::invalid ? U'?' : code_point);
}

bool Reader::refill_from_stream() {
    while (chunk_.empty()) {
        if (stream_closed_) return false;
        if (waiter_ && waiter_(fd_) == InputWait::line_end) {
            chunk_ += '\n';
            continue;
        }
        check_interrupt();  // a Ctrl-C that came while the prompt was written, or that broke a read
        char bytes[4096];
        ssize_t n = ::read(fd_, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            stream_closed_ = true;
            if (utf8_.in_sequence()) {
                utf8_.reset();
                emit('?');
            }
            if (pending_cr_) {
                pending_cr_ = false;
                chunk_ += '\r';
            }
            continue;
        }
        for (ssize_t k = 0; k < n; ++k) decode(static_cast<unsigned char>(bytes[k]));
    }
    return true;
}

// One byte from the keyboard; -1 when the terminal has gone. Enter in the chart's window
// arrives as a CR.
int Reader::next_key_byte(bool wait_for_window) {
    if (key_put_back_ >= 0) return std::exchange(key_put_back_, -1);
    for (;;) {
        if (wait_for_window && waiter_ && waiter_(fd_) == InputWait::line_end) return '\r';
        check_interrupt();  // a Ctrl-C that came as a signal, before key mode or during a read
        unsigned char byte = 0;
        ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

// Edits one line on the terminal, echoing as it goes, and leaves it in the chunk.
bool Reader::refill_from_editor() {
    if (stream_closed_) return false;
    std::string line;  // code page 866
    Utf8Decoder typed;
    enter_key_mode();
    for (;;) {
        int byte = next_key_byte(true);
        if (typed.in_sequence()) {
            if (byte >= 0 && Utf8Decoder::is_continuation(static_cast<unsigned char>(byte))) {
                take_key(typed.feed(static_cast<unsigned char>(byte)), line);
                continue;
            }
            typed.reset();  // a character cut short is dropped; this byte is a key of its own
        }
        if (byte == '\r' || byte == '\n') {
            echo("\r\n");
            chunk_ = line + '\n';
            break;
        }
        if (byte < 0 || byte == 4 || (byte == end_of_input_marker && ctrl_z_ends_input_)) {  // Ctrl-D, Ctrl-Z
            if (!line.empty()) echo("\r\n");
            chunk_ = line;  // the last line, without a line end
            stream_closed_ = true;
            break;
        }
        if (byte == 3) {                               // Ctrl-C: "^C" on standard output, status 255
            if (!output_is_terminal()) echo("^C\r\n");  // and on the terminal it was typed on
            end_on_ctrl_c();
        }
        if (byte == 0x7F || byte == 8) {  // Backspace
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b");
            }
            continue;
        }
        if (byte == 0x1B) {  // Escape, or the start of a key's escape sequence
            if (byte_follows_soon(fd_)) {
                int next = next_key_byte(false);
                if (next == '[' || next == 'O') {
                    int final_byte = 0;
                    do final_byte = next_key_byte(false);
                    while (final_byte >= 0 && !(final_byte >= 0x40 && final_byte <= 0x7E));
                    continue;  // arrow and function keys are ignored
                }
                key_put_back_ = next;  // a key typed right after Escape is kept
            }
            for (std::size_t k = 0; k < line.size(); ++k) echo("\b \b");
            line.clear();
            continue;
        }
        if (byte < 32 && byte != '\t') continue;  // other control keys are ignored
        take_key(typed.feed(static_cast<unsigned char>(byte)), line);  // a character, or the start of one
    }
    leave_key_mode();
    return !chunk_.empty();
}

// A typed character joins the line and is echoed; one that code page 866 lacks, or one past the
// longest line, is ignored.
void Reader::take_key(char32_t code_point, std::string& line) {
    if (code_point == Utf8Decoder::incomplete || code_point == Utf8Decoder::invalid) return;
    int character = cp866_from_unicode(code_point);
    if (character < 0 || line.size() >= longest_edited_line) return;
    line += char(character);
    echo(utf8_from_cp866(std::string(1, char(character))));
}

std::optional<std::string> Reader::take_token(std::size_t longest) {
    int c = peek();
    while (c != end_of_input && c <= 32) {
        get();
        c = peek();
    }
    std::string token;
    bool too_long = false;
    while (c != end_of_input && c > 32) {
        if (token.size() < longest) token += char(get());
        else {
            too_long = true;
            get();
        }
        c = peek();
    }
    if (too_long) return std::nullopt;
    return token;
}

std::optional<std::int32_t> Reader::read_integer() {
    auto token = take_token(32);
    if (!token) return std::nullopt;
    if (token->empty()) return 0;  // end of input
    if (!is_whole_number(*token)) return std::nullopt;
    errno = 0;
    long long value = std::strtoll(token->c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return std::int32_t(value);
}

std::optional<double> Reader::read_real() {
    auto token = take_token(64);
    if (!token) return std::nullopt;
    if (token->empty()) return 0.0;  // end of input
    if (!is_decimal_number(*token)) return std::nullopt;
    double value = std::strtod(token->c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;  // beyond the range of a double
    return value;
}

char Reader::read_char() {
    int c = get();
    if (c == end_of_input) return end_of_input_marker;
    if (c == '\n') return '\r';
    return char(c);
}

void Reader::skip_to_line_end() {
    int c = get();
    while (c != end_of_input && c != '\n') c = get();
}

// The console operations of the programs, on standard input.

namespace {
Reader& console_reader() {
    static Reader reader(STDIN_FILENO, input_is_terminal());
    ensure_exit_path();
    return reader;
}
}  // namespace

void set_console_input_waiter(InputWaiter waiter) { console_reader().set_waiter(waiter); }

bool console_input_taken() { return console_reader().has_taken_input(); }

void use_text_console() { console_reader().set_ctrl_z_ends_input(false); }

std::int32_t read_integer(std::source_location where) {
    check_interrupt();
    auto value = console_reader().read_integer();
    if (!value) runtime_error(106, where);
    return *value;
}

Real read_real(std::source_location where) {
    check_interrupt();
    auto value = console_reader().read_real();
    if (!value) runtime_error(106, where);
    return Real(*value);
}

char read_char() {
    check_interrupt();
    return console_reader().read_char();
}

void skip_to_line_end() {
    check_interrupt();
    console_reader().skip_to_line_end();
}
