// text_chart.cpp — the scaled picture as cells of two pixels, with as few colour changes as the
// next cells allow.
#include "graphics/drivers/terminal/text_chart.hpp"

#include <charconv>
#include <vector>

#include "base/palette.hpp"

namespace {

// The SGR that brings the cells' colours from what they are to what a cell needs (-1: either
// way), and what it costs in bytes. The terminals of today take 30–37 and 90–97 for the
// foreground, 40–47 and 100–107 for the background. The Linux console takes 90–97 as bold with
// 30–37 (bold stays until SGR 22), maps 100–107 to the dark 40–47, and shows a bright
// background only for the blink attribute (SGR 5, off with 25).
class CellColours {
public:
    explicit CellColours(TextColours colours) : linux_console_(colours == TextColours::linux_console) {}

    void reset() { foreground_ = background_ = -1; }  // after SGR 0
    int foreground() const { return foreground_; }
    int background() const { return background_; }

    int cost(int foreground, int background) const {
        const std::string codes = codes_for(foreground, background);
        return codes.empty() ? 0 : int(codes.size()) + 3;
    }
    void change(std::string& out, int foreground, int background) {
        const std::string codes = codes_for(foreground, background);
        if (codes.empty()) return;
        out += "\x1b[";  // SGR: the cells' colours from here on
        out += codes;
        out += 'm';
        if (foreground >= 0) foreground_ = foreground;
        if (background >= 0) background_ = background;
    }

private:
    static bool bright(int colour) { return colour >= 8; }

    std::string codes_for(int foreground, int background) const {
        std::string codes;
        auto add = [&](int code) {
            if (!codes.empty()) codes += ';';
            char digits[4];
            codes.append(digits, std::to_chars(digits, digits + sizeof digits, code).ptr);
        };
        const int ansi_foreground = foreground < 0 ? 0 : ansi_colour_index(foreground);
        const int ansi_background = background < 0 ? 0 : ansi_colour_index(background);
        if (foreground >= 0 && foreground != foreground_) {
            if (bright(foreground)) add(90 + ansi_foreground);
            else {
                if (linux_console_ && foreground_ >= 0 && bright(foreground_)) add(22);  // bold off
                add(30 + ansi_foreground);
            }
        }
        if (background >= 0 && background != background_) {
            if (!linux_console_) add((bright(background) ? 100 : 40) + ansi_background);
            else {
                const bool blinking = background_ >= 0 && bright(background_);
                if (bright(background) != blinking) add(bright(background) ? 5 : 25);  // blink on: bright
                add(40 + ansi_background);
            }
        }
        return codes;
    }

    bool linux_console_;
    int foreground_ = -1, background_ = -1;
};

}  // namespace

std::string text_chart(const Canvas& canvas, const TextChartLayout& layout, TextColours colours) {
    constexpr const char* space = " ";             // the background's colour
    constexpr const char* upper_half = "\u2580";  // ▀ the foreground above, the background below
    constexpr const char* lower_half = "\u2584";  // ▄ the background above, the foreground below
    constexpr const char* full_block = "\u2588";  // █ the foreground's colour
    const bool linux_console = colours == TextColours::linux_console;
    const ScaledChart picture = scale_chart(canvas, layout.columns, 2 * layout.rows);
    const std::size_t columns = std::size_t(layout.columns);
    std::vector<int> run(columns), next_plain(columns);
    CellColours cell(colours);
    std::string result;
    for (int row = 0; row < layout.rows; ++row) {
        const std::uint8_t* upper = picture.row(2 * row);
        const std::uint8_t* lower = picture.row(2 * row + 1);
        // For each cell: how many cells of one colour begin there, and the colour of the next
        // cell of one colour after it (-1: none), which the colours chosen now should suit.
        int following = -1;
        for (std::size_t x = columns; x-- > 0;) {
            const bool plain = upper[x] == lower[x];
            run[x] = !plain ? 0 : x + 1 < columns && upper[x + 1] == upper[x] && lower[x + 1] == upper[x] ? run[x + 1] + 1 : 1;
            next_plain[x] = following;
            if (plain) following = upper[x];
        }
        cell.reset();
        for (std::size_t x = 0; x < columns; ++x) {
            const int top = upper[x], bottom = lower[x];
            if (top == bottom) {
                // A space on the colour, or a full block in it, whichever the run costs less as.
                const int n = run[x];
                const bool space_shows = !linux_console || top < 8 || cell.background() == top;
                const int as_spaces = cell.cost(-1, top) + n, as_blocks = cell.cost(top, -1) + 3 * n;
                if (space_shows && as_spaces <= as_blocks) {
                    cell.change(result, -1, top);
                    result += space;
                } else {
                    cell.change(result, top, -1);
                    result += full_block;
                }
                continue;
            }
            // ▀ with the upper colour in front, or ▄ with the lower; the one that changes less,
            // and keeps what the next plain cell needs. On the Linux console a bright colour is
            // in front wherever the other is dark.
            auto cost = [&](int foreground, int background) {
                const int next = next_plain[x];
                const bool suits_next = next < 0 || background == next || foreground == next;
                return cell.cost(foreground, background) + (suits_next ? 0 : 4);
            };
            bool upper_in_front = cost(top, bottom) <= cost(bottom, top);
            if (linux_console && (top >= 8) != (bottom >= 8)) upper_in_front = top >= 8;
            if (upper_in_front) {
                cell.change(result, top, bottom);
                result += upper_half;
            } else {
                cell.change(result, bottom, top);
                result += lower_half;
            }
        }
        result += "\x1b[0m\r\n";  // SGR reset: the line end and what follows in the usual colours
    }
    return result;
}
