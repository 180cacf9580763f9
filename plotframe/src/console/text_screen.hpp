// text_screen.hpp — the 80 × 25 text screen of the console: cells, the text window, the cursor
// and the text attribute. Pure memory, no I/O; screen_renderer draws it on a terminal.
//
// Usage:  TextScreen s;  s.set_window(20, 5, 60, 20);  s.set_background(1);  s.clear_window();
//         s.write(cp866("Данные!\r\n"));  Cell c = s.cell(29, 5);   // screen column 29, row 5
// Writing puts each byte at the cursor in the current attribute and advances the cursor; past
// the window's right edge it goes on at the start of the next row. CR goes to column 1, LF one
// row down (same column), Backspace one column left, BEL is ignored. Going below the bottom row
// scrolls the window up one row and blanks the new bottom row in the current attribute.
// Errors: none. A window that is not inside the screen, or a cursor position outside the
// window, is ignored and the previous one kept.
// Limits: 80 columns, 25 rows; the attribute is one byte (bits 0-3 foreground, 4-6
// background, 7 blink).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct Cell {
    char character = ' ';                // code page 866
    std::uint8_t attribute = 0x07;       // light grey on black
    bool operator==(const Cell&) const = default;
};

struct TextWindow {
    int left = 1, top = 1, right = 80, bottom = 25;  // screen cells, 1-based, inclusive
};

class TextScreen {
public:
    static constexpr int columns = 80, rows = 25;
    static constexpr std::uint8_t start_up_attribute = 0x07;  // the terminal's ordinary colours

    void set_window(int left, int top, int right, int bottom);  // cursor to its top-left cell
    void set_background(int colour);       // attribute := (attribute and 143) or (colour and 7) × 16
    void high_intensity();                 // attribute := attribute or 8
    void set_attribute(int attribute);     // low 8 bits
    void clear_window();                   // blanks in the current attribute; cursor to top-left
    void move_cursor(int column, int row); // 1-based, relative to the window
    void write(std::string_view cp866_text);

    Cell cell(int column, int row) const;  // 1-based screen coordinates
    TextWindow window() const { return window_; }
    int cursor_column() const { return cursor_column_; }  // relative to the window
    int cursor_row() const { return cursor_row_; }
    int attribute() const { return attribute_; }

private:
    Cell& at(int column, int row) { return cells_[std::size_t((row - 1) * columns + column - 1)]; }
    void put(char character);
    void line_feed();
    void scroll_up();
    int width() const { return window_.right - window_.left + 1; }
    int height() const { return window_.bottom - window_.top + 1; }

    std::array<Cell, std::size_t(columns * rows)> cells_{};
    TextWindow window_;
    int cursor_column_ = 1, cursor_row_ = 1;
    std::uint8_t attribute_ = start_up_attribute;
};
