// terminal_image.cpp — fitting the 4:3 chart into a terminal, scaling it, and writing it as a
// sixel image, as a kitty graphics image or as half-block text.
#include "graphics/drivers/terminal_image.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/palette.hpp"

namespace {

constexpr int largest_width = 640;  // the canvas's own width: more would only repeat pixels
constexpr int sixel_band = 6;       // a sixel is a column of 6 pixels

int at_least_one(int n) { return n < 1 ? 1 : n; }

// --- scaling ---------------------------------------------------------------------------------

// Where each picture column (or row) takes its pixels from: the source pixel nearest to its
// centre, and the source pixels whose centres fall inside it (more than one where the picture
// is smaller than the source; none where it is larger, and then the nearest alone).
struct SourceSpan {
    int nearest, first, end;  // end > first; nearest in [first, end)
};

std::vector<SourceSpan> spans(int source_size, int target_size) {
    const std::int64_t s = source_size, t_size = target_size;
    // Source pixel k's centre lies in target pixel t when 2tS <= (2k + 1)T < 2(t + 1)S.
    auto first_inside = [&](std::int64_t t) {
        const std::int64_t numerator = 2 * t * s - t_size, denominator = 2 * t_size;
        return int(std::clamp<std::int64_t>((numerator + denominator - 1) / denominator, 0, s));  // rounded up
    };
    std::vector<SourceSpan> result(static_cast<std::size_t>(target_size));
    for (int t = 0; t < target_size; ++t) {
        const int nearest = int((2 * std::int64_t(t) + 1) * s / (2 * t_size));
        int first = first_inside(t), end = first_inside(t + 1);
        if (end <= first) {
            first = nearest;
            end = nearest + 1;
        }
        result[std::size_t(t)] = {nearest, first, end};
    }
    return result;
}

// The canvas a byte per pixel, row-major, and its most common colour (the background).
struct UnpackedCanvas {
    std::vector<std::uint8_t> pixels;
    int background = 0;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * Canvas::width + std::size_t(x)]; }
};

UnpackedCanvas unpack(const Canvas& canvas) {
    UnpackedCanvas result;
    result.pixels.resize(std::size_t(Canvas::width) * Canvas::height);
    std::array<int, 256> pairs{};  // how often each byte of two pixels occurs
    const std::uint8_t* row = canvas.scanlines().data();
    std::uint8_t* out = result.pixels.data();
    for (int y = 0; y < Canvas::height; ++y, row += Canvas::row_size) {
        for (std::size_t i = 1; i < Canvas::row_size; ++i) {  // after the row's filter byte, the left pixel high
            *out++ = row[i] >> 4;
            *out++ = row[i] & 0x0F;
            ++pairs[row[i]];
        }
    }
    std::array<int, 16> counts{};
    for (int pair = 0; pair < 256; ++pair) {
        counts[std::size_t(pair >> 4)] += pairs[std::size_t(pair)];
        counts[std::size_t(pair & 0x0F)] += pairs[std::size_t(pair)];
    }
    result.background = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return result;
}

// --- sixel -----------------------------------------------------------------------------------

constexpr char full_sixel = '~';   // all six pixels of a column: 63 + 0b111111
constexpr char empty_sixel = '?';  // none of them: 63

void append_number(std::string& out, int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// `count` columns of one sixel: "!count" and the sixel where that is shorter than repeating it.
void append_run(std::string& out, char sixel, int count) {
    if (count > 3) {
        out += '!';  // DECGRI: repeat the next sixel
        append_number(out, count);
        out += sixel;
    } else {
        out.append(std::size_t(count), sixel);
    }
}

// A colour register in percent, as sixel states them: 0x55 → 33, 0xAA → 67.
int percent(std::uint8_t value) { return (value * 100 + 127) / 255; }

// One band of six picture rows (fewer in the last band of a picture whose height is not a
// multiple of six). It is filled with its commonest colour first, then every other colour in it
// is drawn over that in a pass of its own ('$' back to the band's left edge): the unset pixels
// of a sixel leave what is already there, so each pixel ends in its own colour.
void append_band(std::string& out, const ScaledChart& picture, int top, int& selected, std::array<bool, 16>& used) {
    const int width = picture.width, band_rows = std::min(sixel_band, picture.height - top);
    // The band's distinct rows (scaled up, neighbouring rows are one canvas row), each with the
    // bits of the band rows that show it.
    struct Shown {
        const std::uint8_t* pixels;
        int rows, bits;
    };
    std::array<Shown, sixel_band> shown{};
    int distinct = 0;
    for (int r = 0; r < band_rows; ++r) {
        const std::uint8_t* pixels = picture.row(top + r);
        if (distinct > 0 && shown[std::size_t(distinct - 1)].pixels == pixels) {
            ++shown[std::size_t(distinct - 1)].rows;
            shown[std::size_t(distinct - 1)].bits |= 1 << r;
        } else {
            shown[std::size_t(distinct++)] = {pixels, 1, 1 << r};
        }
    }
    std::array<int, 16> counts{};
    for (int d = 0; d < distinct; ++d)
        for (int x = 0; x < width; ++x) counts[shown[std::size_t(d)].pixels[x]] += shown[std::size_t(d)].rows;
    const int fill = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    // Each other colour's sixels, column by column: bit r set where band row r has that colour.
    std::array<std::vector<std::uint8_t>, 16> bits;
    for (int colour = 0; colour < 16; ++colour) {
        used[std::size_t(colour)] = used[std::size_t(colour)] || counts[std::size_t(colour)] > 0;
        if (colour != fill && counts[std::size_t(colour)] > 0) bits[std::size_t(colour)].assign(std::size_t(width), 0);
    }
    for (int d = 0; d < distinct; ++d) {
        const Shown& row = shown[std::size_t(d)];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t colour = row.pixels[x];
            if (colour != fill) bits[colour][std::size_t(x)] |= std::uint8_t(row.bits);
        }
    }

    auto select = [&](int colour) {
        if (colour == selected) return;
        out += '#';  // the colour register to draw with
        append_number(out, colour);
        selected = colour;
    };
    select(fill);
    append_run(out, char(empty_sixel + (1 << band_rows) - 1), width);
    for (int colour = 0; colour < 16; ++colour) {
        const std::vector<std::uint8_t>& sixels = bits[std::size_t(colour)];
        if (sixels.empty()) continue;
        out += '$';  // DECGCR: back to the band's left edge
        select(colour);
        std::size_t end = sixels.size();
        while (sixels[end - 1] == 0) --end;  // a run of nothing at the end is left out
        for (std::size_t x = 0; x < end;) {
            std::size_t run_end = x + 1;
            while (run_end < end && sixels[run_end] == sixels[x]) ++run_end;
            append_run(out, char(empty_sixel + sixels[x]), int(run_end - x));
            x = run_end;
        }
    }
}

// --- kitty ------------------------------------------------------------------------------------

std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    result.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        const unsigned group = unsigned(std::uint8_t(bytes[k])) << 16 | unsigned(std::uint8_t(bytes[k + 1])) << 8 |
                               unsigned(std::uint8_t(bytes[k + 2]));
        for (int shift : {18, 12, 6, 0}) result += digits[group >> shift & 63];
    }
    if (k < bytes.size()) {
        const bool two = k + 1 < bytes.size();
        const unsigned group = unsigned(std::uint8_t(bytes[k])) << 16 | (two ? unsigned(std::uint8_t(bytes[k + 1])) << 8 : 0u);
        result += digits[group >> 18 & 63];
        result += digits[group >> 12 & 63];
        result += two ? digits[group >> 6 & 63] : '=';
        result += '=';
    }
    return result;
}

// --- text -------------------------------------------------------------------------------------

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

ImageLayout fit_image(const TerminalGeometry& terminal) {
    const int cell_width = at_least_one(terminal.cell_width), cell_height = at_least_one(terminal.cell_height);
    const int room_width = at_least_one(terminal.columns) * cell_width;
    const int room_height = at_least_one(terminal.rows - 1) * cell_height;  // a row stays for the cursor
    int width = std::min({largest_width, room_width, room_height * 4 / 3});
    width -= width % (4 * sixel_band / 3);  // so that the height is a whole number of bands
    width = std::max(width, 4 * sixel_band / 3);
    ImageLayout layout;
    layout.width = width;
    layout.height = width * 3 / 4;
    layout.columns = (layout.width + cell_width - 1) / cell_width;
    layout.rows = (layout.height + cell_height - 1) / cell_height;
    return layout;
}

ImageLayout fit_kitty_cells(const TerminalGeometry& terminal) {
    const int cell_width = at_least_one(terminal.cell_width), cell_height = at_least_one(terminal.cell_height);
    const ImageLayout picture = fit_image(terminal);
    ImageLayout layout;
    layout.columns = std::min(picture.columns, at_least_one(terminal.columns));  // every picture column, a few more
    // The nearest whole number of rows to 3/4 of the width; fewer columns where that is too many.
    layout.rows = at_least_one((6 * layout.columns * cell_width + 4 * cell_height) / (8 * cell_height));
    const int highest = at_least_one(terminal.rows - 1);
    if (layout.rows > highest) {
        layout.rows = highest;
        layout.columns = at_least_one(4 * layout.rows * cell_height / (3 * cell_width));
    }
    layout.width = layout.columns * cell_width;
    layout.height = layout.rows * cell_height;
    return layout;
}

TextChartLayout fit_text_chart(const TerminalGeometry& terminal) {
    const int cell_width = at_least_one(terminal.cell_width), cell_height = at_least_one(terminal.cell_height);
    TextChartLayout layout;
    // A pixel is cell_width × cell_height / 2; 4:3 means columns · cell_width · 3 equals
    // 4 · 2·rows · cell_height / 2.
    layout.rows = at_least_one(terminal.rows - 1);
    layout.columns = at_least_one(4 * layout.rows * cell_height / (3 * cell_width));
    const int widest = std::min(at_least_one(terminal.columns), largest_width);
    if (layout.columns > widest) {
        layout.columns = widest;
        layout.rows = at_least_one((6 * layout.columns * cell_width + 4 * cell_height) / (8 * cell_height));
    }
    return layout;
}

ScaledChart scale_chart(const Canvas& canvas, int width, int height) {
    const std::vector<SourceSpan> columns = spans(Canvas::width, width), rows = spans(Canvas::height, height);
    const UnpackedCanvas source = unpack(canvas);
    ScaledChart picture;
    picture.width = width;
    picture.height = height;
    picture.row_of.resize(std::size_t(height));
    std::size_t distinct = 0;
    for (std::size_t t = 0; t < rows.size(); ++t) {
        const bool again = t > 0 && rows[t].first == rows[t - 1].first && rows[t].end == rows[t - 1].end;
        picture.row_of[t] = again ? picture.row_of[t - 1] : distinct++;  // scaled up: the row above again
    }
    picture.pixels.resize(distinct * std::size_t(width));
    const bool same_columns = width == Canvas::width;
    for (std::size_t t = 0; t < rows.size(); ++t) {
        if (t > 0 && picture.row_of[t] == picture.row_of[t - 1]) continue;
        const SourceSpan& row = rows[t];
        std::uint8_t* out = picture.pixels.data() + picture.row_of[t] * std::size_t(width);
        if (same_columns && row.end - row.first == 1) {  // nothing dropped: the canvas row itself
            std::copy_n(&source.pixels[std::size_t(row.nearest) * Canvas::width], width, out);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const SourceSpan& column = columns[std::size_t(x)];
            int colour = source.at(column.nearest, row.nearest);
            if (colour == source.background && (column.end - column.first > 1 || row.end - row.first > 1)) {
                // Pixels are dropped here: the most common other colour among them wins.
                std::array<int, 16> counts{};
                for (int y = row.first; y < row.end; ++y)
                    for (int cx = column.first; cx < column.end; ++cx) ++counts[source.at(cx, y)];
                counts[std::size_t(source.background)] = 0;
                const auto most = std::max_element(counts.begin(), counts.end());
                if (*most > 0) colour = int(most - counts.begin());
            }
            out[x] = std::uint8_t(colour);
        }
    }
    return picture;
}

std::string sixel_image(const Canvas& canvas, const ImageLayout& layout) {
    const ScaledChart picture = scale_chart(canvas, layout.width, layout.height);
    std::array<bool, 16> used{};
    std::string bands;
    int selected = -1;
    for (int top = 0; top < layout.height; top += sixel_band) {
        if (top > 0) bands += '-';  // DECGNL: the next band
        append_band(bands, picture, top, selected, used);
    }

    std::string sixel = "\x1bPq";  // DCS q: a sixel image, pixels as wide as high
    sixel += "\"1;1;";              // DECGRA: square pixels, then the size
    append_number(sixel, layout.width);
    sixel += ';';
    append_number(sixel, layout.height);
    for (std::size_t k = 0; k < palette.size(); ++k) {
        if (!used[k]) continue;
        sixel += '#';  // the colour register k, in RGB percent
        append_number(sixel, int(k));
        sixel += ";2;";
        append_number(sixel, percent(palette[k].r));
        sixel += ';';
        append_number(sixel, percent(palette[k].g));
        sixel += ';';
        append_number(sixel, percent(palette[k].b));
    }
    sixel += bands;
    sixel += "\x1b\\";  // ST
    return sixel;
}

std::string kitty_image(std::string_view png, const ImageLayout& layout) {
    constexpr std::size_t chunk = 4096;  // the protocol's largest piece of payload per escape code
    const std::string payload = base64(png);
    const bool one_chunk = payload.size() <= chunk;
    std::string result;
    for (std::size_t at = 0; at < payload.size() || at == 0; at += chunk) {
        const bool last = at + chunk >= payload.size();
        result += "\x1b_G";  // APC G: a graphics command (the payload is direct, t=d, by default)
        if (at == 0) {
            result += "a=T,f=100,q=2,C=1,c=";  // show a PNG, no reply, the cursor left where it is
            append_number(result, layout.columns);
            result += ",r=";
            append_number(result, layout.rows);
            if (!one_chunk) result += ',';
        }
        if (!one_chunk) result += last ? "m=0" : "m=1";  // more chunks follow, or not (m=0 by default)
        result += ';';
        result += payload.substr(at, chunk);
        result += "\x1b\\";  // ST
    }
    return result;
}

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

std::string tmux_passthrough(std::string_view sequence) {
    std::string result = "\x1bPtmux;";  // DCS tmux; — the rest goes to the outer terminal
    for (char c : sequence) {
        if (c == '\x1b') result += '\x1b';  // an ESC inside is doubled
        result += c;
    }
    result += "\x1b\\";  // ST
    return result;
}
