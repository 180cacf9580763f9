// The Wayland window's scale and start-up size from what the screens tell: screens of today's
// laptops and desktops, the expected figures worked out by hand from their modes and scales.
#include "graphics/drivers/window/wayland_screens.hpp"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
    const char* name;
    Screen screen;
    int preferred_per_120;  // wp_fractional_scale_v1's, 0: none
    bool viewporter;
    SurfaceScale expected;
};

class WaylandScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(WaylandScale, the_window_is_drawn_at_the_screens_device_pixels) {
    const ScaleCase& c = GetParam();
    const SurfaceScale at = surface_scale(&c.screen, c.preferred_per_120, c.viewporter);
    EXPECT_EQ(at.per_120, c.expected.per_120);
    EXPECT_EQ(at.by_viewport, c.expected.by_viewport);
}

const ScaleCase scale_cases[] = {
    {"plain", {1920, 1080, 1, 1920, 1080}, 0, true, {120, false}},
    {"double", {1600, 1100, 2, 800, 550}, 0, true, {240, false}},
    {"double_without_xdg_output", {2560, 1600, 2, 0, 0}, 0, true, {240, false}},
    // 1.5 told only by the logical size (sway 1.7 says scale 2): 1920 / 1280.
    {"one_and_a_half_by_logical_size", {1920, 1080, 2, 1280, 720}, 0, true, {180, true}},
    {"one_and_a_half_rotated", {1920, 1080, 2, 720, 1280}, 0, true, {180, true}},
    {"one_and_a_half_without_viewporter", {1920, 1080, 2, 1280, 720}, 0, false, {240, false}},
    {"fractional_protocol_1_25", {2560, 1440, 2, 2048, 1152}, 150, true, {150, true}},
    {"fractional_protocol_whole_2", {3840, 2160, 2, 1920, 1080}, 240, true, {240, false}},
    {"fractional_protocol_without_viewporter", {2560, 1440, 2, 2048, 1152}, 150, false, {240, false}},
};
INSTANTIATE_TEST_SUITE_P(Screens, WaylandScale, testing::ValuesIn(scale_cases),
                         [](const testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.name); });

TEST(WaylandScale, no_screen_told_is_scale_1) {
    EXPECT_EQ(surface_scale(nullptr, 0, true).per_120, 120);
    EXPECT_EQ(surface_scale(nullptr, 180, true).per_120, 180);  // the compositor's own word holds
}

struct SizeCase {
    const char* name;
    Screen screen;
    int bounds_width, bounds_height, bar;
    WindowSize expected;  // logical
};

class WaylandStartSize : public testing::TestWithParam<SizeCase> {};

TEST_P(WaylandStartSize, the_view_fits_the_logical_work_area) {
    const SizeCase& c = GetParam();
    const WindowSize size = start_size(&c.screen, c.bounds_width, c.bounds_height, c.bar);
    EXPECT_EQ(size.width, c.expected.width);
    EXPECT_EQ(size.height, c.expected.height);
}

const SizeCase size_cases[] = {
    // 960 + 32 of 1100: within nine tenths of the height less the bar (9600 <= 9612).
    {"weston_1500_by_1100", {1500, 1100, 1, 1500, 1100}, 0, 0, 32, {1280, 960}},
    {"weston_800_by_550_at_2", {1600, 1100, 2, 800, 550}, 0, 0, 32, {640, 480}},
    {"mutter_2560_by_1600_at_2", {2560, 1600, 2, 1280, 800}, 0, 0, 0, {960, 720}},
    {"sway_1280_by_720_at_1_5", {1920, 1080, 2, 1280, 720}, 0, 0, 0, {640, 480}},
    // 960 × 600 device at 2: 480 × 300 logical, smaller than 640 × 480; the largest 4:3 in it.
    {"screen_smaller_than_the_view", {960, 600, 2, 480, 300}, 0, 0, 0, {400, 300}},
    {"screen_smaller_with_a_bar", {960, 600, 2, 480, 300}, 0, 0, 32, {357, 267}},
    // The work area the compositor tells wins over the screen's size (a panel takes the rest).
    {"bounds", {1920, 1080, 1, 1920, 1080}, 1000, 700, 32, {640, 480}},
    {"nothing_told", {0, 0, 1, 0, 0}, 0, 0, 32, {640, 480}},
};
INSTANTIATE_TEST_SUITE_P(Screens, WaylandStartSize, testing::ValuesIn(size_cases),
                         [](const testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

}  // namespace
