// terminal_probe_test.cpp — answers told apart from typed keys (the answers recorded from real
// terminals), the probe on a real pseudo-terminal that answers or stays silent, and tmux's
// passthrough setting asked of a real tmux server.
#include "graphics/drivers/terminal/terminal_probe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/pending_input.hpp"
#include "platform/terminal_kind.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";
const std::string kitty_da1 = "\x1b[?62;c";

struct AnswerCase {
    const char* what;
    std::string input;
    bool answered, kitty, sixel;
    int pixel_width, pixel_height;
    std::string other;
};

const AnswerCase answer_cases[] = {
    {"kitty", kitty_ok + kitty_da1, true, true, false, 0, 0, ""},
    {"xterm -ti vt340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", true, false, true, 0, 0, ""},
    {"xterm: 64 is not 4", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false, 0, 0, ""},
    {"mlterm with its window size", "\x1b[4;456;800t\x1b[?63;1;2;3;4;6;7;15;18;22;29c", true, false, true, 800, 456, ""},
    {"xterm's cell size is no window size", "\x1b[6;14;7t\x1b[?63;1;2;4;6;9;15;16;22;28c", true, false, true, 0, 0, ""},
    {"tmux answering itself", "\x1b[?1;2c", true, false, false, 0, 0, ""},
    {"kitty graphics refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\" + kitty_da1, true, false, false, 0, 0, ""},
    {"keys around the answers", "12\r\x1b[A" + kitty_ok + "x" + kitty_da1 + "\x1bOPy\x1b", true, true, false, 0, 0,
     "12\r\x1b[Ax\x1bOPy\x1b"},
    {"Escape twice, Alt+q, Escape and a", "\x1b\x1bq\x1b" "a", false, false, false, 0, 0, "\x1b\x1bq\x1b" "a"},
    {"an answer cut short", "\x1b[?63;4", false, false, false, 0, 0, "\x1b[?63;4"},
    {"a sequence broken by Enter", "\x1b[1\r9", false, false, false, 0, 0, "\x1b[1\r9"},
    {"the text area in cells is no pixel size", "\x1b[8;24;80t", false, false, false, 0, 0, "\x1b[8;24;80t"},
    {"an APC too long to be an answer", "\x1b_" + std::string(600, 'x') + "\x1b\\", false, false, false, 0, 0,
     "\x1b_" + std::string(600, 'x') + "\x1b\\"},
};

void expect_answers(const TerminalAnswers& answers, const AnswerCase& c) {
    EXPECT_EQ(answers.answered, c.answered);
    EXPECT_EQ(answers.kitty, c.kitty);
    EXPECT_EQ(answers.sixel, c.sixel);
    EXPECT_EQ(answers.window_pixel_width, c.pixel_width);
    EXPECT_EQ(answers.window_pixel_height, c.pixel_height);
    EXPECT_EQ(answers.other_input, c.other);
}

TEST(TerminalProbe, answers_are_told_apart_from_typed_keys_however_the_bytes_arrive) {
    for (const AnswerCase& c : answer_cases) {
        SCOPED_TRACE(c.what);
        AnswerReader whole;
        whole.feed(c.input);
        whole.finish();
        expect_answers(whole.answers(), c);

        AnswerReader bytewise;
        for (char byte : c.input) bytewise.feed(std::string_view(&byte, 1));
        bytewise.finish();
        expect_answers(bytewise.answers(), c);
    }
}

// A pseudo-terminal: the test plays the terminal on the master side; the probe reads and
// writes the slave as its standard input and output, raw as the key test mode leaves it.
class ProbeOnPseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        termios raw;
        ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &raw), 0);
    }
    void TearDown() override {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    // The probe with the slave as standard input and output, put back right after.
    TerminalAnswers probe(const ProbeOptions& options) const {
        const int saved_in = ::dup(STDIN_FILENO), saved_out = ::dup(STDOUT_FILENO);
        ::dup2(slave_, STDIN_FILENO);
        ::dup2(slave_, STDOUT_FILENO);
        const TerminalAnswers answers = probe_terminal(options);
        ::dup2(saved_in, STDIN_FILENO);
        ::dup2(saved_out, STDOUT_FILENO);
        ::close(saved_in);
        ::close(saved_out);
        return answers;
    }
    void type(const std::string& bytes) const { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // What the program wrote to the terminal, until it ends with `end` (or 2 s pass).
    std::string written_until(const std::string& end) const {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline &&
               (bytes.size() < end.size() || bytes.compare(bytes.size() - end.size(), end.size(), end) != 0)) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char chunk[256];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n > 0) bytes.append(chunk, std::size_t(n));
        }
        return bytes;
    }
    std::string left_unread() const {  // what the probe did not read from the slave
        std::string bytes;
        pollfd p{slave_, POLLIN, 0};
        while (::poll(&p, 1, 50) > 0) {
            char chunk[256];
            const ssize_t n = ::read(slave_, chunk, sizeof chunk);
            if (n <= 0) break;
            bytes.append(chunk, std::size_t(n));
        }
        return bytes;
    }
    int master_ = -1, slave_ = -1;
};

using Clock = std::chrono::steady_clock;

long milliseconds_since(Clock::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST_F(ProbeOnPseudoTerminal, probe_sends_the_queries_reads_the_answers_and_keeps_keys_in_order) {
    type("1 2 3 1\r");  // typed ahead, before the chart opens
    const std::string queries = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[c";
    std::string received;
    std::thread terminal([&] {
        received = written_until("\x1b[c");
        // A key typed among the answers.
        type(kitty_ok + "\r" + "\x1b[6;18;9t" + "\x1b[4;486;720t" + kitty_da1 + "tail");
    });
    const auto start = Clock::now();
    ProbeOptions options;
    options.ask_pixels = true;
    const TerminalAnswers answers = probe(options);
    const long elapsed = milliseconds_since(start);
    terminal.join();

    EXPECT_EQ(received, queries);
    EXPECT_TRUE(answers.answered);
    EXPECT_TRUE(answers.kitty);
    EXPECT_FALSE(answers.interrupted);
    EXPECT_EQ(answers.cell_pixel_width, 9);
    EXPECT_EQ(answers.cell_pixel_height, 18);
    EXPECT_EQ(answers.window_pixel_width, 720);
    EXPECT_EQ(answers.window_pixel_height, 486);
    EXPECT_EQ(answers.other_input + left_unread(), "1 2 3 1\r\rtail");
    EXPECT_LT(elapsed, 200);
}

TEST_F(ProbeOnPseudoTerminal, input_given_back_before_comes_first_among_the_other_input) {
    give_back_input("9\r");  // read ahead by someone before the probe
    type("ab");
    std::thread terminal([&] {
        written_until("\x1b[c");
        type(kitty_da1);
    });
    const TerminalAnswers answers = probe(ProbeOptions{});
    terminal.join();
    EXPECT_TRUE(answers.answered);
    EXPECT_EQ(answers.other_input, "9\rab");
    EXPECT_FALSE(has_pending_input());
}

// Ctrl-C while the answers are on their way: the probe still takes them, so that they do not
// reach the shell after the program, and says the signal came.
TEST_F(ProbeOnPseudoTerminal, signal_during_the_wait_is_noted_and_the_answers_still_taken) {
    struct sigaction noted {}, previous {};
    noted.sa_handler = [](int) {};
    sigemptyset(&noted.sa_mask);  // no SA_RESTART: the wait returns at the signal
    ASSERT_EQ(::sigaction(SIGINT, &noted, &previous), 0);
    const pthread_t prober = ::pthread_self();
    std::thread terminal([&] {
        written_until("\x1b[c");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the probe is waiting by now
        ::pthread_kill(prober, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        type(kitty_ok + kitty_da1);
    });
    const TerminalAnswers answers = probe(ProbeOptions{});
    terminal.join();
    ::sigaction(SIGINT, &previous, nullptr);
    EXPECT_TRUE(answers.interrupted);
    EXPECT_TRUE(answers.answered);
    EXPECT_TRUE(answers.kitty);
    EXPECT_EQ(answers.other_input + left_unread(), "");
}

TEST_F(ProbeOnPseudoTerminal, silent_terminal_is_given_up_at_the_time_limit_and_keys_are_kept) {
    type("ab");
    const auto start = Clock::now();
    ProbeOptions options;
    options.through_tmux = true;
    const TerminalAnswers answers = probe(options);
    const long elapsed = milliseconds_since(start);

    EXPECT_GE(elapsed, 995);
    EXPECT_LT(elapsed, 1300);
    EXPECT_FALSE(answers.answered);
    EXPECT_FALSE(answers.kitty);
    EXPECT_FALSE(answers.sixel);
    EXPECT_EQ(answers.other_input, "ab");
    // Inside tmux the queries go out in its passthrough form, every ESC doubled.
    EXPECT_EQ(written_until("\x1b\\"), "\x1bPtmux;\x1b\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\x1b\\\x1b\x1b[c\x1b\\");
}

// Over a slow link (a round trip of 400 ms) the answers still count, and none is left for
// whatever reads the terminal after the program.
TEST_F(ProbeOnPseudoTerminal, answers_after_400_ms_are_taken_and_nothing_is_left_unread) {
    std::thread terminal([&] {
        written_until("\x1b[c");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        type("\x1b[6;14;7t\x1b[?63;1;2;4;6;9;15;16;22;28c");  // xterm -ti vt340 with a 7 × 14 font
    });
    ProbeOptions options;
    options.ask_pixels = true;
    const TerminalAnswers answers = probe(options);
    terminal.join();
    EXPECT_TRUE(answers.answered);
    EXPECT_TRUE(answers.sixel);
    EXPECT_EQ(answers.cell_pixel_width, 7);
    EXPECT_EQ(answers.cell_pixel_height, 14);
    EXPECT_EQ(answers.other_input, "");
    EXPECT_EQ(left_unread(), "");
}

// Behind a multiplexer the program cannot see into, the kitty query is not sent: only DA1.
TEST_F(ProbeOnPseudoTerminal, without_the_kitty_query_only_da1_is_sent) {
    std::string received;
    std::thread terminal([&] {
        received = written_until("\x1b[c");
        type("\x1b[?1;2c");  // GNU screen's own answer
    });
    ProbeOptions options;
    options.ask_kitty = false;
    const TerminalAnswers answers = probe(options);
    terminal.join();
    EXPECT_EQ(received, "\x1b[c");
    EXPECT_TRUE(answers.answered);
    EXPECT_FALSE(answers.sixel);
}

TEST(TerminalProbe, multiplexers_are_told_by_term_or_sty) {
    const char* term = std::getenv("TERM");
    const std::string saved_term = term != nullptr ? term : "";
    const struct {
        const char* term;
        const char* sty;
        bool multiplexer;
    } cases[] = {{"screen", nullptr, true},        {"screen.xterm-256color", nullptr, true}, {"tmux-256color", nullptr, true},
                 {"xterm-256color", nullptr, false}, {"xterm", "1234.pts-0.host", true},    {"linux", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.sty ? " with STY" : ""));
        ::setenv("TERM", c.term, 1);
        if (c.sty) ::setenv("STY", c.sty, 1);
        else ::unsetenv("STY");
        EXPECT_EQ(read_terminal_kind().behind_multiplexer, c.multiplexer);
    }
    ::unsetenv("STY");
    if (term != nullptr) ::setenv("TERM", saved_term.c_str(), 1);
    else ::unsetenv("TERM");
}

// Runs a shell command; its standard output.
std::string output_of(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[256];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
        ::pclose(pipe);
    }
    return output;
}

TEST(TerminalProbe, tmux_says_whether_the_pane_lets_sequences_through) {
    if (output_of("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    std::string folder = (fs::temp_directory_path() / "terminal_probe_test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string tmux = "tmux -S '" + folder + "/socket' -f /dev/null ";
    ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 24 'sleep 60'").c_str()), 0);
    std::string pid = output_of(tmux + "display-message -p '#{pid}'");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    // What tmux sets in a pane: the server's socket, its pid, the session; the pane's id.
    ::setenv("TMUX", (folder + "/socket," + pid + ",0").c_str(), 1);
    ::setenv("TMUX_PANE", "%0", 1);

    const TerminalKind kind = read_terminal_kind();
    EXPECT_TRUE(kind.inside_tmux);
    EXPECT_FALSE(ask_tmux_pane(kind.tmux_pane, 2000).passthrough) << "off by default";
    ASSERT_EQ(std::system((tmux + "set-option -p -t %0 allow-passthrough on").c_str()), 0);
    EXPECT_TRUE(ask_tmux_pane(kind.tmux_pane, 2000).passthrough) << "set for the pane";
    // Where the pane lies on the outer screen: below the status line when that is on top, and
    // right of the left pane and its border once the window is split in two side by side.
    ASSERT_EQ(std::system((tmux + "set-option -g status-position top").c_str()), 0);
    ASSERT_EQ(std::system((tmux + "split-window -h -d -l 39 -t %0 'sleep 60'").c_str()), 0);
    const TmuxPane left = ask_tmux_pane("%0", 2000), right = ask_tmux_pane("%1", 2000);
    EXPECT_EQ(std::pair(left.top, left.left), std::pair(1, 0));
    EXPECT_EQ(std::pair(right.top, right.left), std::pair(1, 41));  // 40 columns, then the border

    ::unsetenv("TMUX");
    ::unsetenv("TMUX_PANE");
    EXPECT_FALSE(read_terminal_kind().inside_tmux);
    std::system((tmux + "kill-server").c_str());
    fs::remove_all(folder);
}

TEST(TerminalProbe, passthrough_doubles_every_escape_inside_tmux_s_wrapper) {
    EXPECT_EQ(tmux_passthrough("\x1b_Gq=2;AA\x1b\\"), "\x1bPtmux;\x1b\x1b_Gq=2;AA\x1b\x1b\\\x1b\\");
}

}  // namespace
