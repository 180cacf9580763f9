// terminal_image_test.cpp — the chart's size in a terminal, its 4:3 scaling, and its three
// encodings, each read back by independent means: sixel through libsixel's decoder, the kitty
// payload through the tests' own base64 decoder, the text chart cell by cell.
#include "graphics/drivers/terminal_image.hpp"

#include <gtest/gtest.h>
#include <sixel.h>

#include <cstdlib>
#include <map>
#include <random>
#include <regex>

#include "base/palette.hpp"
#include "program_output.hpp"

namespace {

struct GeometryCase {
    const char* what;
    TerminalGeometry terminal;
    ImageLayout image, kitty;
    TextChartLayout text;
};

// Hand computations. xterm 80 × 24 (6 × 13 cells): 480 × 299 pixels of room (a row kept for the
// cursor), 299·4/3 = 398, down to a multiple of 8: 392 × 294, 66 × 23 cells; kitty: 66 columns
// (396 px), 3·396/4 = 297 px → 22.8 rows → 23 (299 px). Text: 23 rows, 4·23·13 / (3·6) = 66.4 →
// 66 columns.
const GeometryCase geometry_cases[] = {
    {"xterm 80 x 24, 6 x 13", {80, 24, 6, 13}, {392, 294, 66, 23}, {396, 299, 66, 23}, {66, 23}},
    // 639 × 378 of room → 504 × 378, 56 × 21 cells; kitty 56 × 21 exactly. Text: 4·21·18/27 = 56.
    {"kitty 71 x 22, 9 x 18", {71, 22, 9, 18}, {504, 378, 56, 21}, {504, 378, 56, 21}, {56, 21}},
    // Room for more than 640 × 480: 640 × 480 in 72 × 27 cells; kitty 72 columns (648 px),
    // 3·648/4 = 486 px = 27 rows. Text: 44 rows want 4·44·18/27 = 117.3 columns.
    {"large 120 x 45, 9 x 18", {120, 45, 9, 18}, {640, 480, 72, 27}, {648, 486, 72, 27}, {117, 44}},
    // No pixel size known: 8 × 16. Room 640 × 384 → 512 × 384 in 64 × 24; text 8·24/3 = 64.
    {"80 x 25 default cells", {80, 25, 8, 16}, {512, 384, 64, 24}, {512, 384, 64, 24}, {64, 24}},
    // Text: 59 rows want 8·59/3 = 157.3 columns.
    {"200 x 60 default cells", {200, 60, 8, 16}, {640, 480, 80, 30}, {640, 480, 80, 30}, {157, 59}},
    // Too narrow for the height: text 64 columns wanted, 40 there, 3·40·8/(4·16) = 15 rows.
    {"40 x 25 default cells", {40, 25, 8, 16}, {320, 240, 40, 15}, {320, 240, 40, 15}, {40, 15}},
    // Square cells, height-bound: room 372 px high → 496 × 372, 42 × 31 cells; kitty: 42 columns
    // want 3·504/4 = 378 px = 31.5 → 32 rows, one too many: 31 rows, 4·372/3 = 496 px → 41 columns.
    {"square cells 100 x 32, 12 x 12", {100, 32, 12, 12}, {496, 372, 42, 31}, {492, 372, 41, 31}, {41, 31}},
    // Room 80 × 32 → 42 → 40 × 30, 5 × 2 cells; kitty 5 columns, 30 px → 1.875 rows → 2, capped at 2.
    // Text: 2 rows want 8·2/3 = 5.3 columns.
    {"tiny 10 x 3", {10, 3, 8, 16}, {40, 30, 5, 2}, {40, 32, 5, 2}, {5, 2}},
};

TEST(TerminalImage, chart_fits_the_terminal_at_4_by_3) {
    for (const GeometryCase& c : geometry_cases) {
        SCOPED_TRACE(c.what);
        const ImageLayout image = fit_image(c.terminal), kitty = fit_kitty_cells(c.terminal);
        const TextChartLayout text = fit_text_chart(c.terminal);
        EXPECT_EQ(image.width, c.image.width);
        EXPECT_EQ(image.height, c.image.height);
        EXPECT_EQ(image.columns, c.image.columns);
        EXPECT_EQ(image.rows, c.image.rows);
        EXPECT_EQ(kitty.columns, c.kitty.columns);
        EXPECT_EQ(kitty.rows, c.kitty.rows);
        EXPECT_EQ(kitty.width, c.kitty.width);
        EXPECT_EQ(kitty.height, c.kitty.height);
        EXPECT_EQ(text.columns, c.text.columns);
        EXPECT_EQ(text.rows, c.text.rows);
    }
}

// Upward the picture is plain nearest-neighbour: canvas row j covers 2.4 picture rows, so the
// rows come in a pattern of 2, 3, 2, 3, 2 (picture row t shows canvas row ⌊(t + ½)·200/480⌋).
TEST(TerminalImage, scaling_up_repeats_rows_two_and_three_times_and_keeps_columns) {
    Canvas canvas;
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) canvas.put_pixel(x, y, (x * 7 + y) % 16);
    const ScaledChart picture = scale_chart(canvas, 640, 480);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    const int first_rows[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6};  // by hand, t = 0..14
    for (int t = 0; t < 15; ++t) EXPECT_EQ(picture.at(3, t), (21 + first_rows[t]) % 16) << "row " << t;
    for (int t = 0; t < 480; ++t)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(picture.at(x, t), canvas.pixel(x, (2 * t + 1) * 200 / 960)) << x << ", " << t;
}

// Downward, a one-pixel line that no picture pixel's centre hits still shows: at 64 × 48 each
// picture pixel stands for the 10 columns and 4 or 5 rows whose centres fall inside it; its own
// centre falls on columns 5, 15, … and rows 2, 6, 10, …, 102, …, so row 101 and column 333 would
// vanish under plain nearest-neighbour.
TEST(TerminalImage, scaling_down_keeps_one_pixel_lines_over_the_background) {
    Canvas canvas;
    canvas.fill(11);
    canvas.line(0, 101, 639, 101, 4, LineStyle::solid);  // picture row 24 covers rows 100..103
    canvas.line(333, 0, 333, 80, 13, LineStyle::solid);  // picture column 33 covers 330..339, rows 0..19 reach 80
    const ScaledChart picture = scale_chart(canvas, 64, 48);
    for (int t = 0; t < 48; ++t) {
        for (int x = 0; x < 64; ++x) {
            int expected = 11;
            if (t == 24) expected = 4;
            else if (x == 33 && t <= 19) expected = 13;
            ASSERT_EQ(picture.at(x, t), expected) << x << ", " << t;
        }
    }
}

// The fixture for the encodings: light cyan with an asymmetric L of red and light magenta near
// the top-left, a yellow block at the bottom-right, and a white pixel in one corner.
Canvas asymmetric_chart() {
    Canvas canvas;
    canvas.fill(11);
    for (int y = 10; y < 60; ++y) canvas.line(20, y, 25, y, 4, LineStyle::solid);     // the L's upright
    for (int y = 55; y < 60; ++y) canvas.line(20, y, 90, y, 13, LineStyle::solid);    // its foot
    for (int y = 150; y < 190; ++y) canvas.line(500, y, 630, y, 14, LineStyle::solid);
    canvas.put_pixel(639, 0, 15);
    canvas.put_pixel(0, 199, 0);
    return canvas;
}

// The sizes of the picture in sixel: every band of 6 rows, every run of columns, the last band
// cut short where the height is no multiple of 6, and a canvas of all 16 colours; each read back
// through libsixel's decoder.
TEST(TerminalImage, sixel_image_decodes_to_the_scaled_canvas_with_the_standard_palette) {
    Canvas all_colours;
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) all_colours.put_pixel(x, y, (x / 3 + y / 7 + x * y) % 16);
    const struct {
        const char* what;
        Canvas canvas;
        ImageLayout layout;
    } cases[] = {
        {"the fixture at 640 x 480", asymmetric_chart(), {640, 480, 80, 30}},
        {"the fixture at 392 x 294", asymmetric_chart(), {392, 294, 66, 23}},
        {"the fixture at 40 x 31, the last band one row", asymmetric_chart(), {40, 31, 5, 2}},
        {"all 16 colours at 640 x 480", all_colours, {640, 480, 80, 30}},
    };
    // The registers in percent: 0 → 0, 0x55 → 33, 0xAA → 67, 0xFF → 100.
    const std::map<int, int> percent = {{0x00, 0}, {0x55, 33}, {0xAA, 67}, {0xFF, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageLayout& layout = c.layout;
        const std::string sixel = sixel_image(c.canvas, layout);
        ASSERT_EQ(sixel.substr(0, 2), "\x1bP") << "a DCS";
        ASSERT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\") << "ended by ST";

        // The picture's colours (the scaling is tested above), each register defined once used.
        const ScaledChart scaled = scale_chart(c.canvas, layout.width, layout.height);
        std::array<bool, 16> used{};
        for (int t = 0; t < layout.height; ++t)
            for (int x = 0; x < layout.width; ++x) used[std::size_t(scaled.at(x, t))] = true;
        for (std::size_t k = 0; k < palette.size(); ++k) {
            std::string entry = "#";  // built in steps: g++ 12 takes "#" + a temporary for an overlapping copy
            entry += std::to_string(k) + ";2;" + std::to_string(percent.at(palette[k].r)) + ";" +
                     std::to_string(percent.at(palette[k].g)) + ";" + std::to_string(percent.at(palette[k].b));
            EXPECT_EQ(sixel.find(entry) != std::string::npos, used[k]) << entry << ": defined where used, only there";
        }

        unsigned char* pixels = nullptr;
        unsigned char* colours = nullptr;
        int width = 0, height = 0, count = 0;
        std::string copy = sixel;
        ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()), int(copy.size()), &pixels, &width,
                                   &height, &colours, &count, nullptr),
                  SIXEL_OK);
        ASSERT_EQ(width, layout.width);
        ASSERT_EQ(height, layout.height);
        // Register k is colour k.
        int differing = 0;
        for (int t = 0; t < layout.height; ++t)
            for (int x = 0; x < layout.width; ++x)
                if (pixels[t * width + x] != scaled.at(x, t)) ++differing;
        EXPECT_EQ(differing, 0);
        if (layout.width == 640 && layout.height == 480) {  // nearest-neighbour, by hand
            differing = 0;
            for (int t = 0; t < 480; ++t)
                for (int x = 0; x < 640; ++x)
                    if (pixels[t * 640 + x] != c.canvas.pixel(x, (2 * t + 1) * 200 / 960)) ++differing;
            EXPECT_EQ(differing, 0);
        }
        std::free(pixels);
        std::free(colours);
    }
}

TEST(TerminalImage, kitty_image_carries_the_png_in_chunks_with_its_placement_in_cells) {
    std::mt19937 random(12);
    for (std::size_t size : {0u, 1u, 2u, 3u, 3071u, 3072u, 3073u, 10000u}) {  // 3072 bytes are 4096 digits
        SCOPED_TRACE("payload of " + std::to_string(size) + " bytes");
        std::string png(size, '\0');
        for (char& byte : png) byte = char(random() & 0xFF);
        const std::string sequence = kitty_image(png, ImageLayout{639, 486, 71, 27});

        const std::regex command("\x1b_G([^;\x1b]*);([A-Za-z0-9+/=]*)\x1b\\\\");
        std::string payload, rest = sequence;
        std::vector<std::string> controls;
        std::vector<std::size_t> lengths;
        std::smatch match;
        while (std::regex_search(rest, match, command, std::regex_constants::match_continuous)) {
            controls.push_back(match[1]);
            lengths.push_back(std::size_t(match[2].length()));
            payload += match[2];
            rest = match.suffix();
        }
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            if (k + 1 < lengths.size()) EXPECT_EQ(lengths[k], 4096u) << "chunk " << k << " is not the last";
            else EXPECT_LE(lengths[k], 4096u) << "the last chunk";
        }
        EXPECT_EQ(rest, "") << "only graphics commands";
        ASSERT_FALSE(controls.empty());
        // The keys whose defaults do not serve: a PNG (f=100) shown at once (a=T), no reply (q=2),
        // the cursor kept (C=1), over 71 × 27 cells; m=1 before every chunk but the last, where
        // more than one.
        const std::string placement = "a=T,f=100,q=2,C=1,c=71,r=27";
        const bool one = controls.size() == 1;
        for (std::size_t k = 0; k < controls.size(); ++k) {
            const std::string more = one ? "" : k + 1 < controls.size() ? "m=1" : "m=0";
            EXPECT_EQ(controls[k], k == 0 ? placement + (one ? "" : ",") + more : more) << "chunk " << k;
        }
        EXPECT_EQ(controls.size(), std::max<std::size_t>(1, (4 * ((size + 2) / 3) + 4095) / 4096));
        EXPECT_EQ(base64_decoded(payload), png);
    }
}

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

TEST(TerminalImage, text_chart_cells_show_the_upper_pixel_over_the_lower_one) {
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

TEST(TerminalImage, passthrough_doubles_every_escape_inside_tmux_s_wrapper) {
    EXPECT_EQ(tmux_passthrough("\x1b_Gq=2;AA\x1b\\"), "\x1bPtmux;\x1b\x1b_Gq=2;AA\x1b\x1b\\\x1b\\");
}

}  // namespace
