// terminal_probe.cpp — the queries, the reading of their answers apart from typed keys, and the
// question to tmux whether it passes sequences through, and where its pane lies.
#include "graphics/drivers/terminal/terminal_probe.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/console_io.hpp"
#include "platform/pending_input.hpp"
#include "process/exit_path.hpp"
#include "process/signals.hpp"
#include "platform/timed_command.hpp"
#include "platform/wake_up.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t longest_answer = 512;  // an APC longer than this is not an answer of ours
constexpr int owed_answers_wait_ms = 2000;    // past the question's own time limit

// Answers the probe gave up on, which may still come until then.
bool answers_owed = false;
Clock::time_point answers_owed_until;

int milliseconds_left(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The numbers of "4;456;800" or "?63;1;2;4" (a leading '?' skipped); a part that is not a
// number reads as -1.
std::vector<int> parameters(std::string_view text) {
    if (!text.empty() && text.front() == '?') text.remove_prefix(1);
    std::vector<int> result;
    for (;;) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view part = text.substr(0, end);
        int value = part.empty() ? -1 : 0;
        for (char c : part) {
            if (c < '0' || c > '9' || value > 100000) {
                value = -1;
                break;
            }
            value = value * 10 + (c - '0');
        }
        result.push_back(value);
        if (end == text.size()) return result;
        text.remove_prefix(end + 1);
    }
}

// The bytes of a terminal that answers too late that are not its answers; once DA1, its last
// answer, has come, none are awaited any more.
std::string keys_among_answers(std::string_view bytes) {
    AnswerReader reader;
    reader.feed(bytes);
    reader.finish();
    if (reader.answers().answered) {
        answers_owed = false;
        set_late_answer_filter(nullptr);
    }
    return reader.answers().other_input;
}

// At the program's end, the answers still owed: whatever comes until DA1 (asked last) is read
// off, one byte at a time so that nothing after its end is taken, and the keys typed after it
// stay in the terminal for the shell. Bytes before DA1's end that are not answers (keys typed
// while the program ended, keys among the answers) are read with them and go nowhere: a
// terminal's input cannot be given back to it. A program ended by Ctrl-C or an ending signal
// does not wait: it is to end at once (within the signal's grace), answers or not.
void read_owed_answers() {
    if (!answers_owed || ending_on_a_signal() || milliseconds_left(answers_owed_until) == 0 || !enter_answer_mode())
        return;
    AnswerReader reader;
    while (!reader.answers().answered) {
        const InputReadiness readiness = wait_for_input(milliseconds_left(answers_owed_until));
        if (readiness == InputReadiness::timeout) break;
        const bool signal = readiness == InputReadiness::interrupted;
        char byte = 0;
        const long n = signal ? -1 : read_input(&byte, 1);
        if (signal || (n < 0 && errno == EINTR)) {
            if (ending_on_a_signal()) break;
            clear_wake_up();  // a resize or a stop and continue: the wait goes on
            continue;
        }
        if (n <= 0) break;  // the terminal has gone
        reader.feed(std::string_view(&byte, 1));
    }
    answers_owed = false;
    set_late_answer_filter(nullptr);
}

}  // namespace

void AnswerReader::end_sequence() {
    const std::string_view sequence = sequence_;
    bool answer = false;
    if (sequence.size() >= 3 && sequence[1] == '[') {
        const char final_byte = sequence.back();
        const std::string_view inside = sequence.substr(2, sequence.size() - 3);
        if (final_byte == 'c' && !inside.empty() && inside.front() == '?') {  // DA1
            answer = true;
            answers_.answered = true;
            for (int p : parameters(inside))
                if (p == 4) answers_.sixel = true;
        } else if (final_byte == 't') {  // the window's size (4 ; height ; width) or a cell's (6 ; …)
            const std::vector<int> p = parameters(inside);
            if (p.size() == 3 && (p[0] == 4 || p[0] == 6) && p[1] > 0 && p[2] > 0) {
                answer = true;
                (p[0] == 4 ? answers_.window_pixel_height : answers_.cell_pixel_height) = p[1];
                (p[0] == 4 ? answers_.window_pixel_width : answers_.cell_pixel_width) = p[2];
            }
        }
    } else if (sequence.size() >= 4 && sequence[1] == '_') {
        // An APC is never a key: all of it is an answer. Only the graphics reply to our query
        // id says anything; "OK" is success, anything else an error code.
        answer = true;
        if (sequence.substr(2, sequence.size() - 4) == "Gi=31;OK") answers_.kitty = true;
    }
    if (!answer) answers_.other_input += sequence_;
    sequence_.clear();
    state_ = State::text;
}

void AnswerReader::feed(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
        case State::text:
            if (c == '\x1b') {
                sequence_.assign(1, c);
                state_ = State::escape;
            } else {
                answers_.other_input += c;
            }
            break;
        case State::escape:
            if (c == '[' || c == '_') {
                sequence_ += c;
                state_ = c == '[' ? State::csi : State::apc;
            } else if (c == '\x1b') {
                answers_.other_input += sequence_;  // a lone Escape key; this one starts afresh
            } else {
                sequence_ += c;  // Alt with a key, SS3 keys: not answers
                answers_.other_input += sequence_;
                sequence_.clear();
                state_ = State::text;
            }
            break;
        case State::csi:
            if (byte >= 0x40 && byte <= 0x7E) {
                sequence_ += c;
                end_sequence();
            } else if (byte >= 0x20 && byte < 0x40) {
                sequence_ += c;
            } else {  // not a control sequence after all: its bytes are input, this one too
                answers_.other_input += sequence_;
                sequence_.clear();
                state_ = State::text;
                feed(std::string_view(&c, 1));
            }
            break;
        case State::apc:
            sequence_ += c;
            if (c == '\x1b') state_ = State::apc_escape;
            else if (sequence_.size() > longest_answer) finish();
            break;
        case State::apc_escape:
            if (c == '\\') {
                sequence_ += c;
                end_sequence();
            } else {  // ESC without its '\': the APC was not one; the ESC starts afresh
                sequence_.pop_back();
                answers_.other_input += sequence_;
                sequence_.assign(1, '\x1b');
                state_ = State::escape;
                feed(std::string_view(&c, 1));
            }
            break;
        }
    }
}

void AnswerReader::finish() {
    answers_.other_input += sequence_;
    sequence_.clear();
    state_ = State::text;
}

TerminalAnswers probe_terminal(const ProbeOptions& options) {
    std::string queries;
    if (options.ask_kitty) queries += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";  // kitty: would a 1 × 1 RGB image do?
    if (options.ask_pixels) {
        queries += "\x1b[16t";  // a cell's size in pixels
        queries += "\x1b[14t";  // the window's size in pixels, where the cell's is not told
    }
    queries += "\x1b[c";  // DA1, answered last
    if (options.through_tmux) queries = tmux_passthrough(queries);

    AnswerReader reader;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.time_limit_ms);
    const bool asked = write_standard_output(queries);
    if (asked) {
        // A signal (Ctrl-C) does not end the wait: the answers on their way would otherwise reach
        // whatever reads the terminal next, the shell after the program. Its flag stays for the
        // check after the wait; its wake-up is cleared, or every wait would end at once.
        while (!reader.answers().answered) {
            const InputReadiness readiness = wait_for_input(milliseconds_left(deadline));
            if (readiness == InputReadiness::interrupted) {
                reader.answers().interrupted = true;
                clear_wake_up();
                continue;
            }
            if (readiness == InputReadiness::timeout) break;
            char bytes[256];
            const long n = read_input(bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) {
                reader.answers().interrupted = true;
                clear_wake_up();
                continue;
            }
            if (n <= 0) break;  // the terminal has gone
            reader.feed(std::string_view(bytes, std::size_t(n)));
        }
    }
    reader.finish();
    // Answers still on their way come among the keys: they are told apart where keys are counted,
    // and read off at the end, where they would otherwise reach the shell.
    if (!reader.answers().answered) {
        set_late_answer_filter(keys_among_answers);
        answers_owed = asked;
        answers_owed_until = deadline + std::chrono::milliseconds(owed_answers_wait_ms);
        set_exit_step(ExitStep::owed_answers, read_owed_answers);
    }
    return reader.answers();
}

TmuxPane ask_tmux_pane(const std::string& pane, int time_limit_ms) {
    std::vector<std::string> words = {"tmux", "display-message", "-p"};
    if (!pane.empty()) {
        words.push_back("-t");
        words.push_back(pane);
    }
    // The pane's place is in the window; the window is below the status lines when they are on
    // top ("on" is one line, a number more). Passthrough is 1 (or "on", "all") when allowed.
    words.push_back("#{pane_top};#{pane_left};#{status};#{status-position};#{allow-passthrough}");
    std::string answer;
    if (!run_command(std::move(words), time_limit_ms, 128, answer)) return {};
    answer.erase(std::min(answer.find_first_of("\r\n"), answer.size()));
    std::vector<std::string_view> fields;
    for (std::string_view rest = answer;;) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        fields.push_back(rest.substr(0, end));
        if (end == rest.size()) break;
        rest.remove_prefix(end + 1);
    }
    if (fields.size() != 5) return {};
    const int top = parameters(fields[0]).front(), left = parameters(fields[1]).front();
    const int status_lines = fields[2] == "on" ? 1 : std::max(0, parameters(fields[2]).front());
    TmuxPane result;
    result.passthrough = fields[4] == "1" || fields[4] == "on" || fields[4] == "all";
    result.top = std::max(0, top) + (fields[3] == "top" ? status_lines : 0);
    result.left = std::max(0, left);
    return result;
}

std::string tmux_passthrough(std::string_view sequence) {
    std::string result = "\x1bPtmux;";  // DCS tmux; — the rest goes to the outer terminal
    for (char c : sequence) {
        if (c == '\x1b') result += '\x1b';  // an ESC inside is doubled
        result += c;
    }
    result += "\x1b\\";  // ST
    return result;
}
