#include "console/screen_renderer.hpp"

#include <algorithm>
#include <string_view>

#include "base/palette.hpp"
#include "plotframe/cp866.hpp"

namespace {
// "\x1b[row;columnH": moves the terminal's cursor to a cell, both 1-based.
std::string cursor_to(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// "\x1b[0m" for the start-up attribute (the terminal's ordinary colours), otherwise
// "\x1b[0;F;Bm": attributes reset, foreground F (30..37 or bright 90..97), background B (40..47).
std::string colours_of(int attribute) {
    attribute &= 0x7F;  // blinking is not shown
    if (attribute == TextScreen::start_up_attribute) return "\x1b[0m";
    const int foreground = attribute & 15, background = attribute >> 4;
    const int foreground_code = (foreground < 8 ? 30 : 90) + ansi_colour_index(foreground);
    const int background_code = 40 + ansi_colour_index(background);
    return "\x1b[0;" + std::to_string(foreground_code) + ";" + std::to_string(background_code) + "m";
}

std::string glyph_of(char character) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 32 || byte == 127) return "?";  // a control byte would act on the terminal
    return utf8_from_cp866(std::string_view(&character, 1));
}
}  // namespace

std::string ScreenRenderer::frame(const TextScreen& screen, TerminalSize size) {
    std::string out = "\x1b[?25l";  // hide the cursor while drawing
    if (!started_ || all_again_) {
        out += "\x1b[0m";   // ordinary colours, so the cleared terminal matches blank cells in attribute 7
        out += "\x1b[2J";   // clear the whole terminal: the switch to the text screen, or a picture lost
        shown_.fill(Cell{});
        started_ = true;
        all_again_ = false;
    }
    const int rows = std::min(size.rows, TextScreen::rows);
    const int columns = std::min(size.columns, TextScreen::columns);
    int drawn_attribute = -1;  // colours set on the terminal during this frame
    for (int row = 1; row <= rows; ++row) {
        int cursor_column = 0;  // where the terminal's cursor stands on this row, 0: elsewhere
        for (int column = 1; column <= columns; ++column) {
            const Cell cell = screen.cell(column, row);
            Cell& shown = shown_[std::size_t((row - 1) * TextScreen::columns + column - 1)];
            if (cell == shown) continue;
            if (column != cursor_column) out += cursor_to(row, column);  // "\x1b[row;colH" to the changed cell
            if ((cell.attribute & 0x7F) != drawn_attribute) {
                out += colours_of(cell.attribute);  // SGR colours of the cell
                drawn_attribute = cell.attribute & 0x7F;
            }
            out += glyph_of(cell.character);
            shown = cell;
            cursor_column = column + 1;
        }
    }
    const TextWindow window = screen.window();
    window_bottom_ = window.bottom;
    out += "\x1b[0m";  // ordinary colours for whatever writes to the terminal next
    out += cursor_to(window.top + screen.cursor_row() - 1,
                     window.left + screen.cursor_column() - 1);  // "\x1b[row;colH" to the screen's cursor
    out += "\x1b[?25h";  // show the cursor
    return out;
}

std::string ScreenRenderer::closing() const {
    std::string out = "\x1b[0m";          // ordinary colours
    out += "\x1b[?25h";                   // cursor shown
    out += cursor_to(window_bottom_, 1);  // "\x1b[row;1H" to the window's bottom row
    out += "\r\n";                        // the next row, scrolling the terminal if there is none
    return out;
}
