// A program ended by a signal while its chart is shown (a teacher's script timing out, a
// terminal closed) still leaves its chart, then dies of that signal; blocked in the window
// library, it still ends at once.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "eventually.hpp"
#include "files.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"
#include "x_display.hpp"

namespace {
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, writes_the_open_chart_and_ends_the_program_by_that_signal) {
    const std::string png = temporary_path("hodograph.png");
    RunningProgram run("mikhailov", {.environment = {{"PLOTFRAME_PNG", png}}});
    ASSERT_TRUE(run.started()) << run.err();

    // A passing system: the chart opens and waits for Enter, which never comes (the input stays open).
    ASSERT_TRUE(run.write_input("1 2 3 1\n"));
    ASSERT_TRUE(run.wait_for_output(5000)) << "no prompt";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the sweep takes microseconds
    ASSERT_TRUE(run.send(GetParam()));

    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_NE(end.signal, 0) << (end.ended ? "exited with status " + std::to_string(end.status) : "still running")
                             << "\n" << run.err();
    EXPECT_EQ(end.signal, GetParam());

    PngImage chart = read_png(png);
    ASSERT_TRUE(chart.ok) << chart.why;
    EXPECT_EQ(chart.at(530, 100), 4) << "the first dot of the hodograph (A3 = 1)";
    EXPECT_EQ(chart.at(470, 76), 4) << "the dot for w = 1";
}

// The signal and the end of the input come at the same moment (a script's pipe closed as the
// script is killed): often the read sees the end of input first and the chart closes as usual,
// but the signal that came must still end the program. A race, so run many times.
TEST_P(EndingSignal, that_comes_with_the_end_of_input_still_ends_the_program) {
    for (int attempt = 1; attempt <= 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string png = temporary_path("hodograph.png");
        RunningProgram run("mikhailov", {.environment = {{"PLOTFRAME_PNG", png}}});
        ASSERT_TRUE(run.started()) << run.err();
        ASSERT_TRUE(run.write_input("1 2 3 1\n"));
        ASSERT_TRUE(run.wait_for_output(5000)) << "no prompt";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the chart waits for Enter
        ASSERT_TRUE(run.send(GetParam()));
        run.close_input();

        const ProgramEnd end = run.wait_for_exit(5000);
        ASSERT_TRUE(end.ended) << "still running";
        ASSERT_EQ(end.signal, GetParam()) << "exited with status " << end.status;
        PngImage chart = read_png(png);
        ASSERT_TRUE(chart.ok) << chart.why;
        EXPECT_EQ(chart.at(530, 100), 4) << "the first dot of the hodograph (A3 = 1)";
    }
}

INSTANTIATE_TEST_SUITE_P(Termination, EndingSignal, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal_case) { return signal_case.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });
}  // namespace

// A program blocked inside the window library, on an X server that has stopped answering (a
// hung desktop, here Xvfb stopped with SIGSTOP), still ends within a second of Ctrl-C, SIGINT,
// SIGTERM or SIGHUP: with 255 for an interrupt, by the signal itself otherwise, and with the
// terminal as it was.
namespace {
using Clock = std::chrono::steady_clock;

struct BlockedCase {
    const char* name;
    int signal;            // sent to the program; 0: Ctrl-C typed in its terminal
    int shell_status;      // $? in the shell afterwards: 255, or 128 + the signal
};

void PrintTo(const BlockedCase& c, std::ostream* out) { *out << c.name; }

const BlockedCase sent_signals[] = {
    {"SIGINT", SIGINT, 255},
    {"SIGTERM", SIGTERM, 128 + SIGTERM},
    {"SIGHUP", SIGHUP, 128 + SIGHUP},
};
const BlockedCase ctrl_c_and_sent_signals[] = {
    {"ctrl_c", 0, 255},
    sent_signals[0],
    sent_signals[1],
    sent_signals[2],
};

// A sanitizer build's leak report would only be about the GL driver (see window_test).
std::string asan_options() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

class FrozenDisplay : public testing::TestWithParam<BlockedCase> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
        x_.emplace(XServer::start());
        ASSERT_TRUE(x_->ok()) << x_->why();
    }
    std::optional<XServer> x_;
};
class FrozenDisplayAtStart : public FrozenDisplay {};
class FrozenDisplayInTerminal : public FrozenDisplay {};

// The server is frozen before the program starts: opening the window waits for an answer to
// the connection that never comes.
TEST_P(FrozenDisplayAtStart, a_signal_ends_the_program_waiting_to_open_its_window) {
    const BlockedCase& c = GetParam();
    ASSERT_TRUE(x_->freeze());
    RunningProgram run("ampphase", {.environment = {{"DISPLAY", x_->display_name()}, {"ASAN_OPTIONS", asan_options()}}});
    ASSERT_TRUE(run.started()) << run.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(run.running()) << "ended before the signal: " << run.out() << run.err();
    const auto sent = Clock::now();
    ASSERT_TRUE(run.send(c.signal));
    const ProgramEnd end = run.wait_for_exit(3000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    ASSERT_TRUE(end.ended) << "still running 3 s after the signal";
    EXPECT_LE(took, 1000) << "ms from the signal to the end";
    if (c.shell_status == 255) EXPECT_EQ(end.status, 255) << "signal " << end.signal;
    else EXPECT_EQ(end.signal, c.signal) << "status " << end.status;
    // An interrupt says so, as at a prompt: "^C" and a line end.
    run.read_to_end(1000);
    EXPECT_EQ(run.out(), c.signal == SIGINT ? "^C\r\n" : "");
}

// The chart is shown and waits for Enter in the terminal; the server freezes; then a key is
// typed: Enter closes the chart, and closing the window waits for the server for ever; another
// key is taken, and drawing the window again before the next key waits so. The program runs
// from a shell in a real terminal, which notes its status and whether the terminal's settings
// came back.
TEST_P(FrozenDisplayInTerminal, a_signal_ends_the_program_blocked_in_its_window_and_restores_the_terminal) {
    const BlockedCase& c = GetParam();
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    struct Moment {
        const char* name;
        const char* key;  // tmux key name
    };
    for (const Moment& moment : {Moment{"closing the window", "Enter"}, Moment{"drawing the window again", "x"}}) {
        SCOPED_TRACE(moment.name);
        const std::string script = temporary_path("run.sh"), results = temporary_path("results.txt"),
                          pid_file = temporary_path("pid");
        std::ofstream(script) << "unset WAYLAND_DISPLAY\n"
                              << "trap : INT\n"
                              << "before=$(stty -g)\n"
                              << "DISPLAY=" << x_->display_name() << " ASAN_OPTIONS=" << shell_quoted(asan_options())
                              << " sh -c 'echo $$ > \"$1\"; exec \"$0\"' " << shell_quoted(program_path("ampphase"))
                              << " " << shell_quoted(pid_file) << "\n"
                              << "status=$?\n"
                              << "after=$(stty -g)\n"
                              << "{ echo status=$status; [ \"$before\" = \"$after\" ] && echo settings=restored; echo end; } > "
                              << shell_quoted(results) << "\n"
                              << "exec sleep 30\n";
        x_->thaw();
        TmuxSession terminal("sh " + shell_quoted(script), 80, 25);
        ASSERT_TRUE(terminal.started());
        ASSERT_NE(x_->wait_for_window("ampphase", 8000), 0u) << "no window";
        const pid_t pid = std::atoi(file_text(pid_file).c_str());
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(TmuxSession::wait_until([&] { return terminal.terminal_settings().find("-icanon") != std::string::npos; }))
            << "the program does not wait for Enter";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window drawn, the wait begun

        ASSERT_TRUE(x_->freeze());
        terminal.press(moment.key);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(file_text(results), "") << "ended before the signal";
        const auto sent = Clock::now();
        if (c.signal == 0) terminal.press("C-c");
        else ASSERT_EQ(kill(pid, c.signal), 0);
        std::string text;
        TmuxSession::wait_until([&] { return (text = file_text(results)).find("end\n") != std::string::npos; },
                                std::chrono::milliseconds(3000));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        ASSERT_NE(text.find("end\n"), std::string::npos) << "still running 3 s after the signal";
        EXPECT_LE(took, 1000) << "ms from the signal to the shell's next command";
        EXPECT_NE(text.find("status=" + std::to_string(c.shell_status) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("settings=restored\n"), std::string::npos) << text;
    }
}

std::string case_name(const testing::TestParamInfo<BlockedCase>& c) { return c.param.name; }
INSTANTIATE_TEST_SUITE_P(Termination, FrozenDisplayAtStart, testing::ValuesIn(sent_signals), case_name);
INSTANTIATE_TEST_SUITE_P(Termination, FrozenDisplayInTerminal, testing::ValuesIn(ctrl_c_and_sent_signals), case_name);
}  // namespace

// A program waiting for its input without a window (its dialogue on a pipe or in a terminal,
// the text chart in a terminal waiting for Enter) sleeps until the input or a signal comes: it
// does not wake to look, not even once a second (3 wake-ups in 3 s). A signal still ends it at
// once, whenever it comes: SIGTERM by that signal, SIGINT with status 255.
namespace {
struct HeadlessWait {
    const char* name;
    bool terminal;       // standard input and output a terminal (the test plays it), else pipes
    const char* typed;   // before the wait: the coefficients, for the chart
    int chart_rows;      // rows of the text chart written before the wait; 0: none, the dialogue waits
};

void PrintTo(const HeadlessWait& c, std::ostream* out) { *out << c.name; }

const HeadlessWait headless_waits[] = {
    {"dialogue_on_a_pipe", false, "", 0},
    {"dialogue_in_a_terminal", true, "", 0},
    {"text_chart_in_a_terminal", true, "1 2 3 1\r", 24},  // 80 × 25: 24 rows of cells
};

class HeadlessWaitTest : public testing::TestWithParam<HeadlessWait> {
protected:
    // mikhailov, waiting: at its first prompt, or with its text chart all written.
    std::unique_ptr<RunningProgram> start_waiting() {
        const HeadlessWait& c = GetParam();
        ProgramStart start{.environment = {{"TERM", "xterm"}}};
        if (c.terminal) start.terminal = TerminalShape{};
        auto run = std::make_unique<RunningProgram>("mikhailov", start);
        EXPECT_TRUE(run->started()) << run->err();
        EXPECT_TRUE(run->write_input(c.typed));
        EXPECT_TRUE(run->wait_for_output(5000)) << "no prompt";
        if (c.chart_rows > 0) {
            const std::string row_end = "\x1b[0m\r";
            EXPECT_TRUE(eventually(
                [&] {
                    run->read_until("\x1b[0m\r\n", 10);  // takes in what has come
                    const std::string chart(text_chart_in(run->out()));
                    return count_of(chart, row_end) == std::size_t(c.chart_rows);
                },
                5000))
                << "the text chart is not all there:\n" << run->out();
        }
        return run;
    }
};

TEST_P(HeadlessWaitTest, sleeps_and_a_signal_ends_it_at_once) {
    struct Case {
        int signal;
        int status;    // -1: none, the signal ended the program
        int dies_of;   // 0: it exited
        bool measure;  // the wait watched for 3 s first; else the signal at a random moment of its first second
    };
    const Case cases[] = {{SIGTERM, -1, SIGTERM, true}, {SIGINT, 255, 0, false}, {SIGTERM, -1, SIGTERM, false}};
    std::mt19937 random(std::random_device{}());
    for (const Case& c : cases) {
        const int after_ms = c.measure ? 300 : std::uniform_int_distribution(0, 999)(random);
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + std::to_string(after_ms) + " ms into the wait");
        std::unique_ptr<RunningProgram> run = start_waiting();
        ASSERT_TRUE(run->running()) << run->out() << run->err();
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        if (c.measure) {
            EXPECT_LE(context_switches_over(run->pid(), std::chrono::seconds(3)), 1) << "context switches in 3 s of waiting";
        }
        const auto sent = Clock::now();
        ASSERT_TRUE(run->send(c.signal));
        const ProgramEnd end = run->wait_for_exit(2000);
        EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(300)) << "the signal was acted on late";
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.signal, c.dies_of);
        EXPECT_EQ(end.status, c.status) << run->err();
    }
}

INSTANTIATE_TEST_SUITE_P(Termination, HeadlessWaitTest, testing::ValuesIn(headless_waits),
                         [](const testing::TestParamInfo<HeadlessWait>& c) { return std::string(c.param.name); });
}  // namespace

// A program in the background of an interactive bash, put there every way a user puts it, with
// the terminal's `stty tostop` (a background write stops the job) off and on: `kill %1` ends
// it within a second, by SIGTERM (status 143), whether it waits, reads, or is stopped. Its way
// out must not stop it again for touching the terminal from the background (SIGTTOU, SIGTTIN).
namespace {
enum class PutThere {
    ampersand,               // mikhailov &: its prompt written, its read waiting
    ampersand_then_keys,     // the same, then a command typed at the shell's prompt
    report_stopped,          // transient's report, stopped by Ctrl-Z
    report_stopped_then_bg,  // and continued in the background by bg
};
struct BackgroundCase {
    const char* name;
    PutThere how;
    bool tostop;
};

void PrintTo(const BackgroundCase& c, std::ostream* out) { *out << c.name; }

const BackgroundCase background_cases[] = {
    {"mikhailov_started_with_ampersand", PutThere::ampersand, false},
    {"mikhailov_started_with_ampersand_under_tostop", PutThere::ampersand, true},
    {"mikhailov_in_the_background_while_the_shell_reads_keys", PutThere::ampersand_then_keys, false},
    {"transients_report_stopped", PutThere::report_stopped, false},
    {"transients_report_put_in_the_background", PutThere::report_stopped_then_bg, false},
    {"transients_report_put_in_the_background_under_tostop", PutThere::report_stopped_then_bg, true},
};

// An interactive bash in a terminal, PLOTFRAME_PNG set for what it runs.
class ShellWithJobs {
public:
    ShellWithJobs() : terminal_("env -i TERM=xterm PS1='$ ' bash --norc --noprofile -i", 100, 30) {
        if (!terminal_.started() || !screen_has("$")) return;
        terminal_.type("export PLOTFRAME_PNG=" + shell_quoted(png_));
        terminal_.press("Enter");
        ready_ = true;
    }
    bool ready() const { return ready_; }
    TmuxSession& terminal() { return terminal_; }
    const std::string& png() const { return png_; }

    void command(const std::string& line) {
        terminal_.type(line);
        terminal_.press("Enter");
    }
    bool screen_has(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return TmuxSession::wait_until([&] { return !line_with(text).empty(); }, limit);
    }
    std::string line_with(const std::string& text) {
        for (const std::string& row : terminal_.screen())
            if (row.find(text) != std::string::npos) return row;
        return "";
    }
    std::string screen_text() {
        std::string rows;
        for (const std::string& row : terminal_.screen()) rows += row + "\n";
        return rows;
    }
    // The program reads keys as its own: the terminal in its key mode.
    bool in_key_mode() {
        return TmuxSession::wait_until([&] { return has_word(terminal_.terminal_settings(), "-icanon"); });
    }

private:
    TmuxSession terminal_;
    std::string png_ = temporary_path("chart.png");
    bool ready_ = false;
};

class BackgroundJob : public testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundJob, kill_ends_it_within_a_second_by_its_signal) {
    const BackgroundCase& c = GetParam();
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ShellWithJobs shell;
    ASSERT_TRUE(shell.ready());
    if (c.tostop) shell.command("stty tostop");
    switch (c.how) {
    case PutThere::ampersand:
    case PutThere::ampersand_then_keys:
        shell.command(shell_quoted(program_path("mikhailov")) + " &");
        if (c.how == PutThere::ampersand_then_keys) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            shell.command("echo typed");
            ASSERT_TRUE(shell.screen_has("typed"));
        }
        break;
    case PutThere::report_stopped:
    case PutThere::report_stopped_then_bg:
        shell.command(shell_quoted(program_path("transient")));
        ASSERT_TRUE(shell.in_key_mode()) << "the chart does not wait for Enter";
        shell.terminal().press("Enter");
        ASSERT_TRUE(shell.screen_has("eps=")) << "no report";
        shell.terminal().press("C-z");
        ASSERT_TRUE(shell.screen_has("Stopped")) << "not stopped by Ctrl-Z";
        if (c.how == PutThere::report_stopped_then_bg) shell.command("bg");
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // it reads, waits or stops in the background
    // The job's end is watched from here, in /proc (bash's own `wait` may answer for a killed
    // job that it still holds as stopped, or no longer know it); its signal is what bash reports.
    const std::string pid_file = temporary_path("job.pid");
    shell.command("jobs -p %1 > " + shell_quoted(pid_file));
    std::string pid;
    ASSERT_TRUE(TmuxSession::wait_until([&] { return !(pid = file_text(pid_file)).empty() && pid.back() == '\n'; }));
    pid.pop_back();
    auto ended = [&] {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const auto state = line.rfind(") ");
        return state != std::string::npos && line[state + 2] == 'Z';  // dead, not yet reaped
    };
    ASSERT_FALSE(ended()) << "ended before the kill";
    const auto sent = std::chrono::steady_clock::now();
    shell.command("kill %1");
    ASSERT_TRUE(TmuxSession::wait_until(ended, std::chrono::seconds(5))) << "not ended by kill:\n" << shell.screen_text();
    EXPECT_LE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000)) << "from kill to the end";
    shell.terminal().press("Enter");  // bash tells of the job's end before its next prompt
    EXPECT_TRUE(shell.screen_has("Terminated")) << shell.screen_text();
}

INSTANTIATE_TEST_SUITE_P(Termination, BackgroundJob, testing::ValuesIn(background_cases),
                         [](const testing::TestParamInfo<BackgroundCase>& c) { return std::string(c.param.name); });

// mikhailov started in the background, while the shell reads a command, then brought to the
// foreground by `fg` (continued by SIGCONT where it was stopped, not signalled at all where it
// was running): it reads the keys typed from then on, as a background `cat` does, takes its
// dialogue to its chart, and ends on Enter with status 0.
struct ForegroundCase {
    const char* name;
    bool tostop;  // else it waits running in the background; with tostop, its prompt stops it
};
void PrintTo(const ForegroundCase& c, std::ostream* out) { *out << c.name; }
class ForegroundAgain : public testing::TestWithParam<ForegroundCase> {};

TEST_P(ForegroundAgain, fg_gives_the_job_its_keys_and_it_goes_on_to_its_chart) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ShellWithJobs shell;
    ASSERT_TRUE(shell.ready());
    if (GetParam().tostop) shell.command("stty tostop");
    shell.command("unset DISPLAY WAYLAND_DISPLAY; " + shell_quoted(program_path("mikhailov")) + " &");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shell.command("echo typed");
    ASSERT_TRUE(shell.screen_has("typed"));
    shell.command("fg");
    ASSERT_TRUE(shell.in_key_mode()) << "not reading keys after fg:\n" << shell.screen_text();
    for (const char* coefficient : {"1", "2", "3", "1"}) {  // one a line, as the prompt asks
        ASSERT_TRUE(shell.in_key_mode()) << shell.screen_text();
        shell.command(coefficient);
    }
    ASSERT_TRUE(shell.in_key_mode()) << "the chart does not wait for Enter";
    shell.terminal().press("Enter");
    ASSERT_TRUE(TmuxSession::wait_until([&] {
        std::vector<std::string> rows = shell.terminal().screen();
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return !rows.empty() && rows.back() == "$";  // the shell's prompt again
    })) << "the program does not end:\n" << shell.screen_text();
    shell.command("echo status=$?");
    EXPECT_TRUE(TmuxSession::wait_until([&] {
        for (const std::string& row : shell.terminal().screen())
            if (row == "status=0") return true;
        return false;
    })) << shell.screen_text();
    EXPECT_TRUE(read_png(shell.png()).ok) << "no chart";
}

INSTANTIATE_TEST_SUITE_P(Termination, ForegroundAgain,
                         testing::Values(ForegroundCase{"running_while_the_shell_read_a_command", false},
                                         ForegroundCase{"stopped_by_its_prompt_under_tostop", true}),
                         [](const testing::TestParamInfo<ForegroundCase>& c) { return std::string(c.param.name); });

}  // namespace
