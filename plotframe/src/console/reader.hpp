// reader.hpp — console input: numbers, characters and line ends, read by the dialogue rules.
//
// Usage:  Reader in(input_is_terminal());
//         std::optional<double> a = in.read_real();   // nullopt: not a number
//         char c = in.read_char();  in.skip_to_line_end();
// The input is standard input, taken through the platform (read_input, wait_for_input): one
// stream of code page 866 characters in lines ended by '\n' ("\r\n" counts as one line end). On
// a terminal each line is edited first (Backspace, Escape, Enter; Ctrl-D or Ctrl-Z end the
// input, Ctrl-C ends the program); elsewhere bytes are taken as they come. Input is decoded
// from UTF-8; a byte that is not valid UTF-8, or a character that code page 866 lacks, reads as
// '?'. The character 26 (Ctrl-Z) ends the input like the end of the file, unless
// set_ctrl_z_ends_input(false) makes it a control character like the others.
// Errors: read_integer and read_real return nullopt for a token that is not a whole number,
// is too long (32 or 64 characters) or is out of range (32 bits, the range of a double).
// Limits: memory stays flat: bytes are taken in chunks of 4 KiB, a token holds at most 64
// characters, skipped text is never kept, and an edited line holds at most 126 characters (a
// key past them rings the terminal's bell).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/utf8_decoder.hpp"

// While a chart that takes Enter is shown, waiting for input also waits for Enter in the chart.
enum class InputWait {
    readable,  // standard input can be read
    line_end,  // Enter in the chart (or a window's close button): counts as a line end
};
using InputWaiter = InputWait (*)(bool input_open);  // false: standard input has ended, wait for the chart alone

class Reader {
public:
    explicit Reader(bool edit_lines) : edit_lines_(edit_lines) {}

    std::optional<std::int32_t> read_integer();
    std::optional<double> read_real();
    char read_char();          // the line end reads as CR (13), the end of input as ctrl_z
    void skip_to_line_end();   // through the next line end, or to the end of input
    void set_waiter(InputWaiter waiter) { waiter_ = waiter; }
    void set_ctrl_z_ends_input(bool ends) { ctrl_z_ends_input_ = ends; }  // otherwise it is a control character
    bool has_taken_input() const { return at_ < chunk_.size(); }  // characters taken from standard input, not yet used

    static constexpr char ctrl_z = 26;  // read_char() at the end of input; typed, it ends the input
    static constexpr std::size_t longest_edited_line = 126;

private:
    static constexpr int none = -1;  // peek() and get() once the input has ended

    int peek();
    int get();
    bool refill();
    bool refill_from_stream();
    bool refill_from_editor();
    int next_key_byte(bool wait_for_chart);
    bool edit(int byte);
    void end_line(bool input_ends);
    [[noreturn]] void end_on_typed_ctrl_c();
    void erase_last_character();
    void take_escape();
    void skip_escape_sequence();
    void take_key(char32_t code_point);
    void decode(unsigned char byte);
    void emit(char32_t code_point);
    std::optional<std::string> take_token(std::size_t longest);

    bool edit_lines_;
    InputWaiter waiter_ = nullptr;
    std::string chunk_;         // decoded characters not yet taken
    std::size_t at_ = 0;
    bool ended_ = false;        // the end of input has been reached
    bool ctrl_z_ends_input_ = true;
    bool stream_closed_ = false;  // end of file, or Ctrl-D (Ctrl-Z) typed: nothing more to take
    bool pending_cr_ = false;   // a CR that becomes part of "\r\n" if a LF follows
    Utf8Decoder utf8_;          // bytes of standard input as they come
    // The line being edited on the terminal (code page 866), its keys as they are typed, and a
    // key read while telling Escape from an escape sequence.
    std::string line_;
    Utf8Decoder typed_;
    int key_put_back_ = none;
};
