// text_chart_test.cpp — the text chart read back cell by cell as a terminal emulator and as the
// Linux console show it (tests/support's model of their SGR rules).
#include "graphics/drivers/terminal/text_chart.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>

#include "program_output.hpp"

namespace {

// Each fixture gives picture row t (of 48) and cell column x (of 64) a colour; the canvas rows
// whose centres fall in picture row t (⌊(y + ½)·48/200⌋ = t) and the 10 canvas columns of each
// cell take it, so nothing dropped could win over another colour. The cells come out plain (both
// halves one colour), two-coloured with every pair of neighbouring colours, and with every kind
// of pair: light over light, dark over dark, light over dark and back.
struct TextFixture {
    const char* what;
    int (*colour)(int x, int t);
};
const TextFixture text_fixtures[] = {
    {"neighbouring colours", [](int x, int t) { return (x / 4 + t) % 16; }},
    {"plain cells in runs of 4", [](int x, int t) { return (x / 4 + t / 2 * 3) % 16; }},
    {"every kind of pair", [](int x, int t) { return t % 2 == 0 ? x / 4 % 16 : (x / 4 * 7 + 3 + t) % 16; }},
};

TEST(TextChartCells, text_chart_cells_show_the_upper_pixel_over_the_lower_one) {
    const TextChartLayout layout{64, 24};
    for (const TextFixture& fixture : text_fixtures) {
        Canvas canvas;
        for (int y = 0; y < Canvas::height; ++y)
            for (int x = 0; x < Canvas::width; ++x) canvas.put_pixel(x, y, fixture.colour(x / 10, (2 * y + 1) * 48 / 400));
        for (const auto& [colours, rule] : {std::pair{TextColours::sgr16, SgrRule::emulator},
                                            std::pair{TextColours::linux_console, SgrRule::linux_console}}) {
            SCOPED_TRACE(std::string(fixture.what) + (rule == SgrRule::linux_console ? ", Linux console" : ""));
            const std::string text = text_chart(canvas, layout, colours);
            const auto cells = text_chart_cells(text, rule);
            ASSERT_EQ(cells.size(), 24u);
            for (int row = 0; row < 24; ++row) {
                ASSERT_EQ(cells[std::size_t(row)].size(), 64u) << "row " << row;
                for (int x = 0; x < 64; ++x) {
                    const TextChartCell want{fixture.colour(x, 2 * row), fixture.colour(x, 2 * row + 1)};
                    const TextChartCell& seen = cells[std::size_t(row)][std::size_t(x)];
                    ASSERT_EQ(seen, want) << "cell " << x << ", " << row << " shows " << seen.upper << " over " << seen.lower;
                }
            }
            EXPECT_EQ(count_of(text, "\x1b[0m\r\n"), 24u) << "each row ended by a reset";
            const std::regex piece("\x1b\\[[0-9;]*m| |\u2580|\u2584|\u2588|\r\n");
            EXPECT_EQ(std::regex_replace(text, piece, ""), "") << "nothing but cells, their colours and line ends";
            if (rule == SgrRule::linux_console) {
                const std::regex light_background("\x1b\\[(?:[0-9]+;)*10[0-7][;m]");
                EXPECT_FALSE(std::regex_search(text, light_background)) << "SGR 100–107, which the console shows dark";
            }
        }
    }
}

}  // namespace
