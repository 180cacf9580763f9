// A program ended by a signal while its chart is shown (a teacher's script timing out, a
// terminal closed) still leaves its chart, then dies of that signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "png_image.hpp"
#include "program_run.hpp"

extern char** environ;

namespace {
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, writes_the_open_chart_and_ends_the_program_by_that_signal) {
    const std::string png = temporary_path("hodograph.png");
    std::vector<std::string> texts;
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("DISPLAY=", 0) != 0) texts.push_back(*entry);
    texts.push_back("PLOTFRAME_PNG=" + png);
    std::vector<char*> envp;
    for (auto& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    int input[2], output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::string path = program_path("mikhailov");
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);

    // A passing system: the chart opens and waits for Enter, which never comes (the input stays open).
    ASSERT_EQ(write(input[1], "1 2 3 1\n", 8), 8);
    pollfd prompt{output[0], POLLIN, 0};
    ASSERT_EQ(poll(&prompt, 1, 5000), 1) << "no prompt";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the sweep takes microseconds
    ASSERT_EQ(kill(pid, GetParam()), 0);

    int wait_status = 0;
    for (int k = 0; k < 500 && waitpid(pid, &wait_status, WNOHANG) == 0; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGKILL);
    close(input[1]);
    close(output[0]);
    ASSERT_TRUE(WIFSIGNALED(wait_status)) << "status " << wait_status;
    EXPECT_EQ(WTERMSIG(wait_status), GetParam());

    PngImage chart = read_png(png);
    ASSERT_TRUE(chart.ok) << chart.why;
    EXPECT_EQ(chart.at(530, 100), 4) << "the first dot of the hodograph (A3 = 1)";
    EXPECT_EQ(chart.at(470, 76), 4) << "the dot for w = 1";
}

INSTANTIATE_TEST_SUITE_P(Termination, EndingSignal, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal_case) { return signal_case.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });
}  // namespace
