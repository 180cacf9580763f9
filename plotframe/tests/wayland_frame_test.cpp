// What a press of the pointer does where the program draws the window's title bar: the window's
// one surface is a margin of 8 logical pixels, the 32-pixel bar, and the picture below it, here
// 640 × 480; the points worked out by hand from those sizes.
#include "graphics/drivers/window/wayland_frame.hpp"

#include <gtest/gtest.h>

namespace {

// xdg_toplevel's resize edges, as xdg-shell.xml numbers them.
constexpr std::uint32_t top = 1, bottom = 2, left = 4, right = 8;

struct PointCase {
    const char* name;
    double x, y;
    FramePart part;
    std::uint32_t edges;  // where part is an edge
};

class FramePoint : public testing::TestWithParam<PointCase> {};

TEST_P(FramePoint, a_press_moves_closes_resizes_or_leaves_the_picture_alone) {
    const PointCase& c = GetParam();
    EXPECT_EQ(frame_part(c.x, c.y, 640, 480), c.part);
    if (c.part == FramePart::edge) {
        EXPECT_EQ(edges_at(c.x, c.y, 640, 480), c.edges);
    }
}

const PointCase point_cases[] = {
    {"bar", 100, 20, FramePart::bar, 0},
    {"bar_just_before_the_close_button", 615.5, 8, FramePart::bar, 0},
    {"close_button", 616, 39.5, FramePart::close_button, 0},
    {"picture_first_row", 8, 40, FramePart::picture, 0},
    {"picture_last_pixel", 647.5, 519.5, FramePart::picture, 0},
    {"top_left_corner", 4, 4, FramePart::edge, top | left},
    {"left_of_the_picture", 7.5, 300, FramePart::edge, left},
    {"right_of_the_bar", 648, 20, FramePart::edge, right},
    {"below_the_picture", 300, 520, FramePart::edge, bottom},
    {"bottom_right_corner", 650, 525, FramePart::edge, bottom | right},
};
INSTANTIATE_TEST_SUITE_P(Points, FramePoint, testing::ValuesIn(point_cases),
                         [](const testing::TestParamInfo<PointCase>& point) { return std::string(point.param.name); });

}  // namespace
