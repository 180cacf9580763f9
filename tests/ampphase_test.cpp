// ampphase run as a user runs it: Enter on standard input, the two charts read back from their PNG.
//
// The expected curve comes from an independent evaluation of
// W(jw) = (0.202·jw + 0.405) / (0.18·(jw)³ + 0.9·(jw)² + 1.2025·jw + 0.405) in complex arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"

namespace {
// One point of the sweep: the frequency it is computed at, W(jw) there, the phase after the
// sign rules, and the two pixels it is plotted at (with w already advanced by 0.01).
struct SweepPoint {
    double w, R, I, M, F;
    int x, amplitude_y, phase_y;
};

// The sweep as the charts describe it: w a running sum of 0.01 from 0 while w <= 10, the phase
// arctan(I/R) for I < 0 < R, arctan(I/R) - 3.14 for I < 0 and R < 0, and otherwise the previous
// phase (0 before the first point).
std::vector<SweepPoint> reference_sweep() {
    std::vector<SweepPoint> points;
    double F = 0;
    for (double w = 0; w <= 10;) {
        const std::complex<double> s(0, w);
        const std::complex<double> W = (0.202 * s + 0.405) / (((0.18 * s + 0.9) * s + 1.2025) * s + 0.405);
        const double R = W.real(), I = W.imag();
        if (I < 0 && R > 0) F = std::atan(I / R);
        if (I < 0 && R < 0) F = std::atan(I / R) - 3.14;
        const double plotted_w = w + 0.01;
        points.push_back({w, R, I, std::abs(W), F, 40 + int(std::lround(40 * plotted_w)),
                          90 - int(std::lround(50 * std::abs(W))), 120 - int(std::lround(19 * F))});
        w = plotted_w;
    }
    return points;
}

const std::vector<SweepPoint>& sweep() {
    static const std::vector<SweepPoint> points = reference_sweep();
    return points;
}

using Pixel = std::pair<int, int>;  // x, y

// Every pixel the sweep paints red, on both charts.
const std::set<Pixel>& curve_pixels() {
    static const std::set<Pixel> pixels = [] {
        std::set<Pixel> result;
        for (const SweepPoint& p : sweep()) {
            result.insert({p.x, p.amplitude_y});
            result.insert({p.x, p.phase_y});
        }
        return result;
    }();
    return pixels;
}

// The character cells of the two five-character titles at (230, 20) and (230, 100).
bool in_a_title(int x, int y) { return x >= 230 && x <= 269 && ((y >= 20 && y <= 27) || (y >= 100 && y <= 107)); }

// The pixels of one colour in the 8 × 8 cell with its top-left corner at (x, y), one bit each.
std::uint64_t cell(const PngImage& image, int x, int y, int colour) {
    std::uint64_t bits = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (image.at(x + column, y + row) == colour) bits |= std::uint64_t(1) << (row * 8 + column);
    return bits;
}

struct AmpphaseRun : testing::Test {
    std::string png = temporary_path("ampphase.png");
    RunResult run = run_program("ampphase", "\n", {{"PLOTFRAME_PNG", png}});
    PngImage image = read_png(png);
};

TEST_F(AmpphaseRun, ends_normally_and_silently_with_the_chart) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(image.ok) << image.why;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.count(light_cyan) + image.count(light_magenta) + image.count(red), 640 * 200)
        << "only the background, the frame colour and red are used";
}

TEST_F(AmpphaseRun, documented_points_are_red) {
    ASSERT_TRUE(image.ok) << image.why;
    struct Case {
        int x, y;
        const char* what;
    };
    const Case cases[] = {
        {40, 40, "amplitude at w = 0, on the M axis"},
        {40, 120, "phase at w = 0, on the corner of the phase chart's axes"},
        {80, 70, "amplitude at w = 1"},
        {80, 150, "phase at w = 1"},
        {120, 81, "amplitude at w = 2"},
        {120, 159, "phase at w = 2"},
        {440, 89, "amplitude at the last point"},
        {440, 174, "phase at the last point"},
    };
    for (const Case& c : cases) EXPECT_EQ(image.at(c.x, c.y), red) << c.what << " at " << c.x << "," << c.y;
}

TEST_F(AmpphaseRun, phase_passes_minus_90_degrees_where_R_changes_sign) {
    ASSERT_TRUE(image.ok) << image.why;
    // The points computed at w = 1.01 and w = 1.02, the only two plotted in column 81.
    const SweepPoint& before = sweep()[101];
    const SweepPoint& after = sweep()[102];
    ASSERT_NEAR(before.w, 1.01, 1e-9);
    ASSERT_NEAR(after.w, 1.02, 1e-9);
    EXPECT_NEAR(before.R, 0.001626, 1e-6);  // first rule
    EXPECT_NEAR(before.F, -1.566674, 1e-6);
    EXPECT_NEAR(after.R, -0.001358, 1e-6);  // second rule
    EXPECT_NEAR(after.F, -1.572682, 1e-6);
    ASSERT_EQ(before.x, 81);
    ASSERT_EQ(after.x, 81);

    EXPECT_EQ(image.at(81, before.phase_y), red) << "row " << before.phase_y;
    EXPECT_EQ(image.at(81, after.phase_y), red) << "row " << after.phase_y;
    std::set<int> expected_rows = {before.amplitude_y, before.phase_y, after.amplitude_y, after.phase_y};
    std::set<int> red_rows;
    for (int y = 0; y < 200; ++y)
        if (image.at(81, y) == red) red_rows.insert(y);
    EXPECT_EQ(red_rows, expected_rows);
}

TEST_F(AmpphaseRun, every_point_lies_at_M_and_F_of_W_of_jw) {
    ASSERT_TRUE(image.ok) << image.why;
    ASSERT_EQ(sweep().size(), 1001u);
    for (const SweepPoint& p : sweep()) {
        EXPECT_EQ(image.at(p.x, p.amplitude_y), red)
            << "amplitude at w = " << p.w << ", pixel " << p.x << "," << p.amplitude_y;
        EXPECT_EQ(image.at(p.x, p.phase_y), red) << "phase at w = " << p.w << ", pixel " << p.x << "," << p.phase_y;
    }
    // And nothing else is red but the titles: no joining lines, no point beyond the last.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (image.at(x, y) == red && !in_a_title(x, y)) {
                EXPECT_TRUE(curve_pixels().count({x, y})) << "stray red pixel at " << x << "," << y;
            }
    for (int y = 0; y < 200; ++y)
        for (int x = 441; x < 640; ++x)
            EXPECT_NE(image.at(x, y), red) << "red right of column 440 at " << x << "," << y;
}

TEST_F(AmpphaseRun, axes_and_ticks_are_light_magenta_under_the_curve) {
    ASSERT_TRUE(image.ok) << image.why;
    struct Segment {
        int x1, y1, x2, y2;
        const char* what;
    };
    std::vector<Segment> segments = {
        {40, 20, 40, 90, "M axis"},
        {40, 90, 500, 90, "w axis of the amplitude chart"},
        {40, 110, 40, 199, "F axis, cut at the bottom edge"},
        {40, 120, 500, 120, "w axis of the phase chart"},
    };
    for (int k = 1; k <= 3; ++k) segments.push_back({37, 90 + 30 * k, 40, 90 + 30 * k, "F tick"});
    for (int k = 1; k <= 7; ++k) segments.push_back({37, 100 - 10 * k, 40, 100 - 10 * k, "M tick"});
    for (int k = 1; k <= 5; ++k) {
        segments.push_back({40 + 80 * k, 90, 40 + 80 * k, 93, "w tick of the amplitude chart"});
        segments.push_back({40 + 80 * k, 120, 40 + 80 * k, 123, "w tick of the phase chart"});
    }
    for (const Segment& s : segments)
        for (int x = s.x1; x <= s.x2; ++x)
            for (int y = s.y1; y <= s.y2; ++y) {
                int expected = curve_pixels().count({x, y}) ? red : light_magenta;
                EXPECT_EQ(image.at(x, y), expected) << s.what << " at " << x << "," << y;
            }
    // The ticks are 4 pixels long: the next pixel beyond each is background.
    std::vector<Pixel> beyond_ticks = {{36, 120}, {36, 150}};
    for (int k = 1; k <= 7; ++k) beyond_ticks.push_back({36, 100 - 10 * k});
    for (int k = 1; k <= 5; ++k) {
        beyond_ticks.push_back({40 + 80 * k, 94});
        beyond_ticks.push_back({40 + 80 * k, 124});
    }
    for (const Pixel& p : beyond_ticks)
        EXPECT_EQ(image.at(p.first, p.second), light_cyan) << "beyond a tick at " << p.first << "," << p.second;
    // Left of the M axis and of the F axis, between the ticks, lies background.
    EXPECT_EQ(image.at(39, 85), light_cyan);
    EXPECT_EQ(image.at(39, 135), light_cyan);
    EXPECT_EQ(image.at(39, 199), light_cyan);
}

TEST_F(AmpphaseRun, scale_labels_follow_their_tables) {
    ASSERT_TRUE(image.ok) << image.why;
    // Cells that show the same character must look alike; each group is named by its character.
    struct Group {
        const char* character;
        std::vector<Pixel> cells;
    };
    const Group groups[] = {
        {"0", {{10, 90}, {10, 70}, {10, 50}, {26, 40}, {5, 120}, {21, 150}, {29, 180}, {448, 100}, {448, 130}}},
        {"1", {{10, 40}, {10, 30}, {13, 180}, {440, 100}, {440, 130}}},
        {"2", {{26, 30}, {120, 100}, {120, 130}}},
        {"4", {{26, 70}, {200, 100}, {200, 130}}},
        {"6", {{280, 100}, {280, 130}}},
        {"8", {{26, 50}, {21, 180}, {360, 100}, {360, 130}}},
        {".", {{18, 70}, {18, 50}, {18, 40}, {18, 30}}},
        {"-", {{5, 150}, {5, 180}}},
        {"9", {{13, 150}}},
    };
    std::vector<std::uint64_t> shapes;
    for (const Group& g : groups) {
        std::uint64_t first = cell(image, g.cells[0].first, g.cells[0].second, light_magenta);
        EXPECT_NE(first, 0u) << "\"" << g.character << "\" at " << g.cells[0].first << "," << g.cells[0].second;
        for (const Pixel& c : g.cells)
            EXPECT_EQ(cell(image, c.first, c.second, light_magenta), first)
                << "\"" << g.character << "\" at " << c.first << "," << c.second;
        shapes.push_back(first);
    }
    for (std::size_t a = 0; a < shapes.size(); ++a)
        for (std::size_t b = a + 1; b < shapes.size(); ++b)
            EXPECT_NE(shapes[a], shapes[b]) << groups[a].character << " and " << groups[b].character;

    // The ticks for M = 0.2 (row 80) and 0.6 (row 60) carry no visible label; nor does any cell
    // after the single "0" of the M scale.
    for (int y : {80, 60})
        for (int x = 10; x < 34; x += 8)
            EXPECT_EQ(cell(image, x, y, light_magenta), 0u) << "label cell " << x << "," << y;
    EXPECT_EQ(cell(image, 18, 90, light_magenta), 0u);
    EXPECT_EQ(cell(image, 26, 90, light_magenta), 0u);
}

TEST_F(AmpphaseRun, arrowheads_and_axis_captions_are_drawn) {
    ASSERT_TRUE(image.ok) << image.why;
    // The two ">" cells sit alike on their axes, as do the two "w" captions beside them.
    EXPECT_EQ(cell(image, 497, 87, light_magenta), cell(image, 497, 117, light_magenta));
    std::uint64_t axis_row = std::uint64_t(0x0F) << (3 * 8);  // row 3 of the cell, columns 0 to 3
    EXPECT_NE(cell(image, 497, 87, light_magenta) & ~axis_row, 0u) << "\">\" beside the amplitude w axis";
    EXPECT_NE(cell(image, 510, 90, light_magenta), 0u);
    EXPECT_EQ(cell(image, 510, 90, light_magenta), cell(image, 510, 120, light_magenta));
    EXPECT_NE(cell(image, 20, 20, light_magenta), 0u) << "\"M\"";
    EXPECT_NE(cell(image, 510, 90, light_magenta), cell(image, 20, 20, light_magenta));

    // The carets: ink off the axis column (column 3 of the cell) and off the row the "F" caption
    // shares with the lower one.
    std::uint64_t axis_column = 0, top_row = 0xFF;
    for (int row = 0; row < 8; ++row) axis_column |= std::uint64_t(1) << (row * 8 + 3);
    EXPECT_NE(cell(image, 37, 17, light_magenta) & ~axis_column, 0u) << "\"^\" on the M axis";
    EXPECT_NE(cell(image, 37, 107, light_magenta) & ~axis_column & ~top_row, 0u) << "\"^\" on the F axis";
    // "F" above the phase chart, left of its caret: rows 100 to 106 of columns 41 to 47.
    int ink = 0;
    for (int y = 100; y <= 106; ++y)
        for (int x = 41; x <= 47; ++x) ink += image.at(x, y) == light_magenta;
    EXPECT_GT(ink, 0) << "\"F\"";
}

TEST_F(AmpphaseRun, titles_are_five_cells_wide_with_blank_separators) {
    ASSERT_TRUE(image.ok) << image.why;
    // Above row 40 and between rows 90 and 119 no curve passes: every red pixel there is a title's.
    for (int y = 0; y < 200; ++y) {
        if (!(y < 40 || (y > 90 && y < 120))) continue;
        for (int x = 0; x < 640; ++x)
            if (image.at(x, y) == red) {
                EXPECT_TRUE(in_a_title(x, y)) << "red outside the title cells at " << x << "," << y;
            }
    }
    for (int top : {20, 100}) {
        for (int k : {0, 2, 4})
            EXPECT_NE(cell(image, 230 + 8 * k, top, red), 0u) << "letter " << k + 1 << " of the title at row " << top;
        for (int k : {1, 3})
            EXPECT_EQ(cell(image, 230 + 8 * k, top, red), 0u) << "blank " << k + 1 << " of the title at row " << top;
    }
    // "А Ч Х" and "Ф Ч Х": the same last two letters, different first ones.
    EXPECT_NE(cell(image, 230, 20, red), cell(image, 230, 100, red));
    EXPECT_EQ(cell(image, 246, 20, red), cell(image, 246, 100, red));
    EXPECT_EQ(cell(image, 262, 20, red), cell(image, 262, 100, red));
    EXPECT_NE(cell(image, 246, 20, red), cell(image, 262, 20, red));
}

TEST_F(AmpphaseRun, nothing_is_drawn_right_of_column_517) {
    ASSERT_TRUE(image.ok) << image.why;
    for (int y = 0; y < 200; ++y)
        for (int x = 518; x < 640; ++x) EXPECT_EQ(image.at(x, y), light_cyan) << "at " << x << "," << y;
}

TEST(AmpphaseWithoutDisplay, says_graphics_hardware_not_detected_and_ends_normally) {
    RunResult run = run_program("ampphase", "\n", {}, 10);  // no DISPLAY, no PLOTFRAME_PNG
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Graphics hardware not detected\r\n");
}
}  // namespace
