// tmux_session.hpp — a real terminal for whole-program tests: a tmux server of its own with one
// pane, typed into key by key and read back cell by cell.
//
// Usage:  TmuxSession terminal("sh", 100, 30);
//         terminal.type("1");  terminal.press("Enter");          // as a person types
//         terminal.wait_until([&] { return terminal.row(1) == "1"; });
//         std::string settings = terminal.terminal_settings();   // stty -a of the pane's terminal
//         terminal.resize(40, 10);                                // as a user drags the window
//         PaneCells cells = pane_cells(terminal.screen_with_attributes());  // characters and colours
//         has_word(settings, "-icanon");                          // a setting of stty -a
// Errors: started() is false when tmux is missing or its server did not start; every other
// call then returns empty text. wait_until returns false when its time is up.
// Limits: one window, one pane of exactly columns × rows (no status line); the server is killed
// (with whatever runs in the pane) when the session object goes, and its socket file removed.
// Text is UTF-8 as tmux captures it; screen() and row() drop the trailing blanks of a row,
// screen_with_attributes() keeps them, so that coloured blank cells can be read too.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TmuxSession {
public:
    static bool available();  // tmux is installed

    TmuxSession(const std::string& command, int columns, int rows);  // command runs in the pane
    ~TmuxSession();                                                  // kill-server
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    void type(const std::string& utf8) const;   // the text as typed characters (send-keys -l)
    void press(const std::string& key) const;   // one key by its tmux name: Enter, BSpace, Escape, C-c
    std::vector<std::string> screen() const;    // the visible rows, top first
    std::string row(int number) const;          // one visible row, 0 for the top
    std::string screen_with_attributes() const; // the rows, all their cells, with SGR sequences (capture-pane -e -N)
    std::string pane_value(const std::string& format) const;  // a tmux format, e.g. "#{cursor_y}"
    void resize(int columns, int rows) const;   // the pane's new size; what runs in it gets SIGWINCH
    // From now on every byte written to the pane's terminal is appended to the file as it
    // comes (pipe-pane), control characters such as BEL included.
    void record_output(const std::string& path) const;
    std::string terminal_settings() const;      // stty -a of the pane's terminal, read from outside

    // Checks `condition` every 20 ms until it holds or `limit` has passed.
    static bool wait_until(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    std::string run(const std::string& arguments) const;  // tmux's standard output

    std::string tmux_;  // the tmux command line up to its arguments
    std::string socket_path_;
    bool started_ = false;
};

std::string shell_quoted(const std::string& text);  // one word for sh, whatever it holds

// A cell of the pane as screen_with_attributes() shows it: its character (UTF-8) and its colours
// as colour numbers, 0..15; -1 is the terminal's default colour, -2 one outside the 16.
struct PaneCell {
    std::string character;
    int foreground = -1, background = -1;
};
using PaneCells = std::vector<std::vector<PaneCell>>;  // rows, top first; cells from the left

// The cells of screen_with_attributes()' text: the colours of its SGR sequences carried on from
// cell to cell and row to row, as tmux writes them; other escape sequences skipped; a stray byte
// one cell. A row that tmux ends early (blanks in the default colours) is shorter.
PaneCells pane_cells(const std::string& capture);

// The word stands in stty's settings (a blank-separated word, or one followed by ';').
bool has_word(const std::string& settings, const std::string& word);
