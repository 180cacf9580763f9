// terminal_kind.hpp — what the terminal the program runs in is, as its environment names it:
// one record, read once, for every unit that shows something on the terminal (the console, the
// chart drivers, the question to the terminal).
//
// Usage:  const TerminalKind& kind = terminal_kind();
//         if (kind.dumb) ...plain text only...;  if (kind.inside_tmux) ...ask tmux (kind.tmux_pane)...;
// TERM=dumb is a terminal that shows escape sequences as text (an editor's shell buffer, a serial
// console); TERM=linux the Linux console; TERM screen… or tmux…, or STY (GNU screen's session),
// a multiplexer in between; TMUX set, a tmux pane the program can ask about (TMUX_PANE its id).
// Whether standard input and output are a terminal at all is console_io.hpp's to say.
// Errors: none; an unset variable reads as empty. Limits: terminal_kind() reads the environment
// at its first call and keeps that: a later change of the environment is not seen (read it
// again with read_terminal_kind()).
#pragma once

#include <string>

struct TerminalKind {
    bool dumb = false;                // TERM=dumb
    bool linux_console = false;       // TERM=linux
    bool behind_multiplexer = false;  // TERM screen… or tmux…, or STY set
    bool inside_tmux = false;         // TMUX set
    std::string tmux_pane;            // TMUX_PANE; empty when not told
};

TerminalKind read_terminal_kind();    // from the environment as it is now
const TerminalKind& terminal_kind();  // read once, at the first call
