// terminal_probe.hpp — asking the terminal which pictures it shows: the kitty graphics query,
// a cell's size and the window's in pixels when the terminal did not say them, then the primary
// device attributes (DA1), which every terminal answers after the others and which therefore
// ends the wait.
//
// Usage:  if (enter_answer_mode()) {                // answers are not lines: no line editing
//             TerminalAnswers answers = probe_terminal({.ask_kitty = true, .ask_pixels = true});
//             leave_key_mode();
//             give_back_input(answers.other_input);    // typed-ahead keys, in order
//             if (answers.kitty) ...; else if (answers.sixel) ...;
//         }
// The answers read: "ESC _Gi=31;OK ESC \" (kitty graphics), "ESC [ 6 ; height ; width t" (a
// cell in pixels), "ESC [ 4 ; height ; width t" (the window in pixels) and "ESC [ ? … c" (DA1;
// the parameter 4 means sixel). Every other byte read, a key typed ahead or an arrow key's
// sequence, is kept in other_input in its order.
// Inside tmux the queries go to the outer terminal in tmux's passthrough form (tmux answers a
// plain DA1 itself). A multiplexer the program cannot see into (GNU screen, or tmux reached over
// SSH: TERM screen… or tmux…, or STY set; terminal_kind.hpp) would show the kitty query's text
// as a title: the caller does not ask it there.
// Errors: none; a terminal that does not answer DA1 within the time limit (a second: a slow link
// still answers) is taken as one that shows text only.
// Limits: an answer that comes after the time limit reaches the console's reader as keys (the
// line editor ignores escape sequences); where keys are only counted (transient's report) and
// where a chart waits for Enter it is told apart from them (pending_input.hpp) until DA1 has
// come. Answers still owed when the program ends are waited for (up to 2 s past the time limit)
// and read off, up to the end of DA1 and no further, on the exit path (exit_path.hpp), so that
// none reaches the shell; keys typed before DA1's end that the program has not taken are lost
// with them (a terminal's input cannot be given back to it); those after it stay unread. An
// answer read by the line editor is not seen there: the end then waits out its 2 s.
#pragma once

#include <string>
#include <string_view>

struct TerminalAnswers {
    bool answered = false;   // DA1 came in time
    bool kitty = false;      // the kitty graphics query was answered OK
    bool sixel = false;      // DA1 lists 4
    int cell_pixel_width = 0, cell_pixel_height = 0;      // from CSI 16 t; 0 when not answered
    int window_pixel_width = 0, window_pixel_height = 0;  // from CSI 14 t; 0 when not answered
    bool interrupted = false;  // a signal came during the wait, which went on (the caller looks at its flags)
    std::string other_input;   // bytes that were not part of an answer
};

// Sorts the bytes that come back into answers and other input; fed as they arrive.
class AnswerReader {
public:
    void feed(std::string_view bytes);
    void finish();  // the wait is over: a sequence cut short is other input
    const TerminalAnswers& answers() const { return answers_; }
    TerminalAnswers& answers() { return answers_; }

private:
    void end_sequence();
    enum class State { text, escape, csi, apc, apc_escape };
    State state_ = State::text;
    std::string sequence_;  // the escape sequence being read, from its ESC
    TerminalAnswers answers_;
};

struct ProbeOptions {
    bool ask_kitty = true;      // send the kitty graphics query
    bool ask_pixels = false;    // send CSI 16 t and CSI 14 t too
    bool through_tmux = false;  // wrap the queries for tmux's passthrough
    int time_limit_ms = 1000;
};

// Writes the queries to standard output and reads standard input (already without line editing
// and echo), both through the platform, until DA1 has come or the time limit has passed. Input
// given back earlier (pending_input.hpp) is read first and kept in other_input with the rest.
TerminalAnswers probe_terminal(const ProbeOptions& options);

// A sequence for the terminal outside tmux: wrapped in tmux's passthrough form.
std::string tmux_passthrough(std::string_view sequence);

// Inside tmux (terminal_kind.hpp): whether this pane lets escape sequences through to the outer
// terminal (tmux's allow-passthrough option), and where the pane lies on the outer terminal's
// screen, asked of tmux itself within the time limit. pane is TMUX_PANE (empty: tmux's current
// pane). Nothing told (no tmux, or no answer in time) is a pane without passthrough.
struct TmuxPane {
    bool passthrough = false;
    int top = 0, left = 0;  // the pane's first row and column on the outer screen, from 0
};
TmuxPane ask_tmux_pane(const std::string& pane, int time_limit_ms = 200);
