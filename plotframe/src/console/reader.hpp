// reader.hpp — console input: numbers, characters and line ends, read by the dialogue rules.
//
// Usage:  Reader in(STDIN_FILENO, input_is_terminal());
//         std::optional<double> a = in.read_real();   // nullopt: not a number
//         char c = in.read_char();  in.skip_to_line_end();
// The input is one stream of code page 866 characters in lines ended by '\n' ("\r\n" counts
// as one line end). On a terminal each line is edited first (Backspace, Escape, Enter; Ctrl-D
// or Ctrl-Z end the input, Ctrl-C ends the program); elsewhere bytes are taken as they come.
// Input is decoded from UTF-8; a byte that is not valid UTF-8, or a character that code page
// 866 lacks, reads as '?'. The character 26 (Ctrl-Z) ends the input like the end of the file,
// unless set_ctrl_z_ends_input(false) makes it a control character like the others.
// Errors: read_integer and read_real return nullopt for a token that is not a whole number,
// is too long (32 or 64 characters) or is out of range (32 bits, the range of a double).
// Limits: memory stays flat: bytes are taken in chunks of 4 KiB, a token holds at most 64
// characters, skipped text is never kept, and an edited line holds at most 126 characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// UTF-8, one byte at a time. A byte that cannot stand where it stands (a stray continuation
// byte, C0, C1, F5..FF), an overlong form, a surrogate or a code point past U+10FFFF is not a
// character: feed() gives invalid. A sequence cut short by a byte that is not a continuation
// byte is the caller's to notice (in_sequence() and is_continuation()), so that the byte itself
// is not lost.
class Utf8Decoder {
public:
    static constexpr char32_t incomplete = 0xFFFFFFFE;  // the sequence goes on
    static constexpr char32_t invalid = 0xFFFFFFFF;

    char32_t feed(unsigned char byte);
    bool in_sequence() const { return left_ > 0; }
    void reset() { left_ = 0; }
    static bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

private:
    char32_t partial_ = 0;
    char32_t shortest_ = 0;  // the smallest code point a sequence of this length may encode
    int left_ = 0;
};

// While a window shows a chart, waiting for input also waits for Enter in the window.
enum class InputWait {
    readable,  // the descriptor can be read
    line_end,  // Enter (or the close button) in the window: counts as a line end
};
using InputWaiter = InputWait (*)(int fd);  // fd < 0: standard input has ended, wait for the window alone

class Reader {
public:
    Reader(int fd, bool edit_lines) : fd_(fd), edit_lines_(edit_lines) {}

    std::optional<std::int32_t> read_integer();
    std::optional<double> read_real();
    char read_char();          // the line end reads as CR (13), the end of input as 26
    void skip_to_line_end();   // through the next line end, or to the end of input
    void set_waiter(InputWaiter waiter) { waiter_ = waiter; }
    void set_ctrl_z_ends_input(bool ends) { ctrl_z_ends_input_ = ends; }  // otherwise it is a control character
    bool has_taken_input() const { return at_ < chunk_.size(); }  // characters already read from the descriptor

    static constexpr int end_of_input = -1;
    static constexpr std::size_t longest_edited_line = 126;

private:
    int peek();
    int get();
    bool refill();
    bool refill_from_stream();
    bool refill_from_editor();
    int next_key_byte(bool wait_for_window);
    void decode(unsigned char byte);
    void take_key(char32_t code_point, std::string& line);
    void emit(char32_t code_point);
    std::optional<std::string> take_token(std::size_t longest);

    int fd_;
    bool edit_lines_;
    InputWaiter waiter_ = nullptr;
    std::string chunk_;         // decoded characters not yet taken
    std::size_t at_ = 0;
    bool ended_ = false;        // the end of input has been reached
    bool ctrl_z_ends_input_ = true;
    bool stream_closed_ = false;  // end of file, or Ctrl-D (Ctrl-Z) typed: nothing more to take
    bool pending_cr_ = false;   // a CR that becomes part of "\r\n" if a LF follows
    Utf8Decoder utf8_;          // bytes of standard input as they come
    int key_put_back_ = -1;     // a key read while telling Escape from an escape sequence
};

void set_console_input_waiter(InputWaiter waiter);  // nullptr when the window closes
bool console_input_taken();  // standard input has characters the reader took but did not use yet
