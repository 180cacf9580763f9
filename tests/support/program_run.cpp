/*
 * Runs a program under test as a child process on pipes or a pseudo-terminal, feeds its input,
 * collects its output and records how it ended. The constructor spawns the child and keeps the
 * test's ends of the descriptors. The waiting methods go through pump, which repeats transfer in
 * short slices until a condition holds or the time is up; transfer serves the input and both
 * outputs from one poll. A descriptor of -1 counts as closed, and a failed spawn leaves pid_ at -1
 * with the reason in err_. run_program joins these steps into one piped run under a single
 * deadline.
 */
#include "program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int slice_ms = 10;  // longest poll between two looks at whether the wait is over

// Truncates towards zero, so 0.9 ms left gives 0; a deadline that has passed gives 0 or less,
// which pump takes as time up.
int milliseconds_until(Clock::time_point deadline) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// "NAME=value" texts: the test's environment without the variables that choose a display or
// the PNG output, then the additions.
std::vector<std::string> program_environment(const Environment& additions) {
    Environment variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // Split at the first "=", so a value may hold more of them: "A=b=c" is A with the value
        // "b=c".
        auto eq = text.find('=');
        if (eq != std::string::npos) variables[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PLOTFRAME_PNG", "PLOTFRAME_PNG_VIEW", "PLOTFRAME_DRIVER",
                             "SDL_VIDEODRIVER", "TMUX", "TMUX_PANE"})
        variables.erase(name);
    // Comes after the removals, so a test can still set DISPLAY or another removed name on
    // purpose.
    for (const auto& [name, value] : additions) variables[name] = value;
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    return texts;
}

// The -1 makes a second call harmless and lets the descriptor stay in a poll set, since poll skips
// negative ones.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Sums both kinds of switches over the threads listed in /proc/<pid>/task; a folder that cannot be
// opened gives an empty range and so 0.
long context_switches(pid_t pid) {
    long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

}  // namespace

// Shows whether a process sleeps or keeps waking: one blocked for the whole span adds nothing, one
// that polls adds a switch each time it goes back to sleep.
long context_switches_over(pid_t pid, std::chrono::milliseconds span) {
    const long before = context_switches(pid);
    std::this_thread::sleep_for(span);
    return context_switches(pid) - before;
}

std::string program_path(const std::string& program) {
    if (program.starts_with('/')) return program;  // another build's program, or a runner such as wine
    return std::string(PROGRAMS_DIR) + "/" + program;
}

namespace {

// The folder of this test process's files, its own so that the tests of several checkouts or
// builds running at once keep apart. Others may look in (a test runs a program as another user
// there). Removed at exit when every test of the process has passed; kept for a look otherwise.
const std::filesystem::path& process_folder() {
    // Never destroyed: the removal at exit needs it after the statics have gone.
    static const auto* folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "acs-tests-XXXXXX").string();
        // mkdtemp writes the letters it chose over the X's, so name holds the real path from here
        // on.
        if (::mkdtemp(name.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", name, std::error_code(errno, std::generic_category()));
        std::filesystem::permissions(name, std::filesystem::perms(0755));
        return new std::filesystem::path(name);
    }();
    // A static, so the handler is registered once however often the folder is asked for.
    static const bool removal_at_exit = [] {
        std::atexit([] {
            if (testing::UnitTest::GetInstance()->Passed()) {
                // With an error code remove_all reports a failure there; an exception leaving an
                // exit handler would end the process through std::terminate.
                std::error_code ignored;
                std::filesystem::remove_all(*folder, ignored);
            }
        });
        return true;
    }();
    (void)removal_at_exit;
    return *folder;
}

}  // namespace

std::string temporary_path(const std::string& name) {
    const auto* unit = testing::UnitTest::GetInstance();
    const auto* test = unit->current_test_info();
    const auto* suite = unit->current_test_suite();
    // A suite's set-up runs outside any test.
    const std::string owner = test    ? std::string(test->test_suite_name()) + "." + test->name()
                              : suite ? std::string(suite->name()) + ".suite"
                                      : "outside-tests";
    std::filesystem::path folder = process_folder() / owner;
    // A parameterized test's name holds a slash, as in "Draws/0", so more than one level may have
    // to be made.
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / name;
    // The path comes back with no file at it. Asking again for the same name in the same test
    // deletes what was written there, so keep the returned path.
    std::filesystem::remove(path);
    return path.string();
}

// Appends the command's standard output to what output already holds, and keeps that text even
// when the result is false.
bool command_output(const std::string& command, std::string& output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    // pclose gives the wait status, which is 0 only for a normal exit with code 0.
    return pclose(pipe) == 0;
}

RunningProgram::RunningProgram(const std::string& program, const ProgramStart& start) {
    signal(SIGPIPE, SIG_IGN);  // a write to a program that has gone fails with EPIPE instead
    std::vector<std::string> texts = program_environment(start.environment);
    std::vector<char*> envp;
    // These pointers lead into texts, which must stay unchanged until the spawn.
    for (auto& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    std::string terminal_name;
    if (start.terminal) {
        // The master side plays both pipes: keys go in, what the program shows comes out.
        in[1] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        const winsize size{std::uint16_t(start.terminal->rows), std::uint16_t(start.terminal->columns),
                           std::uint16_t(start.terminal->pixel_width), std::uint16_t(start.terminal->pixel_height)};
        if (in[1] >= 0 && grantpt(in[1]) == 0 && unlockpt(in[1]) == 0 && ioctl(in[1], TIOCSWINSZ, &size) == 0) {
            terminal_name = ptsname(in[1]);
            // A duplicate of the master, so that the input and output sides can be closed
            // separately; the terminal stays open until both are.
            out[0] = fcntl(in[1], F_DUPFD_CLOEXEC, 0);
        }
    } else if (pipe2(in, O_CLOEXEC) == 0) {
        pipe2(out, O_CLOEXEC);
    }
    if (in[1] < 0 || out[0] < 0 || pipe2(err, O_CLOEXEC) != 0) {
        // The message is made before the closes below, which could change errno.
        err_ = std::string("cannot make pipes or a terminal: ") + std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd >= 0) close(fd);
        return;
    }
    auto is_closed = [&](int fd) { return std::find(start.closed.begin(), start.closed.end(), fd) != start.closed.end(); };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (start.terminal) {
        // A session of its own, whose first terminal opened becomes its controlling terminal.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_addopen(&actions, 0, terminal_name.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
    } else {
        // dup2 gives the child copies without close-on-exec, while the original pipe ends vanish
        // at the exec. Otherwise the child would hold the write end of its own input and never see
        // its end.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        if (!start.output_file.empty())
            posix_spawn_file_actions_addopen(&actions, 1, start.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        else
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    }
    // Standard error has a pipe of its own even on a terminal, which keeps it apart from what the
    // screen shows.
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The actions run in the order added: closed any earlier, these descriptors would be opened
    // again by the ones above.
    for (int fd : start.closed) posix_spawn_file_actions_addclose(&actions, fd);
    // Added after the output file's open, so a relative output_file is taken from the test's
    // folder, not from this one.
    if (!start.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
    std::string path = program_path(program);
    std::vector<std::string> words{start.name.empty() ? path : start.name};
    if (!start.user.empty()) {
        const passwd* user = getpwnam(start.user.c_str());
        const std::string uid = user ? std::to_string(user->pw_uid) : start.user;
        const std::string gid = user ? std::to_string(user->pw_gid) : start.user;
        // setpriv replaces itself with the program, so pid_ and the exit status are the program's
        // own. It starts it by path, so start.name has no effect here.
        words = {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--init-groups", "--", path};
    }
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The limit is inherited at the spawn; the test's own comes back right after it.
    rlimit own_limit{};
    const bool limited = start.file_size_limit > 0 && getrlimit(RLIMIT_FSIZE, &own_limit) == 0;
    if (limited) {
        rlimit program_limit = own_limit;
        // Only the soft limit is lowered; with the hard one untouched, the test may raise its own
        // again without privileges.
        program_limit.rlim_cur = rlim_t(start.file_size_limit);
        setrlimit(RLIMIT_FSIZE, &program_limit);
    }
    const std::string file = start.user.empty() ? path : "setpriv";
    // Returns the error number itself rather than setting errno. A name without a slash, such as
    // setpriv, is looked up in PATH.
    const int spawned = posix_spawnp(&pid_, file.c_str(), &actions, &attributes, argv.data(), envp.data());
    if (limited) setrlimit(RLIMIT_FSIZE, &own_limit);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the test held these write ends too, its reads would never come to the end of the
    // output.
    if (out[1] >= 0) close(out[1]);
    close(err[1]);
    input_ = in[1];
    input_read_end_ = in[0];
    // On a terminal the test holds its slave side too: what is queued there, the program did not read.
    if (start.terminal && start.input_readable && spawned == 0)
        input_read_end_ = open(terminal_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    out_fd_ = out[0];
    err_fd_ = err[0];
    // Kept only on request: as long as the test holds a read end, writing to a program that has
    // gone does not fail with EPIPE.
    if (!start.input_readable || spawned != 0) close_fd(input_read_end_);
    if (is_closed(0)) close_input();
    // Nothing will come through these, and at -1 read_to_end counts them as finished.
    if (is_closed(1) || !start.output_file.empty()) close_fd(out_fd_);
    if (is_closed(2)) close_fd(err_fd_);
    if (spawned != 0) {
        pid_ = -1;
        close_fd(input_);
        close_fd(out_fd_);
        close_fd(err_fd_);
        err_ = "cannot start " + path + ": " + std::strerror(spawned);
    }
}

RunningProgram::~RunningProgram() {
    close_input();
    close_fd(input_read_end_);
    // A program already reaped is left alone, as its pid may belong to another process by now.
    // SIGKILL cannot be caught, so the blocking reap that follows gets its end and leaves no
    // zombie.
    if (pid_ > 0 && !end_.ended) {
        kill(pid_, SIGKILL);
        reap(0);
    }
    close_fd(out_fd_);
    close_fd(err_fd_);
}

// One poll of the outputs (and of the input while `input` has bytes to go), waiting up to
// wait_ms; moves what is ready. True when anything moved or ended.
bool RunningProgram::transfer(int wait_ms, std::string_view& input) {
    pollfd fds[3] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {input.empty() ? -1 : input_, POLLOUT, 0}};
    if (poll(fds, 3, wait_ms) <= 0) return false;
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
        // A pipe whose writers have gone may report POLLHUP without POLLIN; the read then returns
        // 0 and the descriptor is closed.
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        int& fd = k == 0 ? out_fd_ : err_fd_;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) (k == 0 ? out_ : err_).append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR) close_fd(fd);
    }
    if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
        const ssize_t n = write(input_, input.data(), input.size());
        // A write may take only part; the caller's view shrinks to the rest, which goes at a later
        // poll.
        if (n > 0) input.remove_prefix(std::size_t(n));
        else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            // The view is emptied so that the wait ends; write_input tells this from success by
            // input_ being -1.
            close_input();
            input = {};
        }
    }
    return true;
}

// Takes what is ready now without waiting for more.
void RunningProgram::drain() {
    std::string_view none;
    while ((out_fd_ >= 0 || err_fd_ >= 0) && transfer(0, none)) {
    }
}

// Moves input and output until done() holds or timeout_ms passes; done()'s last value.
template <typename Done>
bool RunningProgram::pump(int timeout_ms, std::string_view& input, Done done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Asked before the clock, so even a timeout of 0 looks once.
        if (done()) return true;
        const int left = milliseconds_until(deadline);
        if (left <= 0) return false;
        // Short slices, because done() may watch something that wakes no descriptor, such as the
        // program's exit while a child of its own holds the pipes: 37 ms left polls for 10, 4 ms
        // left for 4.
        transfer(std::min(left, slice_ms), input);
    }
}

// Collects the end once, with the processor time used. WNOHANG only looks, and wait4 then returns
// 0 while the program runs, which changes nothing; 0 blocks until it ends.
void RunningProgram::reap(int options) {
    if (pid_ <= 0 || end_.ended) return;
    int wait_status = 0;
    rusage usage{};
    if (wait4(pid_, &wait_status, options, &usage) != pid_) return;
    end_.ended = true;
    // An exit with code 3 gives status 3 and signal 0; a death by SIGKILL gives status -1 and
    // signal 9.
    end_.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    end_.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    end_.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool RunningProgram::write_input(std::string_view text, int timeout_ms) {
    if (input_ < 0) return false;
    pump(timeout_ms, text, [&] { return text.empty() || input_ < 0; });
    // False also when time ran out; the part already written stays written.
    return text.empty() && input_ >= 0;
}

void RunningProgram::close_input() { close_fd(input_); }

void RunningProgram::close_output() {
    // What has arrived so far is saved to out_ before the end is closed.
    drain();
    close_fd(out_fd_);
}

// Takes the bytes out of the queue, so a program still running loses them and a second call gives
// only what came since. Without start.input_readable the result is empty.
std::string RunningProgram::unread_input() {
    std::string left;
    termios settings{};
    if (input_read_end_ >= 0 && isatty(input_read_end_) && tcgetattr(input_read_end_, &settings) == 0) {
        cfmakeraw(&settings);  // bytes without a line end count too
        tcsetattr(input_read_end_, TCSANOW, &settings);
    }
    pollfd ready{input_read_end_, POLLIN, 0};
    char buffer[4096];
    while (input_read_end_ >= 0 && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
        const ssize_t n = read(input_read_end_, buffer, sizeof buffer);
        if (n <= 0) break;
        left.append(buffer, std::size_t(n));
    }
    return left;
}

bool RunningProgram::running() {
    reap(WNOHANG);
    return started() && !end_.ended;
}

// running() reaps first, so no signal goes to a pid already given back to the system.
bool RunningProgram::send(int signal) { return running() && kill(pid_, signal) == 0; }

ProgramEnd RunningProgram::wait_for_exit(int timeout_ms) {
    std::string_view none;
    // Output is still collected meanwhile, so a program with much to say does not hang on a full
    // pipe. On a timeout end_ is returned with ended still false.
    pump(timeout_ms, none, [&] { return !running(); });
    return end_;
}

const std::string& RunningProgram::out() {
    drain();
    return out_;
}

const std::string& RunningProgram::err() {
    drain();
    return err_;
}

// Searches everything since the start, so a text shown earlier succeeds at once. The end of the
// output stops the wait early, hence the second search.
bool RunningProgram::read_until(const std::string& text, int timeout_ms) {
    std::string_view none;
    return pump(timeout_ms, none, [&] { return out_.find(text) != std::string::npos || out_fd_ < 0; }) &&
           out_.find(text) != std::string::npos;
}

// Also true when the output ended without a single byte.
bool RunningProgram::wait_for_output(int timeout_ms) {
    std::string_view none;
    return pump(timeout_ms, none, [&] { return !out_.empty() || out_fd_ < 0; });
}

bool RunningProgram::read_to_end(int timeout_ms) {
    std::string_view none;
    return pump(timeout_ms, none, [&] { return out_fd_ < 0 && err_fd_ < 0; });
}

RunResult run_program(const std::string& program, const std::string& input, const Environment& environment,
                      int time_limit_seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(time_limit_seconds);
    RunningProgram run(program, {.environment = environment});
    // A program that stops reading before the end of the text (it has ended) gets no more.
    run.write_input(input, milliseconds_until(deadline));
    // A program that reads on gets end of file here instead of waiting for more.
    run.close_input();
    ProgramEnd end;
    // If the outputs are still open at the deadline, the exit is not waited for, and the
    // destructor of run kills the program.
    if (run.read_to_end(milliseconds_until(deadline))) end = run.wait_for_exit(milliseconds_until(deadline));
    RunResult result;
    // A status of -1 stands for a run out of time, a failed start or a death by signal.
    result.status = end.ended ? end.status : -1;
    result.out = run.out();
    result.err = run.err();
    return result;
}
