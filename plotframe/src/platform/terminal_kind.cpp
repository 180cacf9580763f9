// terminal_kind.cpp — the terminal's record, from TERM, STY, TMUX and TMUX_PANE.
#include "platform/terminal_kind.hpp"

#include <cstdlib>
#include <string_view>

namespace {
std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    // A string_view must not be built from the null that getenv gives for an unset variable.
    return value != nullptr ? value : "";
}
}  // namespace

TerminalKind read_terminal_kind() {
    const std::string_view term = variable("TERM");
    TerminalKind kind;
    kind.dumb = term == "dumb";
    kind.linux_console = term == "linux";
    // Prefixes, so TERM=screen-256color counts too.
    kind.behind_multiplexer = term.starts_with("screen") || term.starts_with("tmux") || !variable("STY").empty();
    kind.inside_tmux = !variable("TMUX").empty();
    // Copied into the record's own string, because the view points into the environment, which a
    // later setenv may change.
    kind.tmux_pane = variable("TMUX_PANE");
    return kind;
}

const TerminalKind& terminal_kind() {
    static const TerminalKind kind = read_terminal_kind();
    return kind;
}
