// timed_command.cpp — a command with a time limit on POSIX systems: posix_spawnp with its output
// on a pipe, poll() for the output, waitpid for its end.
#include "platform/timed_command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/posix/close_on_exec_pipe.hpp"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Rounded up, so that 0.3 ms left gives 1 and poll() does not spin on a zero timeout; a deadline
// already past gives 0, never a negative number, which poll() would take as no limit.
int milliseconds_left(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}
}  // namespace

bool run_command(std::vector<std::string> words, int time_limit_ms, std::size_t longest_output,
                 std::string& output) {
    std::vector<char*> arguments;
    // The pointers lead into `words`, the function's own copy, which must stay unchanged until the
    // spawn.
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);

    int ends[2];
    if (!open_close_on_exec_pipe(ends, false)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 stays open across the exec, while the pipe's own two descriptors close
    // there.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return false;
    }

    // One deadline covers both the reading and the wait for the end.
    const auto deadline = Clock::now() + std::chrono::milliseconds(time_limit_ms);
    for (;;) {
        pollfd watched{ends[0], POLLIN, 0};
        const int ready = ::poll(&watched, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char bytes[64];
        const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(bytes, std::size_t(n));
        // Checked after appending, so output can pass the limit by up to 64 bytes: with a limit of
        // 100, two full reads leave 128.
        if (output.size() > longest_output) break;
    }
    ::close(ends[0]);
    int status = 0;
    // A command can close its output and run on, and waitpid has no time limit, hence the polling
    // each millisecond.
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) return false;
        // The second waitpid blocks until the killed child is reaped, leaving no zombie.
        if (milliseconds_left(deadline) == 0) {  // too slow: taken as a failure
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
