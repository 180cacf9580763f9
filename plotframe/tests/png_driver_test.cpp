// png_driver_test.cpp — the chart on disk: the written file read back, the window's snapshots,
// and the file is the image the encoder gives in memory. How the file is put in place (an old
// file and its mode, a link, a device, a FIFO, names planted by another user) is
// file_publishing_test.cpp's.
#include "graphics/drivers/png/png_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>

#include "base/palette.hpp"
#include "platform/file_publishing.hpp"
#include "graphics/drivers/file/file_driver.hpp"
#include "graphics/drivers/snapshot.hpp"
#include "files.hpp"
#include "png_image.hpp"

namespace fs = std::filesystem;

namespace {

class PngDriver : public FolderTest {
protected:
    // What is written in the tests of the file's fate: its content does not matter there.
    const std::string bytes_ = "\x89PNG\r\n\x1A\n and the rest of a chart";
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
    ASSERT_TRUE(write_png(canvas, PngForm::canvas, path, why)) << why;

    const PngImage png = read_png(path);
    ASSERT_TRUE(png.ok) << png.why;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.colour_type, 3);  // palette
    EXPECT_EQ(png.bit_depth, 4);
    ASSERT_EQ(png.palette.size(), palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        SCOPED_TRACE("palette entry " + std::to_string(i));
        EXPECT_EQ(png.palette[i][0], palette[i].r);
        EXPECT_EQ(png.palette[i][1], palette[i].g);
        EXPECT_EQ(png.palette[i][2], palette[i].b);
    }
    for (const Dot& dot : dots)
        EXPECT_EQ(png.at(dot.x, dot.y), dot.colour) << "at " << dot.x << ", " << dot.y;
    EXPECT_TRUE(png.pixels == expected) << "pixels other than the dots changed";
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart.png"});
    EXPECT_EQ(file_text(path), encode_png(canvas, PngForm::canvas)) << "the file is the encoded image";
}

// "<title>-YYYYMMDD-HHMMSS" for each second from `from` to `to`.
std::vector<std::string> stems_between(const std::string& title, std::time_t from, std::time_t to) {
    std::vector<std::string> stems;
    for (std::time_t t = from; t <= to; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
        stems.push_back(title + stamp);
    }
    return stems;
}

class Snapshot : public PngDriver {
protected:
    void SetUp() override {
        PngDriver::SetUp();
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        PngDriver::TearDown();
    }
    fs::path previous_;
};

// Two snapshots in the same second (two windows, or Ctrl+S twice) both survive: the names taken
// already, whatever they are, are left alone and the next number is used.
TEST_F(Snapshot, never_replaces_a_file_and_names_the_one_it_wrote) {
    const fs::path canary = folder_ / "private.txt";
    put(canary, "the victim's private notes", 0600);
    Canvas canvas;
    canvas.fill(11);
    canvas.line(40, 50, 40, 170, 13, LineStyle::solid);
    const std::string view = encode_png(canvas, PngForm::view);

    // Every second the test may take is taken twice: an old chart, and a link to the canary.
    const std::time_t start = std::time(nullptr);
    std::set<std::string> planted{"private.txt"};
    for (const std::string& stem : stems_between("freqchar", start, start + 5)) {
        put(folder_ / (stem + ".png"), "an older chart", 0644);
        fs::create_symlink(canary, folder_ / (stem + "-2.png"));
        planted.insert({stem + ".png", stem + "-2.png"});
    }
    const SavedSnapshot first = save_snapshot(canvas, "freqchar", keep_in_current_folder);
    const SavedSnapshot second = save_snapshot(canvas, "freqchar", keep_in_current_folder);
    const std::time_t end = std::time(nullptr);
    ASSERT_LE(end, start + 5);

    std::set<std::string> written;
    for (const SavedSnapshot& saved : {first, second}) {
        const std::string& message = saved.message;
        SCOPED_TRACE(message);
        EXPECT_TRUE(saved.saved);
        const std::string prefix = "Chart saved to ", suffix = " (1280 × 960)";
        ASSERT_TRUE(message.starts_with(prefix) && message.ends_with(suffix));
        const std::string name = message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
        bool expected_name = false;
        for (const std::string& stem : stems_between("freqchar", start, end))
            expected_name = expected_name || name == stem + "-3.png" || name == stem + "-4.png";
        EXPECT_TRUE(expected_name) << name;
        EXPECT_EQ(file_text(folder_ / name), view);
        written.insert(name);
    }
    EXPECT_EQ(written.size(), 2u) << "both snapshots went to one file";
    EXPECT_EQ(file_text(canary), "the victim's private notes");
    for (const std::string& name : planted) {
        if (name.ends_with("-2.png")) {
            EXPECT_TRUE(fs::is_symlink(folder_ / name)) << name;
        } else if (name != "private.txt") {
            EXPECT_EQ(file_text(folder_ / name), "an older chart") << name;
        }
    }
    std::set<std::string> expected = planted;
    expected.insert(written.begin(), written.end());
    EXPECT_EQ(names_in(folder_), expected);
}

TEST_F(Snapshot, the_same_holds_for_a_named_draft_and_a_failure_is_the_message) {
    std::ofstream(folder_ / "chart.png") << "an older chart";
    std::string created, why;
    ASSERT_TRUE(create_numbered_file("chart", ".png", bytes_, created, why, DraftKind::named)) << why;
    EXPECT_EQ(created, "chart-2.png");
    EXPECT_EQ(file_text(folder_ / "chart-2.png"), bytes_);
    EXPECT_EQ(file_text(folder_ / "chart.png"), "an older chart");
    EXPECT_EQ(names_in(folder_), (std::set<std::string>{"chart.png", "chart-2.png"}));

    // A folder that is not there: nothing can be created in it.
    const std::time_t before = std::time(nullptr);
    const SavedSnapshot saved = save_snapshot(Canvas{}, "missing/ampphase", keep_in_current_folder);
    const std::string& message = saved.message;
    const std::time_t after = std::time(nullptr);
    EXPECT_FALSE(saved.saved);
    bool expected = false;
    for (const std::string& stem : stems_between("missing/ampphase", before, after))
        expected = expected || message == "cannot write " + stem + ".png: No such file or directory";
    EXPECT_TRUE(expected) << message;
}

TEST_F(PngDriver, image_in_memory_is_the_file_byte_for_byte) {
    Canvas canvas;
    canvas.fill(11);
    canvas.line(40, 50, 600, 170, 4, LineStyle::solid);
    const std::string path = (folder_ / "chart.png").string();
    std::string why;
    for (PngForm form : {PngForm::canvas, PngForm::view}) {
        ASSERT_TRUE(write_png(canvas, form, path, why)) << why;
        EXPECT_EQ(encode_png(canvas, form), file_text(path));
    }
}

}  // namespace
