#include "program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

std::string program_path(const std::string& program) { return std::string(PROGRAMS_DIR) + "/" + program; }

std::string temporary_path(const std::string& name) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "acs-tests" /
                                   (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / name;
    std::filesystem::remove(path);
    return path.string();
}

RunResult run_program(const std::string& program, const std::string& input,
                      const std::map<std::string, std::string>& environment, int time_limit_seconds) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto eq = text.find('=');
        if (eq != std::string::npos) variables[text.substr(0, eq)] = text.substr(eq + 1);
    }
    variables.erase("DISPLAY");
    variables.erase("WAYLAND_DISPLAY");
    variables.erase("PLOTFRAME_PNG");
    for (const auto& [name, value] : environment) variables[name] = value;
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string path = program_path(program);
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    RunResult result;
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        result.err = "cannot start " + path + ": " + std::strerror(spawned);
        return result;
    }

    // Feed the input and collect both outputs together, so that neither side blocks the other.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    int to_child = in[1];
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    bool out_open = true, err_open = true, killed = false;
    while (out_open || err_open) {
        pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0},
                         {to_child, POLLOUT, 0}};
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 3, left) < 0) continue;
        char buffer[65536];
        for (int k = 0; k < 2; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) (k == 0 ? result.out : result.err).append(buffer, std::size_t(n));
            else (k == 0 ? out_open : err_open) = false;
        }
        if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0) written += std::size_t(n);
            if (n < 0 || written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    if (to_child >= 0) close(to_child);
    close(out[0]);
    close(err[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    result.status = (!killed && WIFEXITED(wait_status)) ? WEXITSTATUS(wait_status) : -1;
    return result;
}
