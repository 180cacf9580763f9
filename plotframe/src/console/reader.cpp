#include "console/reader.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "plotframe/cp866.hpp"
#include "platform/console_io.hpp"
#include "process/signals.hpp"

namespace {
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

void echo(std::string_view utf8) { write_to_keyboard_terminal(utf8); }

constexpr int escape_sequence_wait_ms = 30;  // the bytes of a key's escape sequence come together
}  // namespace

int Reader::peek() {
    for (;;) {
        if (at_ < chunk_.size()) {
            char c = chunk_[at_];
            if (c != ctrl_z || !ctrl_z_ends_input_) return static_cast<unsigned char>(c);
            ended_ = true;  // Ctrl-Z: nothing after it is input
            chunk_.clear();
            at_ = 0;
        }
        if (!ended_ && refill()) continue;
        ended_ = true;
        if (!waiter_) return none;
        // A window still shows the chart: the input has ended, but Enter in the window (or its
        // close button) still ends the wait for Enter.
        if (waiter_(false) == InputWait::line_end) {
            chunk_.assign(1, '\n');
            at_ = 0;
        }
    }
}

int Reader::get() {
    int c = peek();
    if (c != none) ++at_;
    return c;
}

bool Reader::refill() {
    chunk_.clear();
    at_ = 0;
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
        if (waiter_ && waiter_(true) == InputWait::line_end) {
            chunk_ += '\n';
            continue;
        }
        check_interrupt();  // a Ctrl-C that came while the prompt was written, or that broke a read
        char bytes[4096];
        long n = read_input(bytes, sizeof bytes);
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
        for (long k = 0; k < n; ++k) decode(static_cast<unsigned char>(bytes[k]));
    }
    return true;
}

// One byte from the keyboard; none when the terminal has gone. Enter in the chart's window
// arrives as a CR.
int Reader::next_key_byte(bool wait_for_chart) {
    if (key_put_back_ != none) return std::exchange(key_put_back_, none);
    for (;;) {
        if (wait_for_chart && waiter_ && waiter_(true) == InputWait::line_end) return '\r';
        check_interrupt();  // a Ctrl-C that came as a signal, before key mode or during a read
        char byte = 0;
        long n = read_input(&byte, 1);
        if (n == 1) return static_cast<unsigned char>(byte);
        if (n < 0 && errno == EINTR) continue;
        return none;
    }
}

// Edits one line on the terminal, echoing as it goes, and leaves it in the chunk.
bool Reader::refill_from_editor() {
    if (stream_closed_) return false;
    line_.clear();
    typed_.reset();
    enter_key_mode();
    while (!edit(next_key_byte(true))) {
    }
    leave_key_mode();
    return !chunk_.empty();
}

// One byte typed on the terminal; true once the line is done (Enter, or the end of input).
bool Reader::edit(int byte) {
    if (typed_.in_sequence()) {
        if (byte != none && Utf8Decoder::is_continuation(static_cast<unsigned char>(byte))) {
            take_key(typed_.feed(static_cast<unsigned char>(byte)));
            return false;
        }
        typed_.reset();  // a character cut short is dropped; this byte is a key of its own
    }
    if (byte == '\r' || byte == '\n') {
        end_line(false);
        return true;
    }
    if (byte == none || byte == 4 || (byte == ctrl_z && ctrl_z_ends_input_)) {  // the terminal gone, Ctrl-D, Ctrl-Z
        end_line(true);
        return true;
    }
    if (byte == 3) end_on_typed_ctrl_c();
    if (byte == 0x7F || byte == 8) {  // Backspace
        erase_last_character();
        return false;
    }
    if (byte == 0x1B) {  // Escape, or the start of a key's escape sequence
        take_escape();
        return false;
    }
    if (byte < 32 && byte != '\t') return false;  // other control keys are ignored
    take_key(typed_.feed(static_cast<unsigned char>(byte)));  // a character, or the start of one
    return false;
}

// Enter gives the line with its line end; the end of input gives the last line without one, and
// nothing more is taken after it.
void Reader::end_line(bool input_ends) {
    if (input_ends) {
        if (!line_.empty()) echo("\r\n");
        chunk_ = line_;
        stream_closed_ = true;
        return;
    }
    echo("\r\n");
    chunk_ = line_ + '\n';
}

// Ctrl-C as a byte (where the platform's key mode gives it so): as the signal would, the notice
// and status 255.
void Reader::end_on_typed_ctrl_c() { end_on_interrupt(); }

void Reader::erase_last_character() {
    if (line_.empty()) return;
    line_.pop_back();
    echo("\b \b");
}

// Escape alone clears the line. A key's escape sequence (arrow and function keys: ESC [ or ESC O,
// then parameter bytes 0x20..0x3F up to a final byte 0x40..0x7E) is ignored; a key typed right
// after Escape is kept.
void Reader::take_escape() {
    if (wait_for_input(escape_sequence_wait_ms) == InputReadiness::ready) {
        int next = next_key_byte(false);
        if (next == '[' || next == 'O') {
            skip_escape_sequence();
            return;
        }
        key_put_back_ = next;
    }
    for (std::size_t k = 0; k < line_.size(); ++k) echo("\b \b");
    line_.clear();
}

// The rest of a key's escape sequence, parsed as terminals parse one: a sequence whose next
// byte does not come in time is dropped (Alt+[ sends ESC [ alone), and a byte that cannot be
// part of it (Enter, Ctrl-D, Backspace, a character) ends it and counts as the key it is.
void Reader::skip_escape_sequence() {
    while (wait_for_input(escape_sequence_wait_ms) == InputReadiness::ready) {
        const int byte = next_key_byte(false);
        if (byte >= 0x40 && byte <= 0x7E) return;  // the final byte
        if (byte < 0x20 || byte > 0x3F) {
            key_put_back_ = byte;
            return;
        }
    }
}

// A typed character joins the line and is echoed; one that code page 866 lacks is ignored, and
// one past the longest line is refused with the terminal's bell.
void Reader::take_key(char32_t code_point) {
    if (code_point == Utf8Decoder::incomplete || code_point == Utf8Decoder::invalid) return;
    int character = cp866_from_unicode(code_point);
    if (character < 0) return;
    if (line_.size() >= longest_edited_line) {
        echo("\a");  // BEL
        return;
    }
    line_ += char(character);
    echo(utf8_from_cp866(std::string(1, char(character))));
}

std::optional<std::string> Reader::take_token(std::size_t longest) {
    int c = peek();
    while (c != none && c <= 32) {
        get();
        c = peek();
    }
    std::string token;
    bool too_long = false;
    while (c != none && c > 32) {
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
    if (c == none) return ctrl_z;
    if (c == '\n') return '\r';
    return char(c);
}

void Reader::skip_to_line_end() {
    int c = get();
    while (c != none && c != '\n') c = get();
}
