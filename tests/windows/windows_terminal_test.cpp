// The Windows build asking its console what it shows, under wine in a pseudo-terminal the test
// plays: wine's console passes the question through to the terminal and gives the terminal's
// answer back as key records (ESC [ as Alt+[, the rest as typed characters). The same question
// as the Linux build's; a sixel answer gets the same sixel image as on Linux, a kitty answer the
// same PNG, an answer without sixel the text chart at once, silence the text chart once the time
// limit is up; Enter then closes the chart.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "program_output.hpp"
#include "program_run.hpp"
#include "windows_run.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const std::string question = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[c";

// mikhailov on an 80 × 25 terminal that tells no pixel size, as a Windows console does not.
RunningProgram mikhailov_in_terminal(bool windows) {
    const ProgramStart start{.environment = {{"TERM", "xterm"}}, .terminal = TerminalShape{}};
    return windows ? RunningProgram(windows_runner, windows_start("mikhailov", start)) : RunningProgram("mikhailov", start);
}

// What the program wrote from `from` to the end of the sequence (ESC \), without the line breaks
// that wine's console puts in where its screen's rows end (a sixel image and a kitty image have
// none of their own).
std::string sequence_from(const std::string& output, const std::string& from) {
    const std::size_t start = output.find(from);
    if (start == std::string::npos) return "";
    const std::size_t end = output.find("\x1b\\", start + from.size());
    if (end == std::string::npos) return "";
    std::string sequence;
    for (char c : output.substr(start, end + 2 - start))
        if (c != '\r' && c != '\n') sequence += c;
    return sequence;
}

struct AnswerCase {
    const char* name;
    std::string answer;       // what the terminal answers to the question; empty: nothing
    std::string picture;      // how the picture the answer gets begins
    bool at_once;             // shown before the time limit, the answer being all there is
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

const AnswerCase answer_cases[] = {
    {"xterm_vt340_gets_the_sixel_image", "\x1b[?63;1;2;4;6;9;15;16;22;28c", "\x1bPq\"1;1;", true},
    {"kitty_gets_its_png", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "\x1b_Ga=T,f=100,", true},
    {"da1_without_sixel_gets_the_text_chart", "\x1b[?62;22c", "\x1b[106m", true},
    {"silence_gets_the_text_chart_after_the_time_limit", "", "\x1b[106m", false},
};

class WindowsTerminal : public testing::TestWithParam<AnswerCase> {
protected:
    void SetUp() override {
        if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
    }

    // The coefficients typed, the question awaited and answered, the picture awaited, Enter
    // (which the chart reads once it is drawn); what the program wrote, and how long the picture
    // took to begin after the question.
    std::string answered_run(bool windows, long& waited_ms) {
        RunningProgram run = mikhailov_in_terminal(windows);
        EXPECT_TRUE(run.started()) << run.err();
        EXPECT_TRUE(run.read_until(mikhailov_prompt.substr(0, 14), 10000)) << run.out();
        EXPECT_TRUE(run.write_input("1 2 3 1\r"));
        EXPECT_TRUE(run.read_until(question, 10000)) << "the terminal was not asked:\n" << run.out();
        const auto asked = Clock::now();
        if (!GetParam().answer.empty()) {
            EXPECT_TRUE(run.write_input(GetParam().answer));
        }
        EXPECT_TRUE(run.read_until(GetParam().picture, 5000)) << "not the picture answered for:\n" << run.out();
        waited_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
        EXPECT_TRUE(run.write_input("\r"));
        const ProgramEnd end = run.wait_for_exit(10000);
        EXPECT_TRUE(end.ended) << "Enter did not close the chart:\n" << run.out();
        EXPECT_EQ(end.status, 0) << run.err();
        run.read_to_end(5000);
        return run.out();
    }
};

TEST_P(WindowsTerminal, the_answer_gets_the_picture_of_linux) {
    long linux_waited = 0, windows_waited = 0;
    const std::string linux = answered_run(false, linux_waited);
    const std::string windows = answered_run(true, windows_waited);
    if (GetParam().at_once) {
        EXPECT_LT(windows_waited, 900) << "the answer was not read: the wait ran to its time limit";
    } else {
        EXPECT_GE(windows_waited, 950) << "gave up before the time limit";
    }
    if (GetParam().picture.starts_with("\x1bP") || GetParam().picture.starts_with("\x1b_")) {
        const std::string shown = sequence_from(windows, GetParam().picture);
        EXPECT_FALSE(shown.empty()) << "the image is not ended";
        EXPECT_TRUE(shown == sequence_from(linux, GetParam().picture)) << "not the image of the Linux build";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowsTerminal, testing::ValuesIn(answer_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
