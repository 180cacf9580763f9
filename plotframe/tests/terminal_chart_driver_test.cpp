// terminal_chart_driver_test.cpp — the terminal chart's wait for Enter (what it does with each
// key, and what it gives back to the console), and the frames it writes: the picture below the
// cursor once, again in place when the canvas changed, at close when it was never shown.
#include "graphics/drivers/terminal/terminal_chart_driver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "graphics/drivers/terminal/sixel_image.hpp"
#include "graphics/drivers/terminal/terminal_picture.hpp"
#include "graphics/drivers/terminal/text_chart.hpp"
#include "platform/pending_input.hpp"
#include "process/signals.hpp"

namespace {

// Standard output goes to a pipe the test reads, standard input is /dev/null or a pipe of keys:
// the chart takes the 80 × 25 terminal of 8 × 16 cells that nothing tells otherwise.
class TerminalChartDriver : public ::testing::Test {
protected:
    void SetUp() override {
        saved_out_ = ::dup(STDOUT_FILENO);
        saved_in_ = ::dup(STDIN_FILENO);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        output_ = ends[0];
        ::fcntl(output_, F_SETFL, O_NONBLOCK);
        ASSERT_GE(::dup2(ends[1], STDOUT_FILENO), 0);
        ::close(ends[1]);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::close(null);
        canvas_.fill(11);
        canvas_.line(40, 50, 600, 170, 4, LineStyle::solid);
        (void)take_pending_input();
    }
    void TearDown() override {
        ::dup2(saved_out_, STDOUT_FILENO);
        ::dup2(saved_in_, STDIN_FILENO);
        ::close(saved_out_);
        ::close(saved_in_);
        if (output_ >= 0) ::close(output_);
        (void)take_pending_input();
    }
    // Standard input becomes a pipe holding these keys; the pipe's write end is returned.
    static int keyboard(const std::string& keys) {
        int ends[2];
        if (::pipe(ends) != 0) return -1;
        if (::write(ends[1], keys.data(), keys.size()) != ssize_t(keys.size())) return -1;
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        return ends[1];
    }
    std::string written() {
        std::string bytes;
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(output_, chunk, sizeof chunk)) > 0) bytes.append(chunk, std::size_t(n));
        return bytes;
    }
    Canvas canvas_;
    int output_ = -1, saved_out_ = -1, saved_in_ = -1;
};

TEST_F(TerminalChartDriver, wait_ends_at_enter_drops_other_keys_and_gives_back_the_rest) {
    struct Case {
        const char* what;
        std::string given_back;  // pending before the wait
        std::string typed;       // in the pipe
        ChartEvent event;
        std::string pending;     // given back after the wait
        std::string left_in_pipe;
    };
    const Case cases[] = {
        {"Enter among keys", "", "ab\rcd", ChartEvent::enter, "cd", ""},
        {"CR LF is one Enter", "", "\r\nz", ChartEvent::enter, "z", ""},
        {"a line feed", "", "\n", ChartEvent::enter, "", ""},
        {"keys and an arrow key are dropped", "", "xy\x1b[A", ChartEvent::timeout, "", ""},
        {"Ctrl-C goes to the reader", "", "q\x03z", ChartEvent::input_ready, "\x03z", ""},
        {"Ctrl-D goes to the reader", "", "\x04", ChartEvent::input_ready, "\x04", ""},
        {"Ctrl-Z goes to the reader", "", "\x1a", ChartEvent::input_ready, "\x1a", ""},
        {"typed ahead first", "k\n", "later", ChartEvent::enter, "", "later"},
        {"nothing typed", "", "", ChartEvent::timeout, "", ""},
    };
    auto driver = open_text_chart_driver({"test", canvas_});
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->takes_enter());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int keys = keyboard(c.typed);
        give_back_input(c.given_back);
        EXPECT_EQ(driver->wait(standard_input_source(), 20), c.event);
        EXPECT_EQ(take_pending_input(), c.pending);
        ::fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK);
        char rest[64];
        const ssize_t n = ::read(STDIN_FILENO, rest, sizeof rest);
        EXPECT_EQ(std::string(rest, std::size_t(n > 0 ? n : 0)), c.left_in_pipe);
        ::close(keys);
    }
    EXPECT_EQ(written(), "") << "a wait draws nothing";
}

TEST_F(TerminalChartDriver, the_end_of_the_keyboard_ends_the_wait) {
    auto driver = open_text_chart_driver({"test", canvas_});
    ::close(keyboard(""));
    EXPECT_EQ(driver->wait(standard_input_source(), 1000), ChartEvent::input_ready) << "the reader sees the end";
    EXPECT_EQ(driver->wait(WaitSource::none, 1000), ChartEvent::enter) << "nothing else could end it";
}

// A signal that came just before the wait ends it at once, as a signal and not as a timeout,
// however long the wait might have been; it stays until the signals are acted on.
TEST_F(TerminalChartDriver, a_signal_ends_the_wait_as_a_signal) {
    install_signal_handlers();
    auto driver = open_text_chart_driver({"test", canvas_});
    const int keys = keyboard("");
    ASSERT_EQ(::raise(SIGWINCH), 0);  // ends no program: the test can act on it
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver->wait(standard_input_source(), 5000), ChartEvent::signal);
    EXPECT_EQ(driver->wait(standard_input_source(), -1), ChartEvent::signal) << "until acted on";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    check_interrupt();
    EXPECT_EQ(driver->wait(standard_input_source(), 20), ChartEvent::timeout) << "acted on: only the time ends it";
    ::close(keys);
}

TEST_F(TerminalChartDriver, text_chart_is_drawn_once_below_the_cursor_and_in_place_when_changed) {
    auto driver = open_text_chart_driver({"test", canvas_});
    const TextChartLayout layout{64, 24};  // 80 × 25 cells of 8 × 16
    driver->show();
    // Room for 24 rows below the cursor, back up to their top, the rows.
    EXPECT_EQ(written(), "\r" + std::string(24, '\n') + "\x1b[24A" + text_chart(canvas_, layout, TextColours::sgr16));
    driver->show();
    EXPECT_EQ(written(), "") << "the same canvas is not drawn again";
    canvas_.put_pixel(320, 100, 14);
    driver->show();
    EXPECT_EQ(written(), "\r\x1b[24A" + text_chart(canvas_, layout, TextColours::sgr16)) << "over the last picture";
    std::string why;
    EXPECT_TRUE(driver->close(why)) << why;
    EXPECT_EQ(written(), "") << "closing leaves the picture and the cursor below it";
}

TEST_F(TerminalChartDriver, image_never_shown_is_drawn_when_the_chart_closes) {
    auto driver = open_sixel_chart_driver({"test", canvas_});
    ASSERT_NE(driver, nullptr);
    const ImageLayout layout = fit_image(TerminalGeometry{});  // 512 × 384 in 24 rows
    const std::string sixel = sixel_image(canvas_, layout);
    std::string why;
    ASSERT_TRUE(driver->close(why)) << why;
    // Room below the cursor, back up, the picture; with no cell size known its rows are a guess,
    // so the cursor goes from where the terminal leaves it (on the picture's last row) to the
    // line below.
    EXPECT_EQ(written(), "\r" + std::string(24, '\n') + "\x1b[24A" + sixel + "\r\n");
}

// A reader that has closed the pipe has taken what it wanted: the picture it did not take is no
// failure, at the chart's close or at the program's end, as the text is not. (A write that
// fails otherwise, a full disk, is failed and reported: standard_streams_test.)
TEST_F(TerminalChartDriver, a_pipe_whose_reader_has_gone_is_no_failure) {
    auto* previous = ::signal(SIGPIPE, SIG_IGN);
    ::close(output_);  // nobody reads standard output any more
    output_ = -1;
    auto driver = open_text_chart_driver({"test", canvas_});
    driver->show();
    std::string why;
    EXPECT_TRUE(driver->close(why));
    EXPECT_EQ(why, "");
    EXPECT_TRUE(driver->finish_at_exit(why));
    EXPECT_EQ(why, "");
    ::signal(SIGPIPE, previous);
}

}  // namespace
