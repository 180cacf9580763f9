// screen_renderer.hpp — drawing the text screen on a terminal with escape sequences.
//
// Usage:  ScreenRenderer r;  write_standard_output(r.frame(screen, terminal_size()));  // one write
// Pure: it makes the bytes, the console writes them.
// The first frame clears the terminal; each later frame draws only the cells that changed
// since the last one (after draw_all_again(), it clears the terminal and draws them all), and
// every frame ends with the terminal's cursor at the screen's cursor and the terminal's
// ordinary colours set. The attribute 7 (light grey on black, the start-up
// attribute) is drawn in the terminal's ordinary colours; every other attribute gets explicit
// colours: foreground 0..7 as 30..37, 8..15 as 90..97, background 0..7 as 40..47. Blinking is
// not shown. Characters are code page 866 and leave as UTF-8.
// Limits: the screen sits at the terminal's top-left corner; cells beyond a smaller terminal
// are not drawn. Control characters in cells are drawn as '?'.
#pragma once

#include <array>
#include <string>

#include "console/text_screen.hpp"
#include "platform/console_io.hpp"  // TerminalSize

class ScreenRenderer {
public:
    std::string frame(const TextScreen& screen, TerminalSize size);  // escape sequences and text
    std::string closing() const;   // ordinary colours, cursor at the start of the row below the window
    bool started() const { return started_; }
    // The terminal no longer shows the last frame (the shell wrote over it while the program
    // was stopped, it changed its size): the next frame clears it and draws every cell again.
    void draw_all_again() { all_again_ = true; }

private:
    std::array<Cell, std::size_t(TextScreen::columns * TextScreen::rows)> shown_{};  // as on the terminal
    bool started_ = false;
    bool all_again_ = false;
    int window_bottom_ = TextScreen::rows;
};
