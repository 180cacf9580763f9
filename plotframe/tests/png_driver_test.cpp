// png_driver_test.cpp — the written file read back with the tests' PNG reader (libpng): header,
// palette, every pixel, and what is left on disk when writing fails.
#include "graphics/drivers/png_driver.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "base/palette.hpp"
#include "png_image.hpp"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string contents_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PngDriver : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "png_driver_test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(PngDriver, image_holds_the_colour_numbers_through_the_standard_palette) {
    struct Dot {
        int x, y, colour;
    };
    // The four corners differ, and an L of three pixels near the top-left corner shows any
    // swap of x and y, mirror image or nibble order.
    const Dot dots[] = {
        {0, 0, 15},   {639, 0, 12}, {0, 199, 10}, {639, 199, 14},
        {5, 3, 4},    {6, 3, 2},    {5, 4, 13},   {320, 100, 0},
    };
    Canvas canvas;
    canvas.fill(1);
    std::vector<std::uint8_t> expected(Canvas::width * Canvas::height, 1);
    for (const Dot& dot : dots) {
        canvas.put_pixel(dot.x, dot.y, dot.colour);
        expected[std::size_t(dot.y * Canvas::width + dot.x)] = std::uint8_t(dot.colour);
    }

    const std::string path = (folder_ / "chart.png").string();
    std::string why;
    ASSERT_TRUE(write_png(canvas, path, why)) << why;

    const PngImage png = read_png(path);
    ASSERT_TRUE(png.ok) << png.why;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 4);
    ASSERT_EQ(png.palette.size(), palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        SCOPED_TRACE("palette entry " + std::to_string(i));
        EXPECT_EQ(png.palette[i][0], palette[i].r);
        EXPECT_EQ(png.palette[i][1], palette[i].g);
        EXPECT_EQ(png.palette[i][2], palette[i].b);
    }
    for (const Dot& dot : dots)
        EXPECT_EQ(png.pixels[std::size_t(dot.y * 640 + dot.x)], dot.colour) << "at " << dot.x << ", " << dot.y;
    EXPECT_TRUE(png.pixels == expected) << "pixels other than the dots changed";
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart.png"});
}

TEST_F(PngDriver, unwritable_paths_are_reported_and_leave_nothing_behind) {
    std::ofstream(folder_ / "notes.txt") << "a regular file";
    fs::create_directory(folder_ / "chart.png");
    struct Case {
        const char* path;  // inside the test folder
        const char* reason;
    };
    const Case cases[] = {
        {"missing/chart.png", "No such file or directory"},
        {"notes.txt/chart.png", "Not a directory"},  // the parent is a regular file
        {"chart.png", "Is a directory"},             // fails at the rename, after the whole write
    };
    for (const Case& c : cases) {
        const std::string path = (folder_ / c.path).string();
        SCOPED_TRACE(path);
        std::string why;
        EXPECT_FALSE(write_png(Canvas{}, path, why));
        EXPECT_EQ(why, "cannot write " + path + ": " + c.reason);
        EXPECT_EQ(names_in(folder_), (std::set<std::string>{"chart.png", "notes.txt"}));
        EXPECT_TRUE(fs::is_empty(folder_ / "chart.png"));
    }
}

TEST_F(PngDriver, write_cut_short_keeps_the_old_file) {
    const fs::path path = folder_ / "chart.png";
    std::ofstream(path) << "the previous chart";

    // Files of this process may not grow past 100 bytes while the image is written.
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100;
    auto* previous_handler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const bool written = write_png(Canvas{}, path.string(), why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(written);
    EXPECT_EQ(why, "cannot write " + path.string() + ": File too large");
    EXPECT_EQ(contents_of(path), "the previous chart");
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart.png"});
}

}  // namespace
