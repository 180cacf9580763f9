// transient's data report when standard output is not a terminal: plain text, line by line,
// and the final wait for a key on an input that is not a terminal either.
#include <signal.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "program_run.hpp"

namespace {

// The report as the console writes it: the heading, the ten samples, the empty line of the
// line end written in magenta, the eps line. Values from the system's documented samples.
std::string expected_report() {
    const std::array<const char*, 11> samples = {"",       "0.1060", "0.4678", "0.8912", "1.1909", "1.2989",
                                                 "1.2453", "1.1168", "0.9929", "0.9204", "0.9073"};
    std::string report = "Данные!\r\n";
    for (int i = 1; i <= 10; ++i)
        report += "   t=" + std::to_string(i) + "   X1[" + std::to_string(i) + "]=" + samples[std::size_t(i)] +
                  "   X0=1.0\r\n";
    report += "\r\n   eps=0.092891\r\n";
    return report;
}

TEST(TransientReport, piped_output_is_the_plain_report_whatever_ends_the_wait_for_a_key) {
    struct Case {
        const char* name;
        const char* input;
    };
    const Case cases[] = {
        {"Enter, then the end of input", "\n"},
        {"the end of input at once (closes the chart and counts as a key)", ""},
        {"Enter and a key typed ahead", "\nq"},
    };
    for (const Case& c : cases) {
        RunResult run = run_program("transient", c.input, {{"PLOTFRAME_PNG", temporary_path("transient.png")}});
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, expected_report()) << c.name;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << c.name << ": no escape sequences in plain text";
    }
}

// `transient </dev/null > report.txt` on a disk that fills up (here: the file size limit of
// 100 bytes, so the report stops after its first 100): the report holds what could be written,
// the lost rest is reported once, and the run fails.
TEST(TransientReport, a_report_file_that_cannot_take_it_all_fails_the_run) {
    const std::string report = temporary_path("report.txt");
    RunningProgram run("transient", {.environment = {{"PLOTFRAME_PNG", temporary_path("transient.png")}},
                                     .output_file = report,
                                     .file_size_limit = 100});
    ASSERT_TRUE(run.started()) << run.err();
    run.close_input();
    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.signal, 0) << "a file size limit is a failed write, not the end of the program";
    EXPECT_EQ(end.status, 1);
    const std::string err = run.err();
    const std::string message = "cannot write standard output: File too large\n";
    const std::size_t first = err.find(message);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(message, first + 1), std::string::npos) << "reported more than once:\n" << err;
    std::ifstream in(report, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected_report().substr(0, 100));
}

// transient started on a pipe for standard input that the test keeps open: the input stays open
// after Enter, so only a key (a byte) or Ctrl-C ends the wait.
struct WaitingTransient : testing::Test {
    RunningProgram run{"transient",
                       {.environment = {{"PLOTFRAME_PNG", temporary_path("transient.png")}}, .input_readable = true}};

    void SetUp() override {
        ASSERT_TRUE(run.started()) << run.err();
        ASSERT_TRUE(run.write_input("\n"));  // Enter closes the chart
    }
};

TEST_F(WaitingTransient, waits_for_a_key_without_busy_waiting_and_leaves_the_key_unread) {
    ASSERT_TRUE(run.read_until("   eps=0.092891\r\n", 5000)) << run.out();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(run.running()) << "the program must still wait while no key is there";
    ASSERT_TRUE(run.write_input("k"));
    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_TRUE(end.ended) << "a key must end the wait";
    EXPECT_EQ(end.status, 0) << run.err();
    EXPECT_LT(end.cpu_seconds, 0.2) << "0.4 s of waiting for a key must not keep a processor busy";
    EXPECT_EQ(run.unread_input(), "k") << "the key stays for whatever reads next";
    run.read_to_end(5000);
    EXPECT_EQ(run.out(), expected_report());
}

TEST_F(WaitingTransient, ctrl_c_during_the_wait_writes_the_notice_and_ends_with_status_255) {
    ASSERT_TRUE(run.read_until("   eps=0.092891\r\n", 5000)) << run.out();
    ASSERT_TRUE(run.send(SIGINT));
    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 255) << run.err();
    run.read_to_end(5000);
    EXPECT_EQ(run.out(), expected_report() + "^C\r\n");
}

}  // namespace
