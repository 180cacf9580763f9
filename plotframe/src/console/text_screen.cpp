#include "console/text_screen.hpp"

#include <poll.h>
#include <unistd.h>

#include "process/exit_path.hpp"
#include "plotframe/console.hpp"
#include "console/reader.hpp"
#include "console/screen_renderer.hpp"
#include "process/terminal.hpp"
#include "console/writer.hpp"

void TextScreen::set_window(int left, int top, int right, int bottom) {
    if (left < 1 || left > right || right > columns || top < 1 || top > bottom || bottom > rows) return;
    window_ = {left, top, right, bottom};
    cursor_column_ = cursor_row_ = 1;
}

void TextScreen::set_background(int colour) {
    attribute_ = std::uint8_t((attribute_ & 143) | ((colour & 7) << 4));
}

void TextScreen::high_intensity() { attribute_ = std::uint8_t(attribute_ | 8); }

void TextScreen::set_attribute(int attribute) { attribute_ = std::uint8_t(attribute & 0xFF); }

void TextScreen::clear_window() {
    for (int row = window_.top; row <= window_.bottom; ++row)
        for (int column = window_.left; column <= window_.right; ++column) at(column, row) = {' ', attribute_};
    cursor_column_ = cursor_row_ = 1;
}

void TextScreen::move_cursor(int column, int row) {
    if (column < 1 || column > width() || row < 1 || row > height()) return;
    cursor_column_ = column;
    cursor_row_ = row;
}

void TextScreen::write(std::string_view cp866_text) {
    for (char character : cp866_text) {
        switch (character) {
            case '\a': break;  // the bell has no cell
            case '\b':
                if (cursor_column_ > 1) --cursor_column_;
                break;
            case '\n': line_feed(); break;
            case '\r': cursor_column_ = 1; break;
            default: put(character);
        }
    }
}

Cell TextScreen::cell(int column, int row) const {
    return cells_[std::size_t((row - 1) * columns + column - 1)];
}

void TextScreen::put(char character) {
    at(window_.left + cursor_column_ - 1, window_.top + cursor_row_ - 1) = {character, attribute_};
    if (++cursor_column_ > width()) {
        cursor_column_ = 1;
        line_feed();
    }
}

void TextScreen::line_feed() {
    if (cursor_row_ < height()) ++cursor_row_;
    else scroll_up();
}

void TextScreen::scroll_up() {
    for (int row = window_.top; row < window_.bottom; ++row)
        for (int column = window_.left; column <= window_.right; ++column) at(column, row) = at(column, row + 1);
    for (int column = window_.left; column <= window_.right; ++column) at(column, window_.bottom) = {' ', attribute_};
}

// The console operations of the programs, on the one text screen.

namespace {
constexpr int key_poll_milliseconds = 20;  // one pass of a key_pressed() loop: no busy waiting

TextScreen& console_screen() {
    static TextScreen screen;
    ensure_exit_path();  // the exit path puts the terminal's colours and cursor back
    return screen;
}

// On a terminal the screen is drawn after every operation; elsewhere the operations only
// set its state and writes go on as plain text.
void show_console_screen() {
    if (output_is_terminal()) show_on_terminal(console_screen());
}
}  // namespace

bool text_screen_shown() { return terminal_screen_started(); }

void write_to_text_screen(std::string_view cp866_text) {
    console_screen().write(cp866_text);
    show_on_terminal(console_screen());
}

void set_text_window(int left, int top, int right, int bottom) {
    console_screen().set_window(left, top, right, bottom);
    show_console_screen();
}

void set_background(int colour) {
    console_screen().set_background(colour);
    show_console_screen();
}

void high_intensity() {
    console_screen().high_intensity();
    show_console_screen();
}

void set_attribute(int attribute) {
    console_screen().set_attribute(attribute);
    show_console_screen();
}

void clear_window() {
    console_screen().clear_window();
    show_console_screen();
}

void move_cursor(int column, int row) {
    console_screen().move_cursor(column, row);
    show_console_screen();
}

// A key is waiting when standard input has a byte to read; the byte is left there. On a
// terminal the test needs the terminal's line editing off (a key counts before Enter) and its
// echo off (the key stays invisible until whatever reads it next); the terminal keeps that
// key test mode between calls that find nothing, and gets its settings back once a key is
// there (and on every exit). Elsewhere the end of input also counts as a key, so a program
// waiting for one ends when its input does.
bool key_pressed() {
    check_interrupt();
    flush_output();
    if (console_input_taken()) return true;  // typed ahead and already in the reader's buffer
    const bool terminal = input_is_terminal();
    if (terminal) enter_key_test_mode();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, key_poll_milliseconds);  // POLLHUP, POLLNVAL also end the wait
    if (ready < 0) check_interrupt();                    // Ctrl-C: "^C", status 255
    if (ready > 0 && terminal) leave_key_mode();
    return ready > 0;
}
