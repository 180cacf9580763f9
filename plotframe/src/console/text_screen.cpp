/*
 * Keeps the cursor relative to the window; put() adds the window's origin when it stores a
 * character. write() passes every byte it does not handle as a control to put(), whose wrap shares
 * line_feed() with '\n', so text scrolls by one path. Changing the window leaves cells and
 * attribute untouched.
 */
#include "console/text_screen.hpp"

void TextScreen::set_window(int left, int top, int right, int bottom) {
    // Rejecting bad bounds before storing keeps width() and height() at least 1 and window cells
    // inside cells_.
    if (left < 1 || left > right || right > columns || top < 1 || top > bottom || bottom > rows) return;
    window_ = {left, top, right, bottom};
    cursor_column_ = cursor_row_ = 1;
}

void TextScreen::set_background(int colour) {
    // 143 (0x8F) keeps the foreground and blink bits: 0x07 with colour 1 gives 0x17.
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
    // Wraps at once: filling the bottom row's last column already scrolls, and a following "\r\n"
    // moves down again.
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
    // Top to bottom, so each row is copied before being overwritten; a one-row window is only
    // blanked.
    for (int row = window_.top; row < window_.bottom; ++row)
        for (int column = window_.left; column <= window_.right; ++column) at(column, row) = at(column, row + 1);
    for (int column = window_.left; column <= window_.right; ++column) at(column, window_.bottom) = {' ', attribute_};
}
