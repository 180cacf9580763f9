// transient's data report when standard output is not a terminal: plain text, line by line,
// and the final wait for a key on an input that is not a terminal either.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.hpp"

extern char** environ;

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

// transient started on pipes that the test keeps open: standard input stays open after Enter,
// so only a key (a byte) or Ctrl-C ends the wait.
struct WaitingTransient : testing::Test {
    int input[2] = {-1, -1}, output[2] = {-1, -1};
    pid_t pid = -1;
    std::string out;

    void SetUp() override {
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        std::vector<std::string> texts;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                text.rfind("PLOTFRAME_PNG=", 0) != 0)
                texts.push_back(text);
        }
        texts.push_back("PLOTFRAME_PNG=" + temporary_path("transient.png"));
        std::vector<char*> envp;
        for (auto& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::string path = program_path("transient");
        char* argv[] = {path.data(), nullptr};
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        output[1] = -1;
        fcntl(input[0], F_SETFL, O_NONBLOCK);  // the test's own view of the program's input
        ASSERT_EQ(write(input[1], "\n", 1), 1);  // Enter closes the chart
    }

    void TearDown() override {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {input[0], input[1], output[0], output[1]})
            if (fd >= 0) close(fd);
    }

    // Reads standard output until it holds `text` or five seconds pass.
    bool read_until(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (out.find(text) == std::string::npos) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
            pollfd p{output[0], POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n <= 0) return out.find(text) != std::string::npos;
            out.append(buffer, std::size_t(n));
        }
        return true;
    }

    // Waits up to five seconds for the program to end; its exit status and CPU time.
    bool wait_for_end(int& status, double& cpu_seconds) {
        for (int k = 0; k < 500; ++k) {
            int wait_status = 0;
            rusage usage{};
            pid_t done = wait4(pid, &wait_status, WNOHANG, &usage);
            if (done == pid) {
                pid = -1;
                status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
                cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
                return true;
            }
            usleep(10000);
        }
        return false;
    }
};

TEST_F(WaitingTransient, waits_for_a_key_without_busy_waiting_and_leaves_the_key_unread) {
    ASSERT_TRUE(read_until("   eps=0.092891\r\n")) << out;
    usleep(400000);
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program must still wait while no key is there";
    ASSERT_EQ(write(input[1], "k", 1), 1);
    int status = -1;
    double cpu_seconds = 0;
    ASSERT_TRUE(wait_for_end(status, cpu_seconds)) << "a key must end the wait";
    EXPECT_EQ(status, 0);
    EXPECT_LT(cpu_seconds, 0.2) << "0.4 s of waiting for a key must not keep a processor busy";
    char left_over[8] = {};
    EXPECT_EQ(read(input[0], left_over, sizeof left_over), 1) << "the key stays for whatever reads next";
    EXPECT_EQ(left_over[0], 'k');
    read_until("never written");  // the rest, up to the end of output
    EXPECT_EQ(out, expected_report());
}

TEST_F(WaitingTransient, ctrl_c_during_the_wait_writes_the_notice_and_ends_with_status_255) {
    ASSERT_TRUE(read_until("   eps=0.092891\r\n")) << out;
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = -1;
    double cpu_seconds = 0;
    ASSERT_TRUE(wait_for_end(status, cpu_seconds));
    EXPECT_EQ(status, 255);
    read_until("never written");
    EXPECT_EQ(out, expected_report() + "^C\r\n");
}

}  // namespace
