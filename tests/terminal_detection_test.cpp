// Asking the terminal what it shows, with the test as the terminal (a pseudo-terminal it
// answers through, or keeps silent): kitty's answer gets the PNG itself, DA1 with 4 a sixel
// image sized from the window's pixels, silence the text chart once the time limit is up; keys
// typed before and among the answers reach the dialogue. TERM=dumb gets no escape sequence at
// all.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "program_output.hpp"
#include "program_run.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const std::string queries_without_pixels = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[c";
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// mikhailov on an 80 × 25 terminal that tells no pixel size, its coefficients typed.
RunningProgram mikhailov_in_terminal(const Environment& environment = {{"TERM", "xterm"}}) {
    return RunningProgram("mikhailov", {.environment = environment, .terminal = TerminalShape{}});
}

TEST(TerminalDetection, silent_terminal_gets_the_text_chart_once_the_time_limit_is_up) {
    RunningProgram run = mikhailov_in_terminal();
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\r"));
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    const auto asked = Clock::now();
    ASSERT_TRUE(run.read_until(upper_half_block, 5000)) << run.out();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    EXPECT_GE(waited, 180) << "gave up before the time limit";
    EXPECT_LT(waited, 600) << "waited far beyond the time limit";
    // 80 × 25 cells of 8 × 16: 24 rows of 64 cells, each row ended by a reset.
    ASSERT_TRUE(run.read_until("\x1b[0m\r", 5000));
    run.write_input("\r");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
    const std::string chart = run.out().substr(run.out().find(upper_half_block));
    EXPECT_EQ(count_of(chart, upper_half_block), 64u * 24u);
    EXPECT_EQ(count_of(chart, "\x1b[0m\r"), 24u);  // CR LF, which the terminal writes as CR CR LF
}

TEST(TerminalDetection, keys_typed_ahead_and_among_the_answers_reach_the_dialogue) {
    // The coefficients typed before the program has even asked, and a key after them; the
    // terminal then answers, with the Enter that closes the chart typed between its two answers.
    const std::string png = temporary_path("reference.png");
    ASSERT_EQ(run_program("mikhailov", "1 2 3 1\n\n", {{"PLOTFRAME_PNG", png}}).status, 0);
    RunningProgram run = mikhailov_in_terminal();
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\rq"));  // 'q' is for the chart: dropped there
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    ASSERT_TRUE(run.write_input("\x1b_Gi=31;OK\x1b\\" "\r" "\x1b[?62;c"));
    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_TRUE(end.ended) << "the Enter typed among the answers did not close the chart:\n" << run.out();
    EXPECT_EQ(end.status, 0) << run.err();

    // The kitty image: the chart's PNG itself, in chunks, placed over 64 × 24 cells.
    EXPECT_NE(run.out().find("\x1b_Ga=T,f=100,t=d,q=2,C=1,c=64,r=24,m="), std::string::npos) << run.out();
    EXPECT_EQ(kitty_payload(run.out()), file_bytes(png)) << "not the headless PNG";
}

TEST(TerminalDetection, sixel_terminal_gets_an_image_sized_from_its_window_pixels) {
    RunningProgram run = mikhailov_in_terminal();
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\r"));
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    // xterm -ti vt340's DA1, after a window of 800 × 500 pixels: cells of 10 × 20, so room for
    // 800 × 480 above the cursor's row; the largest 4:3 picture there is 640 × 480.
    ASSERT_TRUE(run.write_input("\x1b[4;500;800t\x1b[?63;1;2;4;6;9;15;16;22;28c"));
    ASSERT_TRUE(run.read_until("\x1bPq\"1;1;", 5000)) << "no sixel image";
    ASSERT_TRUE(run.read_until("\x1b\\\x1b" "8", 5000)) << "the image is not ended";
    EXPECT_NE(run.out().find("\x1bPq\"1;1;640;480#"), std::string::npos) << "not a 640 x 480 sixel image";
    run.write_input("\r");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
}

TEST(TerminalDetection, dumb_terminal_gets_no_escape_sequence_at_all) {
    // No chart in the terminal: the message, as without a display.
    RunningProgram mikhailov = mikhailov_in_terminal({{"TERM", "dumb"}});
    ASSERT_TRUE(mikhailov.started()) << mikhailov.err();
    ASSERT_TRUE(mikhailov.write_input("1 2 3 1\r"));
    ASSERT_EQ(mikhailov.wait_for_exit(5000).status, 0);
    mikhailov.read_to_end(2000);
    EXPECT_NE(mikhailov.out().find("Graphics hardware not detected"), std::string::npos) << mikhailov.out();
    EXPECT_EQ(mikhailov.out().find('\x1b'), std::string::npos) << mikhailov.out();

    // transient's report as plain text, line for line the report that a pipe gets.
    const std::string png = temporary_path("transient.png");
    const RunResult piped = run_program("transient", "\n", {{"PLOTFRAME_PNG", png}});
    ASSERT_EQ(piped.status, 0);
    RunningProgram transient("transient",
                             {.environment = {{"TERM", "dumb"}, {"PLOTFRAME_PNG", png}}, .terminal = TerminalShape{}});
    ASSERT_TRUE(transient.started()) << transient.err();
    ASSERT_TRUE(transient.write_input("\r"));             // closes the chart
    ASSERT_TRUE(transient.read_until("eps=", 5000)) << transient.out();
    ASSERT_TRUE(transient.write_input("\r"));             // ends the report
    ASSERT_EQ(transient.wait_for_exit(5000).status, 0);
    transient.read_to_end(2000);
    EXPECT_EQ(transient.out().find('\x1b'), std::string::npos) << transient.out();
    auto lines = [](const std::string& text) {
        std::string result;
        for (char c : text)
            if (c != '\r' && !(c == '\n' && (result.empty() || result.back() == '\n'))) result += c;
        return result;
    };
    EXPECT_EQ(lines(transient.out()), lines(piped.out));
}

// A terminal that answers after the time limit: its answers come in while transient's report
// waits for a key, once Enter has closed the text chart. They are no key: the report stays
// until one is typed.
TEST(TerminalDetection, answers_that_come_late_are_no_key_for_transients_report) {
    RunningProgram run("transient", {.environment = {{"TERM", "xterm"}}, .terminal = TerminalShape{}});
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    ASSERT_TRUE(run.read_until(upper_half_block, 5000)) << run.out();
    ASSERT_TRUE(run.read_until("\x1b[0m\r", 5000));
    run.write_input("\r");
    ASSERT_TRUE(run.read_until("eps=", 5000)) << "no report";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the report waits for its key
    ASSERT_TRUE(run.write_input("\x1b_Gi=31;ENOTSUPPORTED:graphics\x1b\\" "\x1b[?62;22c"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(run.running()) << "the late answers dismissed the report";
    run.write_input("x");
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << run.err();
}

}  // namespace
