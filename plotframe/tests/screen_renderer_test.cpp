// screen_renderer_test.cpp — the text screen drawn on a terminal: the frames are fed to a small
// terminal model that knows the few sequences a terminal has to obey here (cursor position,
// erase display, colours, cursor shown or hidden), and what it then shows is compared with the
// screen cell by cell.
#include "console/screen_renderer.hpp"

#include "plotframe/cp866.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int default_colour = -1;  // SGR 39 / 49: the terminal's ordinary colours

struct TerminalCell {
    char32_t character = 'x';  // a fresh terminal shows junk until it is cleared
    int foreground = default_colour, background = default_colour;
};

// A terminal of rows × columns cells. Any byte sequence it does not know fails the test.
struct Terminal {
    int rows, columns;
    std::vector<TerminalCell> cells;
    int row = 1, column = 1;
    int foreground = default_colour, background = default_colour;
    bool cursor_shown = true;
    int characters_drawn = 0;

    Terminal(int r, int c) : rows(r), columns(c), cells(std::size_t(r * c)) {}

    TerminalCell& at(int r, int c) { return cells[std::size_t((r - 1) * columns + c - 1)]; }

    void feed(std::string_view bytes) {
        for (std::size_t k = 0; k < bytes.size();) {
            const auto byte = static_cast<unsigned char>(bytes[k]);
            if (byte == 0x1B) {
                ASSERT_LT(k + 1, bytes.size());
                ASSERT_EQ(bytes[k + 1], '[') << "escape at " << k;
                std::size_t end = k + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                ASSERT_LT(end, bytes.size()) << "unfinished escape sequence";
                control(std::string(bytes.substr(k + 2, end - k - 2)), bytes[end]);
                k = end + 1;
            } else if (byte == '\r') {
                column = 1;
                ++k;
            } else if (byte == '\n') {
                if (row < rows) ++row;
                else scroll();
                ++k;
            } else {
                ASSERT_GE(byte, 0x20) << "control byte " << int(byte) << " reaches the terminal";
                const Utf8Character c = utf8_character_at(bytes, k);
                ASSERT_GT(c.length, 0u) << "bytes at " << k << " are not UTF-8";
                k += c.length;
                draw(c.code_point);
            }
        }
    }

    void draw(char32_t c) {
        at(row, column) = {c, foreground, background};
        ++characters_drawn;
        if (column < columns) ++column;  // the last column keeps the cursor (no wrap is ever needed)
    }

    void scroll() {
        cells.erase(cells.begin(), cells.begin() + columns);
        cells.resize(std::size_t(rows * columns), TerminalCell{' ', foreground, background});
    }

    void control(const std::string& parameters, char final_byte) {
        if (parameters == "?25" && (final_byte == 'l' || final_byte == 'h')) {
            cursor_shown = final_byte == 'h';
            return;
        }
        std::vector<int> numbers;
        std::size_t start = 0;
        for (;;) {
            std::size_t semicolon = parameters.find(';', start);
            std::string part = parameters.substr(start, semicolon - start);
            numbers.push_back(part.empty() ? 0 : std::stoi(part));
            if (semicolon == std::string::npos) break;
            start = semicolon + 1;
        }
        if (final_byte == 'H') {
            ASSERT_EQ(numbers.size(), 2u) << parameters;
            ASSERT_TRUE(numbers[0] >= 1 && numbers[0] <= rows && numbers[1] >= 1 && numbers[1] <= columns)
                << "cursor sent to row " << numbers[0] << ", column " << numbers[1];
            row = numbers[0];
            column = numbers[1];
        } else if (final_byte == 'J') {
            ASSERT_EQ(numbers[0], 2) << "only erasing the whole display is expected";
            for (auto& cell : cells) cell = {' ', foreground, background};
        } else if (final_byte == 'm') {
            for (int n : numbers) {
                if (n == 0) foreground = background = default_colour;
                else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) foreground = n;
                else if (n >= 40 && n <= 47) background = n;
                else ADD_FAILURE() << "unexpected SGR " << n;
            }
        } else {
            ADD_FAILURE() << "unexpected sequence " << parameters << final_byte;
        }
    }
};

// The terminal's colour numbers: red is 1 and blue is 4 there, the other way round from the
// attribute's colours.
constexpr int terminal_base_colour[8] = {0 /*black*/, 4 /*blue*/,    2 /*green*/, 6 /*cyan*/,
                                         1 /*red*/,   5 /*magenta*/, 3 /*brown*/, 7 /*grey*/};

struct Colours {
    int foreground, background;
};

Colours expected_colours(std::uint8_t attribute) {
    attribute &= 0x7F;
    if (attribute == 0x07) return {default_colour, default_colour};
    const int foreground = attribute & 15, background = attribute >> 4;
    return {(foreground < 8 ? 30 : 90) + terminal_base_colour[foreground & 7], 40 + terminal_base_colour[background]};
}

// Every cell of the terminal shows the screen's cell, and the cursor stands at the screen's.
void expect_terminal_shows(Terminal& t, const TextScreen& s) {
    for (int row = 1; row <= t.rows && row <= 25; ++row)
        for (int column = 1; column <= t.columns && column <= 80; ++column) {
            const Cell cell = s.cell(column, row);
            const TerminalCell shown = t.at(row, column);
            const Colours colours = expected_colours(cell.attribute);
            EXPECT_EQ(shown.character, unicode_from_cp866(static_cast<unsigned char>(cell.character)))
                << "column " << column << ", row " << row;
            EXPECT_EQ(shown.foreground, colours.foreground) << "column " << column << ", row " << row;
            EXPECT_EQ(shown.background, colours.background) << "column " << column << ", row " << row;
        }
    EXPECT_EQ(t.row, s.window().top + s.cursor_row() - 1);
    EXPECT_EQ(t.column, s.window().left + s.cursor_column() - 1);
    EXPECT_TRUE(t.cursor_shown);
    EXPECT_EQ(t.foreground, default_colour) << "a frame leaves the terminal's ordinary colours set";
    EXPECT_EQ(t.background, default_colour);
}

TEST(ScreenRenderer, first_frame_clears_the_terminal_to_its_ordinary_colours) {
    Terminal t(25, 80);
    t.foreground = 31;  // whatever colours the terminal had before
    t.background = 44;
    TextScreen s;
    ScreenRenderer r;
    EXPECT_FALSE(r.started());
    t.feed(r.frame(s, {25, 80}));
    EXPECT_TRUE(r.started());
    expect_terminal_shows(t, s);
    EXPECT_EQ(t.characters_drawn, 0) << "blank cells in attribute 7 are what clearing leaves";
}

// The report's operations, a frame after each, as the console draws them.
TEST(ScreenRenderer, terminal_follows_the_data_report_frame_by_frame) {
    Terminal t(25, 80);
    TextScreen s;
    ScreenRenderer r;
    auto step = [&](auto operation) {
        operation();
        t.feed(r.frame(s, {25, 80}));
    };
    step([&] { s.set_window(20, 5, 60, 20); });
    step([&] { s.set_background(1); });
    step([&] { s.clear_window(); });
    step([&] { s.move_cursor(10, 5); });
    step([&] { s.high_intensity(); });
    step([&] { s.write(cp866("Данные!")); });
    step([&] { s.write("\r\n"); });
    for (int i = 1; i <= 10; ++i) {
        step([&] { s.write("   t=" + std::to_string(i) + "   X1[" + std::to_string(i) + "]=0.5000   X0=1.0"); });
        step([&] { s.write("\r\n"); });
    }
    step([&] { s.set_attribute(95); });
    step([&] { s.write("\r\n"); });
    step([&] { s.write("   eps=0.092891"); });
    step([&] { s.write("\r\n"); });
    expect_terminal_shows(t, s);
    EXPECT_EQ(t.at(19, 20).background, 45);  // window row 15: magenta
    EXPECT_EQ(t.at(19, 23).foreground, 97);  // white text
    EXPECT_EQ(t.at(7, 29).character, U'Д');
    EXPECT_EQ(t.at(7, 29).foreground, 97);
    EXPECT_EQ(t.at(7, 29).background, 44);  // bright on blue
}

TEST(ScreenRenderer, attributes_become_terminal_colours) {
    struct Case {
        int attribute, foreground, background;
    };
    const Case cases[] = {
        {0x07, default_colour, default_colour},  // start-up attribute: ordinary colours
        {0x0F, 97, 40},                          // white on black
        {0x17, 37, 44},                          // light grey on blue
        {0x1F, 97, 44},                          // white on blue
        {95, 97, 45},                            // white on magenta
        {0x4E, 93, 41},                          // yellow on red
        {0x30, 30, 46},                          // black on cyan
        {0x62, 32, 43},                          // green on brown
        {0x79, 94, 47},                          // light blue on light grey
        {0x9F, 97, 44},                          // blinking white on blue: blink not shown
        {0x87, default_colour, default_colour},  // blinking start-up attribute
    };
    for (const Case& c : cases) {
        Terminal t(25, 80);
        TextScreen s;
        ScreenRenderer r;
        t.feed(r.frame(s, {25, 80}));
        s.set_attribute(c.attribute);
        s.write("AB");
        t.feed(r.frame(s, {25, 80}));
        for (int column : {1, 2}) {
            EXPECT_EQ(t.at(1, column).foreground, c.foreground) << "attribute " << c.attribute;
            EXPECT_EQ(t.at(1, column).background, c.background) << "attribute " << c.attribute;
        }
        EXPECT_EQ(t.at(1, 1).character, U'A');
        EXPECT_EQ(t.at(1, 2).character, U'B');
    }
}

TEST(ScreenRenderer, later_frames_draw_only_the_cells_that_changed) {
    Terminal t(25, 80);
    TextScreen s;
    ScreenRenderer r;
    s.set_window(20, 5, 60, 20);
    s.set_background(1);
    s.clear_window();
    t.feed(r.frame(s, {25, 80}));
    EXPECT_EQ(t.characters_drawn, 41 * 16);

    t.characters_drawn = 0;
    t.feed(r.frame(s, {25, 80}));
    EXPECT_EQ(t.characters_drawn, 0) << "nothing changed";

    s.move_cursor(5, 3);
    s.write("Q");
    t.feed(r.frame(s, {25, 80}));
    EXPECT_EQ(t.characters_drawn, 1);
    expect_terminal_shows(t, s);

    t.characters_drawn = 0;
    s.set_attribute(95);
    s.write(std::string(41 * 16, '#'));  // the whole window and one scroll
    t.feed(r.frame(s, {25, 80}));
    EXPECT_EQ(t.characters_drawn, 41 * 16);
    expect_terminal_shows(t, s);
}

TEST(ScreenRenderer, terminal_smaller_than_the_screen_gets_only_the_cells_it_has) {
    Terminal t(12, 40);  // any cursor position beyond it fails the test
    TextScreen s;
    ScreenRenderer r;
    s.set_window(30, 8, 50, 15);
    s.set_background(4);
    s.clear_window();
    s.write(std::string(21 * 3, 'z'));
    t.feed(r.frame(s, {12, 40}));
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 40; ++column) {
            const bool in_window = row >= 8 && column >= 30;
            EXPECT_EQ(t.at(row, column).background, in_window ? 41 : default_colour) << column << "," << row;
            EXPECT_EQ(t.at(row, column).character, in_window && row <= 10 ? U'z' : U' ') << column << "," << row;
        }
}

// A terminal that lost the picture: resized from 40 × 12 to 80 × 25 (its new cells hold junk)
// or written over by the shell while the program was stopped. After draw_all_again() the next
// frame shows the whole screen, though nothing changed on it.
TEST(ScreenRenderer, drawn_all_again_the_terminal_shows_the_whole_screen) {
    TextScreen s;
    ScreenRenderer r;
    s.set_window(20, 5, 60, 20);
    s.set_background(1);
    s.clear_window();
    s.move_cursor(10, 5);
    s.write("Data\r\n");
    Terminal small(12, 40);
    small.feed(r.frame(s, {12, 40}));

    Terminal grown(25, 80);
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 40; ++column) grown.at(row, column) = small.at(row, column);
    grown.at(3, 3).character = U'$';  // the shell's prompt, say
    r.draw_all_again();
    grown.feed(r.frame(s, {25, 80}));
    expect_terminal_shows(grown, s);

    grown.characters_drawn = 0;
    grown.feed(r.frame(s, {25, 80}));
    EXPECT_EQ(grown.characters_drawn, 0) << "once drawn again, frames draw only what changes";
}

TEST(ScreenRenderer, control_bytes_in_cells_never_reach_the_terminal) {
    Terminal t(25, 80);  // a control byte in the output fails the test
    TextScreen s;
    ScreenRenderer r;
    t.feed(r.frame(s, {25, 80}));
    s.write(std::string("\x01\x1b\x7f", 3));
    t.feed(r.frame(s, {25, 80}));
    EXPECT_EQ(t.at(1, 1).character, U'?');
    EXPECT_EQ(t.at(1, 2).character, U'?');
    EXPECT_EQ(t.at(1, 3).character, U'?');
}

TEST(ScreenRenderer, closing_leaves_the_cursor_below_the_window_in_ordinary_colours) {
    struct Case {
        int bottom, expected_row;
        const char* screen_row_1;  // what the terminal's first row shows afterwards
    };
    const Case cases[] = {
        {20, 21, "v"},  // the row below the window
        {25, 25, "w"},  // a window down to the last row: the terminal scrolls up one row
    };
    for (const Case& c : cases) {
        Terminal t(25, 80);
        TextScreen s;
        ScreenRenderer r;
        s.write("v\r\nw");  // rows 1 and 2 of the screen
        s.set_window(20, 5, 60, c.bottom);
        s.set_attribute(95);
        s.clear_window();
        t.feed(r.frame(s, {25, 80}));
        t.foreground = 97;  // as if a frame had been cut short
        t.background = 45;
        t.cursor_shown = false;
        t.feed(r.closing());
        EXPECT_EQ(t.row, c.expected_row) << "window bottom " << c.bottom;
        EXPECT_EQ(t.column, 1);
        EXPECT_EQ(t.foreground, default_colour);
        EXPECT_EQ(t.background, default_colour);
        EXPECT_TRUE(t.cursor_shown);
        EXPECT_EQ(t.at(1, 1).character, char32_t(c.screen_row_1[0])) << "window bottom " << c.bottom;
        EXPECT_EQ(t.at(c.expected_row, 1).character, U' ');
        EXPECT_EQ(t.at(c.expected_row, 1).background, default_colour);
    }
}

}  // namespace
