// window_picture_test.cpp — the window's scaling rule, the desktop's scale, the size at start and
// the notice in the title. The rule is checked against a computation of its own: each device
// pixel's centre mapped into the canvas in floating point, the canvas pixel it lands in.
#include "graphics/drivers/window/window_picture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "graphics/drivers/window/window_notice.hpp"

namespace {
struct LayoutCase {
    int width, height;                  // the drawing area
    int x, y, area_width, area_height;  // where the 4:3 picture lies, by hand
};

// The canvas pixel under each device pixel's centre, the spans gathered from that.
std::vector<int> starts_by_centres(int length, int count) {
    std::vector<int> starts(std::size_t(count) + 1, length);
    for (int d = length - 1; d >= 0; --d) {
        const int index = int(std::floor((d + 0.5) * count / length));
        for (int k = 0; k <= index && k < count; ++k) starts[std::size_t(k)] = std::min(starts[std::size_t(k)], d);
    }
    return starts;
}

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, places_the_4_by_3_area_and_gives_each_canvas_pixel_the_device_pixels_whose_centres_fall_in_it) {
    const LayoutCase c = GetParam();
    const WindowPictureLayout layout = window_picture_layout(c.width, c.height);
    EXPECT_EQ(layout.x, c.x);
    EXPECT_EQ(layout.y, c.y);
    EXPECT_EQ(layout.width, c.area_width);
    EXPECT_EQ(layout.height, c.area_height);
    const std::vector<int> columns = starts_by_centres(c.area_width, Canvas::width);
    const std::vector<int> rows = starts_by_centres(c.area_height, Canvas::height);
    EXPECT_EQ(std::vector<int>(layout.column_starts.begin(), layout.column_starts.end()), columns);
    EXPECT_EQ(std::vector<int>(layout.row_starts.begin(), layout.row_starts.end()), rows);
    // Wide enough, no canvas pixel is lost.
    if (c.area_width >= Canvas::width) {
        for (int k = 0; k < Canvas::width; ++k) EXPECT_LT(layout.column_starts[std::size_t(k)], layout.column_starts[std::size_t(k) + 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(DrawingAreas, Layout,
                         testing::Values(LayoutCase{1280, 960, 0, 0, 1280, 960},     // the view
                                         LayoutCase{1920, 1440, 0, 0, 1920, 1440},   // 150 %
                                         LayoutCase{2560, 1920, 0, 0, 2560, 1920},   // 200 %
                                         LayoutCase{1000, 600, 100, 0, 800, 600},    // wide: bars left and right
                                         LayoutCase{640, 800, 0, 160, 640, 480},     // tall: bars above and below
                                         LayoutCase{1921, 1441, 0, 0, 1921, 1440},   // one row over
                                         LayoutCase{1366, 768, 171, 0, 1024, 768},   // a laptop's screen
                                         LayoutCase{300, 200, 17, 0, 266, 200}));    // narrower than the canvas

// At 150 % the rows of the view's fifth canvas row go 576..582 (7.2 rows a canvas row): row 580
// shows canvas row 80, as the centre 580.5 · 200 / 1440 = 80.6 says.
TEST(Layout, at_150_percent_device_row_580_shows_canvas_row_80) {
    const WindowPictureLayout layout = window_picture_layout(1920, 1440);
    EXPECT_EQ(layout.row_starts[80], 576);
    EXPECT_EQ(layout.row_starts[81], 583);
}

// The picture drawn from the layout: the canvas pixel under each centre, black around; every
// pixel opaque where the pixels have alpha (the Wayland window's), none where they have not.
TEST(Layout, the_drawn_picture_follows_the_layout) {
    Canvas canvas;
    std::mt19937 random(20270102);
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) canvas.put_pixel(x, y, int(random() % 16));
    for (const std::uint32_t alpha : {0u, 0xFF000000u})
        for (auto [width, height] : {std::pair{1920, 1440}, std::pair{1000, 600}, std::pair{640, 800}}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + (alpha ? ", opaque" : ""));
            const int pitch = width + 3;  // a pitch wider than the picture is kept to
            std::vector<std::uint32_t> pixels(std::size_t(pitch) * std::size_t(height), 0xDEADBEEF);
            draw_window_picture(canvas, pixels.data(), width, height, pitch, alpha);
            const WindowPictureLayout area = window_picture_layout(width, height);
            int mismatches = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < pitch; ++x) {
                    const std::uint32_t shown = pixels[std::size_t(y) * std::size_t(pitch) + std::size_t(x)];
                    std::uint32_t expected = alpha;
                    if (x >= width) expected = 0xDEADBEEF;
                    else if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height)
                        expected = alpha | window_colours[canvas.pixel(int((x - area.x + 0.5) * Canvas::width / area.width),
                                                                       int((y - area.y + 0.5) * Canvas::height / area.height))];
                    mismatches += shown != expected;
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
}

struct ScaleCase {
    const char* resources;
    const char* gdk_scale;
    const char* qt_scale_factor;
    int scale;
};

TEST(DesktopScale, follows_gdk_scale_then_xft_dpi_times_qt_scale_factor_rounded_with_halves_down) {
    const ScaleCase cases[] = {
        {nullptr, nullptr, nullptr, 1},
        {"Xft.dpi:\t96\n", nullptr, nullptr, 1},
        {"Xft.dpi:\t192\n", nullptr, nullptr, 2},
        {"*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t288\nXft.hinting:\t1\n", nullptr, nullptr, 3},
        {"Xft.dpi:\t144\n", nullptr, nullptr, 1},        // 1.5: halves down, as a 150 % text size
        {"Xft.dpi:\t145\n", nullptr, nullptr, 2},
        {"Xft.dpi: 192.0", nullptr, nullptr, 2},         // no line end, a blank, a fraction
        {"Xft.dpix:\t192\nXXft.dpi:\t192\n", nullptr, nullptr, 1},  // other names
        {"Xft.dpi:\tlarge\n", nullptr, nullptr, 1},
        {"Xft.dpi:\t-192\n", nullptr, nullptr, 1},
        {"Xft.dpi:\t96000\n", nullptr, nullptr, 8},      // at most 8
        {"Xft.dpi:\t192\n", "1", nullptr, 1},            // GDK_SCALE first
        {nullptr, "3", nullptr, 3},
        {"Xft.dpi:\t192\n", "1.5", nullptr, 2},          // not a whole number: left out
        {"Xft.dpi:\t192\n", "0", nullptr, 2},
        {nullptr, "", nullptr, 1},
        {nullptr, nullptr, "2", 2},
        {"Xft.dpi:\t144\n", nullptr, "1.5", 2},          // 2.25
        {"Xft.dpi:\t192\n", nullptr, "0.5", 1},
        {nullptr, nullptr, "nonsense", 1},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.resources ? c.resources : "(none)") + " GDK_SCALE=" + (c.gdk_scale ? c.gdk_scale : "(unset)") +
                     " QT_SCALE_FACTOR=" + (c.qt_scale_factor ? c.qt_scale_factor : "(unset)"));
        EXPECT_EQ(desktop_scale(c.resources, c.gdk_scale, c.qt_scale_factor), c.scale);
    }
}

struct SizeCase {
    int desktop_width, desktop_height, scale;
    int width, height;  // by hand: the largest 320 n × 240 n within nine tenths, n up to 4 · scale
};

TEST(InitialWindowSize, is_the_view_times_the_scale_in_steps_of_320_by_240_within_nine_tenths_of_the_desktop) {
    const SizeCase cases[] = {
        {1600, 1200, 1, 1280, 960},  {3840, 2160, 1, 1280, 960},  {1280, 800, 1, 960, 720},    {1366, 768, 1, 640, 480},
        {1024, 600, 1, 640, 480},    {0, 0, 1, 640, 480},         {800, 500, 1, 640, 480},
        {3840, 2160, 2, 2560, 1920},  // 1920 ≤ 1944
        {2560, 1600, 2, 1920, 1440},  // 1440 ≤ 1440: the mutter laptop
        {2560, 1500, 2, 1600, 1200},  // panels taking 100 rows
        {1600, 1200, 2, 1280, 960},   // scale 2 on a screen that has room for scale 1 only
        {7680, 4320, 3, 3840, 2880},  {7680, 4320, 8, 5120, 3840},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktop_width) + " x " + std::to_string(c.desktop_height) + " at " + std::to_string(c.scale));
        const WindowSize size = initial_window_size(c.desktop_width, c.desktop_height, c.scale);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// The notice is the title with the message, for a few seconds; the wait is cut to its end.
TEST(WindowNotice, shows_the_message_in_the_title_and_cuts_a_wait_to_its_end) {
    WindowNotice notice("freqchar");
    EXPECT_EQ(notice.title(), "freqchar");
    EXPECT_EQ(notice.wait_limit(-1), -1);
    EXPECT_EQ(notice.wait_limit(70), 70);
    EXPECT_FALSE(notice.ended());
    notice.show("cannot write freqchar-20270102-210000.png: Permission denied (in /home/ann)");
    EXPECT_EQ(notice.title(), "freqchar — cannot write freqchar-20270102-210000.png: Permission denied (in /home/ann)");
    EXPECT_GT(notice.wait_limit(-1), WindowNotice::shown_ms - 1000);
    EXPECT_LE(notice.wait_limit(-1), WindowNotice::shown_ms);
    EXPECT_EQ(notice.wait_limit(70), 70);
    EXPECT_EQ(notice.wait_limit(0), 0);
    EXPECT_FALSE(notice.ended());
}
}  // namespace
