#include "tmux_session.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "utf8.hpp"

namespace {
int sessions_started = 0;

std::string output_of(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

std::string without_final_line_end(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
}  // namespace

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool TmuxSession::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& command, int columns, int rows) {
    // A socket of its own per session, so that tests running side by side never meet; TMUX is
    // unset in case the tests themselves run inside tmux. The status line is turned off before
    // the session exists, so the command starts in a pane of the whole size.
    const std::string socket = "plotframe-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions_started);
    tmux_ = "env -u TMUX tmux -L " + socket + " -f /dev/null ";
    started_ = std::system((tmux_ + "start-server \\; set-option -g status off \\; new-session -d -x " +
                            std::to_string(columns) + " -y " + std::to_string(rows) + " " + shell_quoted(command) +
                            " >/dev/null 2>&1").c_str()) == 0;
    socket_path_ = pane_value("#{socket_path}");
}

// kill-server leaves the socket file behind; it goes too.
TmuxSession::~TmuxSession() {
    std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str());
    if (!socket_path_.empty()) std::filesystem::remove(socket_path_);
}

std::string TmuxSession::run(const std::string& arguments) const {
    if (!started_) return {};
    return output_of(tmux_ + arguments + " 2>/dev/null");
}

void TmuxSession::type(const std::string& utf8) const { run("send-keys -l -- " + shell_quoted(utf8)); }

void TmuxSession::press(const std::string& key) const { run("send-keys " + shell_quoted(key)); }

std::vector<std::string> TmuxSession::screen() const {
    std::vector<std::string> rows;
    std::stringstream in(run("capture-pane -p"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

std::string TmuxSession::row(int number) const {
    auto rows = screen();
    return number >= 0 && number < int(rows.size()) ? rows[std::size_t(number)] : std::string();
}

// -N keeps each row's trailing blanks, which tmux would drop even when they are coloured.
std::string TmuxSession::screen_with_attributes() const { return run("capture-pane -e -N -p"); }

std::string TmuxSession::pane_value(const std::string& format) const {
    return without_final_line_end(run("display-message -p " + shell_quoted(format)));
}

void TmuxSession::resize(int columns, int rows) const {
    run("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxSession::record_output(const std::string& path) const {
    run("pipe-pane -O " + shell_quoted("cat >> " + shell_quoted(path)));
}

std::string TmuxSession::terminal_settings() const {
    const std::string tty = pane_value("#{pane_tty}");
    if (tty.empty()) return {};
    return output_of("stty -a -F " + shell_quoted(tty) + " 2>/dev/null");
}

bool TmuxSession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

// The terminal numbers its 8 base colours black, red, green, yellow, blue, magenta, cyan, white;
// the colour numbers go black, blue, green, cyan, red, magenta, brown, light grey.
constexpr int colour_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A colour of the 256-colour form: its first 16 are the terminal's 8 and their light forms.
int colour_of_indexed(int index) {
    if (index < 0 || index >= 16) return -2;
    return index < 8 ? colour_of_ansi[index] : colour_of_ansi[index - 8] + 8;
}

// The colour codes of one "\x1b[...m" applied to the colours of the cells that follow.
void apply_sgr(const std::string& parameters, PaneCell& colours) {
    std::vector<int> codes;
    std::stringstream in(parameters);
    for (std::string part; std::getline(in, part, ';');) codes.push_back(part.empty() ? 0 : std::stoi(part));
    if (codes.empty()) codes.push_back(0);
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const int code = codes[k];
        if (code == 0) colours.foreground = colours.background = -1;
        else if (code >= 30 && code <= 37) colours.foreground = colour_of_ansi[code - 30];
        else if (code >= 90 && code <= 97) colours.foreground = colour_of_ansi[code - 90] + 8;
        else if (code >= 40 && code <= 47) colours.background = colour_of_ansi[code - 40];
        else if (code >= 100 && code <= 107) colours.background = colour_of_ansi[code - 100] + 8;
        else if (code == 39) colours.foreground = -1;
        else if (code == 49) colours.background = -1;
        else if ((code == 38 || code == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
            (code == 38 ? colours.foreground : colours.background) = colour_of_indexed(codes[k + 2]);
            k += 2;
        } else if ((code == 38 || code == 48) && k + 4 < codes.size() && codes[k + 1] == 2) {
            (code == 38 ? colours.foreground : colours.background) = -2;  // true colour: none of the 16
            k += 4;
        }
    }
}

}  // namespace

PaneCells pane_cells(const std::string& capture) {
    PaneCells rows(1);
    PaneCell colours;
    for (std::size_t at = 0; at < capture.size();) {
        const auto byte = static_cast<unsigned char>(capture[at]);
        if (byte == 0x1B && at + 1 < capture.size() && capture[at + 1] == '[') {
            std::size_t end = at + 2;
            while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
            if (end < capture.size() && capture[end] == 'm') apply_sgr(capture.substr(at + 2, end - at - 2), colours);
            at = end + 1;
        } else if (byte == 0x1B) {
            at += 2;  // a character set selection or the like
        } else if (byte == '\n') {
            rows.emplace_back();
            ++at;
        } else {
            const std::size_t length = std::max<std::size_t>(1, utf8_character_at(capture, at).length);
            PaneCell cell = colours;
            cell.character = capture.substr(at, length);
            rows.back().push_back(cell);
            at += length;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

bool has_word(const std::string& settings, const std::string& word) {
    std::stringstream in(settings);
    for (std::string token; in >> token;)
        if (token == word || token == word + ";") return true;
    return false;
}
