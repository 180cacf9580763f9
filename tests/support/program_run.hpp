// program_run.hpp — running one of the built programs as a user would, for whole-program tests.
//
// Usage:  RunResult r = run_program("freqchar", "1\n0 0 1 1 0 0 1\n\n", {{"PLOTFRAME_PNG", png}});
//         EXPECT_EQ(r.status, 0);  EXPECT_EQ(r.out, "...");
// or, for a program the test talks to while it runs:
//         RunningProgram run("transient", {.environment = {{"PLOTFRAME_PNG", png}}});
//         run.write_input("\n");  run.read_until("eps=", 5000);  run.send(SIGINT);
//         ProgramEnd end = run.wait_for_exit(5000);  EXPECT_EQ(end.status, 255);
// Every program starts with the test's own environment less DISPLAY, WAYLAND_DISPLAY,
// PLOTFRAME_PNG, PLOTFRAME_PNG_VIEW, PLOTFRAME_DRIVER, SDL_VIDEODRIVER, TMUX and TMUX_PANE,
// plus the variables given (which may set those again). Its standard input is a pipe that stays
// open until close_input() (run_program: until the text is written); standard output and
// standard error are captured through pipes, unless the start asks for a descriptor closed or
// standard output in a file. With a terminal, standard input and output are instead one
// pseudo-terminal the test plays: write_input() types into it, out() holds all the program wrote
// to it (and the terminal's echo); it is the program's controlling terminal.
// Errors: a program that cannot be started gives started() = false and the reason in err().
// Limits: output is taken in only while the test calls into the object; a program writing more
// than a pipe holds (64 KiB) in between waits for it. SIGPIPE is ignored in the test process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Environment = std::map<std::string, std::string>;  // variable name → value

struct RunResult {
    int status = -1;   // exit status, or -1 when it did not exit normally
    std::string out;   // standard output, bytes as written
    std::string err;   // standard error
};

// Runs the program on the text as its whole input (then end of input) and collects its output.
// A program still running after the time limit is killed and reported as status -1.
RunResult run_program(const std::string& program, const std::string& input, const Environment& environment = {},
                      int time_limit_seconds = 20);

struct TerminalShape {
    int columns = 80, rows = 25;
    int pixel_width = 0, pixel_height = 0;  // what the terminal reports of its size; 0: nothing
};

struct ProgramStart {
    Environment environment{};    // added to the test's environment, as above
    std::string folder{};         // the program's current folder; empty: the test's own
    std::vector<std::string> arguments{};  // after the program's name; none by default
    std::string name{};           // the program's name, argv[0] (as `exec -a` gives it); empty: its path; not with user
    bool input_readable = false;  // the test keeps the read end of standard input (a terminal's slave side) too (unread_input())
    std::optional<TerminalShape> terminal{};  // standard input and output on a pseudo-terminal
    std::string user{};           // run as this user and its groups (through setpriv; the test must be root)
    std::string output_file{};    // standard output goes to this file (made empty first, as `>` does), not to the test
    std::vector<int> closed{};    // of 0, 1, 2: closed when the program starts, as `<&-` does
    long long file_size_limit = 0;  // RLIMIT_FSIZE of the program in bytes; 0: the test's own
};

struct ProgramEnd {
    bool ended = false;      // false: still running when the wait ran out
    int status = -1;         // exit status; -1 when a signal ended the program
    int signal = 0;          // the signal that ended the program, 0 when it exited
    double cpu_seconds = 0;  // processor time it used, user and system together
};

class RunningProgram {
public:
    explicit RunningProgram(const std::string& program, const ProgramStart& start = {});
    ~RunningProgram();  // closes the input; a program still running is killed (SIGKILL)
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }  // for what /proc tells of the running program

    // Standard input. write_input() is true once all of the text is in the pipe; a write the
    // program refuses (its input closed) closes the input. On a terminal close_input() only
    // stops the typing: the end of input is typed (Ctrl-D).
    bool write_input(std::string_view text, int timeout_ms = 5000);
    void close_input();
    std::string unread_input();  // what is in the pipe or terminal that the program has not read (input_readable)

    // The process.
    bool running();                            // not yet ended
    bool send(int signal);                     // false once the program has ended
    ProgramEnd wait_for_exit(int timeout_ms);  // how it ended, or ended = false

    // Standard output and error, taken in as they come.
    void close_output();  // stops reading standard output, as a reader that has what it wants
    const std::string& out();                                  // standard output so far
    const std::string& err();                                  // standard error so far
    bool read_until(const std::string& text, int timeout_ms);  // standard output holds text
    bool wait_for_output(int timeout_ms);  // standard output has something to read, or has ended
    bool read_to_end(int timeout_ms);      // both outputs ended (every writer closed them)

private:
    template <typename Done>
    bool pump(int timeout_ms, std::string_view& input, Done done);
    bool transfer(int wait_ms, std::string_view& input);
    void drain();
    void reap(int options);

    pid_t pid_ = -1;
    int input_ = -1, input_read_end_ = -1, out_fd_ = -1, err_fd_ = -1;
    std::string out_, err_;
    ProgramEnd end_;
};

// Context switches of every thread of a running process while this waits for `span`, voluntary
// or not (from /proc): each one is the process waking up, or being woken.
long context_switches_over(pid_t pid, std::chrono::milliseconds span);

std::string program_path(const std::string& program);  // bin/<program> of the build folder; an absolute path as it is
// A fresh path in the test's own folder; in a suite's set-up, in a folder of the suite and
// this process.
std::string temporary_path(const std::string& name);

// Standard output of a shell command (sh -c) added to `output`; false when it did not end with
// status 0.
bool command_output(const std::string& command, std::string& output);
