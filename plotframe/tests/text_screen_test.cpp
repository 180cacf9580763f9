// text_screen_test.cpp — the 80 × 25 text screen: window, cursor, wrapping, scrolling and the
// attribute, checked cell by cell.
#include "console/text_screen.hpp"

#include "plotframe/cp866.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::uint8_t grey_on_black = 0x07;   // the start-up attribute
constexpr std::uint8_t grey_on_blue = 0x17;    // after set_background(1)
constexpr std::uint8_t white_on_blue = 0x1F;   // after high_intensity()
constexpr std::uint8_t white_on_magenta = 95;  // set_attribute(95)

// The characters of screen row `row`, columns from..to.
std::string row_text(const TextScreen& s, int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column) text += s.cell(column, row).character;
    return text;
}

// Fails for every cell of row `row`, columns from..to, whose attribute is not `attribute`.
void expect_attribute(const TextScreen& s, int row, int from, int to, std::uint8_t attribute) {
    for (int column = from; column <= to; ++column)
        EXPECT_EQ(s.cell(column, row).attribute, attribute) << "column " << column << ", row " << row;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string line(text);
    line.resize(width, ' ');
    return line;
}

TEST(TextScreen, starts_blank_in_light_grey_on_black_with_the_whole_screen_as_window) {
    TextScreen s;
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(row_text(s, row, 1, 80), std::string(80, ' ')) << "row " << row;
        expect_attribute(s, row, 1, 80, grey_on_black);
    }
    EXPECT_EQ(s.attribute(), grey_on_black);
    EXPECT_EQ(s.window().left, 1);
    EXPECT_EQ(s.window().top, 1);
    EXPECT_EQ(s.window().right, 80);
    EXPECT_EQ(s.window().bottom, 25);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 1);
    s.high_intensity();
    EXPECT_EQ(s.attribute(), 0x0F);  // white on black
}

// The data report's operations in their order, with the values the report shows; the window
// then holds, counted in window rows: 1, 2 blank blue; 3 the heading from column 10, bright;
// 4 to 13 the ten lines, bright on blue; 14 blank blue; 15 the eps line white on magenta
// across the row; 16 blank magenta with the cursor at its start.
TEST(TextScreen, data_report_leaves_the_rows_of_its_table_after_two_scrolls) {
    const std::array<std::string_view, 11> samples = {"",       "0.1060", "0.4678", "0.8912",
                                                      "1.1909", "1.2989", "1.2453", "1.1168",
                                                      "0.9929", "0.9204", "0.9073"};
    TextScreen s;
    s.set_window(20, 5, 60, 20);
    s.set_background(1);
    s.clear_window();
    s.move_cursor(10, 5);
    s.high_intensity();
    s.write(cp866("Данные!"));
    s.write("\r\n");
    for (int i = 1; i <= 10; ++i) {
        s.write("   t=");
        s.write(std::to_string(i));
        s.write("   ");
        s.write("X1[");
        s.write(std::to_string(i));
        s.write("]=");
        s.write(samples[std::size_t(i)]);
        s.write("   ");
        s.write("X0=");
        s.write("1.0");
        s.write("\r\n");
    }
    s.set_attribute(95);
    s.write("\r\n");
    s.write("   ");
    s.write("eps=");
    s.write("0.092891");
    s.write("\r\n");

    const int left = 20, right = 60, top = 5;
    auto screen_row = [&](int window_row) { return top + window_row - 1; };
    const std::string blank(41, ' ');
    for (int window_row : {1, 2, 14}) {
        EXPECT_EQ(row_text(s, screen_row(window_row), left, right), blank) << "window row " << window_row;
        expect_attribute(s, screen_row(window_row), left, right, grey_on_blue);
    }

    // Window row 3: nine cleared cells, then the heading in bright, then cleared cells.
    const std::string heading = std::string(cp866("Данные!"));
    EXPECT_EQ(row_text(s, screen_row(3), left, right), padded(std::string(9, ' ') + heading, 41));
    expect_attribute(s, screen_row(3), left, left + 8, grey_on_blue);
    expect_attribute(s, screen_row(3), left + 9, left + 15, white_on_blue);
    expect_attribute(s, screen_row(3), left + 16, right, grey_on_blue);

    for (int i = 1; i <= 10; ++i) {
        const std::string line = "   t=" + std::to_string(i) + "   X1[" + std::to_string(i) +
                                 "]=" + std::string(samples[std::size_t(i)]) + "   X0=1.0";
        const int row = screen_row(3 + i);
        EXPECT_EQ(row_text(s, row, left, right), padded(line, 41)) << "line " << i;
        const int end = left + int(line.size()) - 1;
        expect_attribute(s, row, left, end, white_on_blue);
        expect_attribute(s, row, end + 1, right, grey_on_blue);
    }
    EXPECT_EQ(row_text(s, screen_row(8), left, left + 29), "   t=5   X1[5]=1.2989   X0=1.0");
    EXPECT_EQ(row_text(s, screen_row(13), left, left + 31), "   t=10   X1[10]=0.9073   X0=1.0");

    EXPECT_EQ(row_text(s, screen_row(15), left, right), padded("   eps=0.092891", 41));
    expect_attribute(s, screen_row(15), left, right, white_on_magenta);
    EXPECT_EQ(row_text(s, screen_row(16), left, right), blank);
    expect_attribute(s, screen_row(16), left, right, white_on_magenta);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 16);

    // Nothing outside the window was touched.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            if (row >= 5 && row <= 20 && column >= left && column <= right) continue;
            EXPECT_EQ(s.cell(column, row), Cell{}) << "column " << column << ", row " << row;
        }
}

TEST(TextScreen, text_reaching_the_right_edge_goes_on_at_the_start_of_the_next_row) {
    TextScreen s;
    s.set_window(10, 2, 13, 4);  // 4 columns, 3 rows
    s.write("ABCDEF");
    EXPECT_EQ(row_text(s, 2, 9, 14), " ABCD ");
    EXPECT_EQ(row_text(s, 3, 9, 14), " EF   ");
    EXPECT_EQ(s.cursor_column(), 3);
    EXPECT_EQ(s.cursor_row(), 2);
    // Exactly filling a row leaves the cursor at the start of the next one.
    s.write("GH");
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 3);
}

TEST(TextScreen, filling_the_bottom_right_cell_scrolls_the_window) {
    TextScreen s;
    s.set_window(10, 2, 12, 3);  // 3 columns, 2 rows
    s.write("ABCDEF");           // F lands in the bottom-right cell: the window scrolls at once
    EXPECT_EQ(row_text(s, 2, 10, 12), "DEF");
    EXPECT_EQ(row_text(s, 3, 10, 12), "   ");
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 2);
    s.write("G");
    EXPECT_EQ(row_text(s, 3, 10, 12), "G  ");
}

TEST(TextScreen, line_end_on_the_bottom_row_scrolls_the_window_in_the_current_attribute) {
    TextScreen s;
    s.write("0123456789ABCDEF");  // a row above the window, kept by every scroll
    s.set_window(3, 2, 6, 4);     // screen rows 2 to 4, columns 3 to 6
    s.set_background(1);
    s.clear_window();
    s.write("ab\r\ncd\r\nef");
    s.set_attribute(0x4E);        // yellow on red
    s.write("\r\n");
    EXPECT_EQ(row_text(s, 1, 1, 16), "0123456789ABCDEF");
    EXPECT_EQ(row_text(s, 2, 1, 8), "  cd    ");
    EXPECT_EQ(row_text(s, 3, 1, 8), "  ef    ");
    EXPECT_EQ(row_text(s, 4, 1, 8), "        ");
    expect_attribute(s, 2, 3, 6, grey_on_blue);
    expect_attribute(s, 3, 3, 6, grey_on_blue);
    expect_attribute(s, 4, 3, 6, 0x4E);  // the new bottom row: the current attribute, not the cleared one
    for (int row = 2; row <= 4; ++row) {  // cells beside the window stay as they were
        EXPECT_EQ(s.cell(2, row), Cell{}) << "row " << row;
        EXPECT_EQ(s.cell(7, row), Cell{}) << "row " << row;
    }
    EXPECT_EQ(s.cell(1, 5), Cell{});
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 3);
}

TEST(TextScreen, control_characters_move_the_cursor_without_drawing) {
    TextScreen s;
    s.set_window(5, 5, 20, 10);
    s.write("abc\ndef");          // LF: one row down, same column
    EXPECT_EQ(row_text(s, 5, 5, 12), "abc     ");
    EXPECT_EQ(row_text(s, 6, 5, 12), "   def  ");
    s.write("\rX");               // CR: back to column 1
    EXPECT_EQ(row_text(s, 6, 5, 12), "X  def  ");
    s.write("\b\b\bY");           // Backspace stops at column 1
    EXPECT_EQ(row_text(s, 6, 5, 12), "Y  def  ");
    s.write("\a");                // the bell takes no cell
    EXPECT_EQ(s.cursor_column(), 2);
    EXPECT_EQ(s.cell(6, 6).character, ' ');
}

TEST(TextScreen, cursor_moves_within_the_window_and_ignores_positions_outside_it) {
    struct Case {
        int column, row, expected_column, expected_row;
    };
    const Case cases[] = {
        {1, 1, 1, 1},   {41, 16, 41, 16}, {10, 5, 10, 5},   // inside
        {0, 3, 7, 2},   {42, 3, 7, 2},    {3, 0, 7, 2},     // outside: ignored
        {3, 17, 7, 2},  {-1, -1, 7, 2},
    };
    for (const Case& c : cases) {
        TextScreen s;
        s.set_window(20, 5, 60, 20);
        s.move_cursor(7, 2);
        s.move_cursor(c.column, c.row);
        EXPECT_EQ(s.cursor_column(), c.expected_column) << "move_cursor(" << c.column << ", " << c.row << ")";
        EXPECT_EQ(s.cursor_row(), c.expected_row) << "move_cursor(" << c.column << ", " << c.row << ")";
    }
    TextScreen s;
    s.set_window(20, 5, 60, 20);
    s.move_cursor(10, 5);
    s.write("Q");
    EXPECT_EQ(s.cell(29, 9).character, 'Q');  // window column 10, row 5 is screen column 29, row 9
}

TEST(TextScreen, attribute_operations_follow_their_bit_rules) {
    struct Case {
        const char* name;
        int start;
        void (*operation)(TextScreen&);
        int expected;
    };
    const Case cases[] = {
        {"background 1 on light grey", 0x07, [](TextScreen& s) { s.set_background(1); }, 0x17},
        {"background keeps foreground and blink", 0x8E, [](TextScreen& s) { s.set_background(5); }, 0xDE},
        {"background replaces the old one", 0x3F, [](TextScreen& s) { s.set_background(0); }, 0x0F},
        {"background takes colour and 7", 0x07, [](TextScreen& s) { s.set_background(9); }, 0x17},
        {"high intensity sets bit 3", 0x17, [](TextScreen& s) { s.high_intensity(); }, 0x1F},
        {"high intensity twice", 0x1F, [](TextScreen& s) { s.high_intensity(); }, 0x1F},
        {"set attribute", 0x1F, [](TextScreen& s) { s.set_attribute(95); }, 95},
        {"set attribute keeps the low byte", 0x07, [](TextScreen& s) { s.set_attribute(0x1A5); }, 0xA5},
    };
    for (const Case& c : cases) {
        TextScreen s;
        s.set_attribute(c.start);
        c.operation(s);
        EXPECT_EQ(s.attribute(), c.expected) << c.name;
    }
}

TEST(TextScreen, clear_window_fills_only_the_window_and_homes_the_cursor) {
    TextScreen s;
    s.write(std::string(80 * 3, 'x'));  // rows 1 to 3 full
    s.set_window(2, 2, 4, 3);
    s.move_cursor(3, 2);
    s.set_attribute(0x2E);
    s.clear_window();
    EXPECT_EQ(row_text(s, 1, 1, 6), "xxxxxx");
    EXPECT_EQ(row_text(s, 2, 1, 6), "x   xx");
    EXPECT_EQ(row_text(s, 3, 1, 6), "x   xx");
    expect_attribute(s, 2, 2, 4, 0x2E);
    expect_attribute(s, 3, 2, 4, 0x2E);
    expect_attribute(s, 2, 5, 6, grey_on_black);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 1);
}

TEST(TextScreen, window_outside_the_screen_is_ignored) {
    struct Case {
        int left, top, right, bottom;
    };
    const Case rejected[] = {{0, 1, 10, 10}, {1, 0, 10, 10}, {10, 1, 9, 10}, {1, 10, 10, 9},
                             {1, 1, 81, 10}, {1, 1, 10, 26}};
    for (const Case& c : rejected) {
        TextScreen s;
        s.set_window(20, 5, 60, 20);
        s.move_cursor(3, 4);
        s.set_window(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(s.window().left, 20) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        EXPECT_EQ(s.window().bottom, 20) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        EXPECT_EQ(s.cursor_column(), 3);
        EXPECT_EQ(s.cursor_row(), 4);
    }
    TextScreen s;
    s.move_cursor(30, 12);
    s.set_window(80, 25, 80, 25);  // a single cell is a window
    EXPECT_EQ(s.window().left, 80);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 1);
}

}  // namespace
