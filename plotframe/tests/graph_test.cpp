// The classic operations on the one screen, in the image driver, read back from the PNG.
#include "plotframe/graph.hpp"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "graphics/canvas.hpp"
#include "png_image.hpp"
#include "program_run.hpp"

namespace {
struct MessageCase {
    int code;
    const char* message;
};

// The case as the test's name shows it: its code (printed whole, the struct's padding bytes
// would make the name differ from build to build).
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.code; }

class GraphErrorMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(GraphErrorMessages, name_the_result_code) { EXPECT_EQ(GraphErrorMsg(GetParam().code), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(Graph, GraphErrorMessages, testing::Values(
    MessageCase{0, "No error"}, MessageCase{-1, "(BGI) graphics not installed"},
    MessageCase{-2, "Graphics hardware not detected"},
    MessageCase{-3, "Device driver file not found (PLOTFRAME.DRV)"},
    MessageCase{-4, "Invalid device driver file (PLOTFRAME.DRV)"},
    MessageCase{-5, "Not enough memory to load driver"}, MessageCase{-6, "Out of memory in scan fill"},
    MessageCase{-7, "Out of memory in flood fill"}, MessageCase{-8, "Font file not found (PLOTFRAME.FNT)"},
    MessageCase{-9, "Not enough memory to load font"},
    MessageCase{-10, "Invalid graphics mode for selected driver"}, MessageCase{-11, "Graphics error"},
    MessageCase{-12, "Graphics I/O error"}, MessageCase{-13, "Invalid font file (PLOTFRAME.FNT)"},
    MessageCase{-14, "Invalid font number"}, MessageCase{-18, "Invalid version"},
    MessageCase{-15, "Graphics error (-15)"}, MessageCase{5, "Graphics error (5)"}));

TEST(Graph, opening_sets_the_drawing_state_the_charts_are_laid_out_for) {
    std::string path = temporary_path("graph-test.png");
    setenv("PLOTFRAME_PNG", path.c_str(), 1);
    int driver = 0, mode = 7;
    InitGraph(driver, mode, ".\\bgi");
    ASSERT_EQ(GraphResult(), 0);
    EXPECT_EQ(GraphResult(), 0);
    EXPECT_EQ(mode, 0);
    SetGraphMode(0);
    SetBkColor(11);
    ClearViewPort();
    SetActivePage(0);
    Line(0, 0, 9, 0);          // white, solid after opening
    OutTextXY(0, 10, "\xdb");  // the full block: one 8 × 8 cell at magnification 1
    SetColor(4);
    SetLineStyle(1, 0, 1);
    Line(0, 30, 9, 30);        // dotted
    SetTextStyle(0, 0, 2);
    OutTextXY(0, 40, "\xdb");  // 16 × 16 at magnification 2
    PutPixel(639, 199, 2);     // independent of the current colour
    PutPixel(-40000, 5, 2);    // far off: nothing
    CloseGraph();
    unsetenv("PLOTFRAME_PNG");

    const PngImage image = read_png(path);
    ASSERT_TRUE(image.ok) << image.why;
    ASSERT_EQ(image.pixels.size(), std::size_t(640 * 200));
    auto at = [&](int x, int y) { return image.at(x, y); };
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(at(x, 0), 15) << x;
    EXPECT_EQ(at(10, 0), 11);
    EXPECT_EQ(at(7, 17), 15);
    EXPECT_EQ(at(8, 10), 11);
    EXPECT_EQ(at(0, 18), 11);
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(at(x, 30), x % 2 == 0 ? 4 : 11) << x;
    EXPECT_EQ(at(15, 55), 4);
    EXPECT_EQ(at(16, 55), 11);
    EXPECT_EQ(at(15, 56), 11);
    EXPECT_EQ(at(639, 199), 2);
    EXPECT_EQ(at(0, 5), 11);
    EXPECT_EQ(at(639, 4), 11);
}
}  // namespace
