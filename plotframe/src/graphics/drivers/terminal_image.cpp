// terminal_image.cpp — fitting the 4:3 chart into a terminal, scaling it, and writing it as
// sixel (through libsixel, loaded when first needed), as a kitty graphics image or as
// half-block text.
#include "graphics/drivers/terminal_image.hpp"

#include <sixel.h>

#include <algorithm>
#include <array>

#include "base/palette.hpp"
#include "platform/shared_library.hpp"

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

int most_common_colour(const Canvas& canvas) {
    std::array<int, 16> counts{};
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) ++counts[std::size_t(canvas.pixel(x, y))];
    return int(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// --- sixel through libsixel -------------------------------------------------------------------

// libsixel is loaded when the first sixel image is made, not linked: the programs start without
// it, and a system without it still gets kitty images and text charts.
struct SixelFunctions {
    decltype(&sixel_output_new) output_new;
    decltype(&sixel_output_unref) output_unref;
    decltype(&sixel_dither_new) dither_new;
    decltype(&sixel_dither_unref) dither_unref;
    decltype(&sixel_dither_set_palette) dither_set_palette;
    decltype(&sixel_dither_set_pixelformat) dither_set_pixelformat;
    decltype(&sixel_encode) encode;
    decltype(&sixel_helper_format_error) format_error;
};

// The functions above, or nullptr when libsixel.so.1 or one of them is missing. The library
// stays loaded until the process ends.
const SixelFunctions* load_sixel() {
    static SixelFunctions functions;
    static const bool loaded = [] {
        SharedLibrary library = load_library("libsixel.so.1");
        if (library == nullptr) return false;
        const bool found = resolve(library, "sixel_output_new", functions.output_new) &&
                           resolve(library, "sixel_output_unref", functions.output_unref) &&
                           resolve(library, "sixel_dither_new", functions.dither_new) &&
                           resolve(library, "sixel_dither_unref", functions.dither_unref) &&
                           resolve(library, "sixel_dither_set_palette", functions.dither_set_palette) &&
                           resolve(library, "sixel_dither_set_pixelformat", functions.dither_set_pixelformat) &&
                           resolve(library, "sixel_encode", functions.encode) &&
                           resolve(library, "sixel_helper_format_error", functions.format_error);
        if (!found) unload_library(library);
        return found;
    }();
    return loaded ? &functions : nullptr;
}

int append_to_string(char* data, int size, void* target) {
    static_cast<std::string*>(target)->append(data, std::size_t(size));
    return size;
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

int foreground_code(int colour) { return (colour < 8 ? 30 : 90) + ansi_colour_index(colour); }
int background_code(int colour) { return (colour < 8 ? 40 : 100) + ansi_colour_index(colour); }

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

std::vector<std::uint8_t> scale_chart(const Canvas& canvas, int width, int height) {
    const std::vector<SourceSpan> columns = spans(Canvas::width, width), rows = spans(Canvas::height, height);
    const int background = most_common_colour(canvas);
    std::vector<std::uint8_t> picture(std::size_t(width) * std::size_t(height));
    std::uint8_t* out = picture.data();
    for (const SourceSpan& row : rows) {
        for (const SourceSpan& column : columns) {
            int colour = canvas.pixel(column.nearest, row.nearest);
            if (colour == background && (column.end - column.first > 1 || row.end - row.first > 1)) {
                // Pixels are dropped here: the most common other colour among them wins.
                std::array<int, 16> counts{};
                for (int y = row.first; y < row.end; ++y)
                    for (int x = column.first; x < column.end; ++x) ++counts[std::size_t(canvas.pixel(x, y))];
                counts[std::size_t(background)] = 0;
                const auto most = std::max_element(counts.begin(), counts.end());
                if (*most > 0) colour = int(most - counts.begin());
            }
            *out++ = std::uint8_t(colour);
        }
    }
    return picture;
}

bool sixel_available() { return load_sixel() != nullptr; }

bool sixel_image(const Canvas& canvas, const ImageLayout& layout, std::string& sixel, std::string& why) {
    const SixelFunctions* library = load_sixel();
    if (library == nullptr) {
        why = "libsixel (libsixel.so.1) cannot be loaded";
        return false;
    }
    std::vector<std::uint8_t> picture = scale_chart(canvas, layout.width, layout.height);
    std::array<unsigned char, 3 * palette.size()> colours;
    for (std::size_t k = 0; k < palette.size(); ++k) {
        colours[3 * k] = palette[k].r;
        colours[3 * k + 1] = palette[k].g;
        colours[3 * k + 2] = palette[k].b;
    }

    sixel.clear();
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    SIXELSTATUS status = library->output_new(&output, append_to_string, &sixel, nullptr);
    if (SIXEL_SUCCEEDED(status)) status = library->dither_new(&dither, int(palette.size()), nullptr);
    if (SIXEL_SUCCEEDED(status)) {
        // The picture's pixels are palette indices already: no colour reduction, no dithering.
        library->dither_set_palette(dither, colours.data());
        library->dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        status = library->encode(picture.data(), layout.width, layout.height, 8, dither, output);
    }
    if (dither != nullptr) library->dither_unref(dither);
    if (output != nullptr) library->output_unref(output);
    if (SIXEL_FAILED(status)) {
        why = std::string("sixel encoding failed: ") + library->format_error(status);
        return false;
    }
    return true;
}

std::string kitty_image(std::string_view png, const ImageLayout& layout) {
    constexpr std::size_t chunk = 4096;  // the protocol's largest piece of payload per escape code
    const std::string payload = base64(png);
    std::string result;
    for (std::size_t at = 0; at < payload.size() || at == 0; at += chunk) {
        const bool last = at + chunk >= payload.size();
        result += "\x1b_G";  // APC G: a graphics command
        if (at == 0)
            result += "a=T,f=100,t=d,q=2,C=1,c=" + std::to_string(layout.columns) + ",r=" + std::to_string(layout.rows) + ",";
        result += last ? "m=0;" : "m=1;";
        result += payload.substr(at, chunk);
        result += "\x1b\\";  // ST
    }
    return result;
}

std::string text_chart(const Canvas& canvas, const TextChartLayout& layout) {
    const std::vector<std::uint8_t> picture = scale_chart(canvas, layout.columns, 2 * layout.rows);
    std::string result;
    for (int row = 0; row < layout.rows; ++row) {
        const std::uint8_t* upper = picture.data() + std::size_t(2 * row) * std::size_t(layout.columns);
        const std::uint8_t* lower = upper + layout.columns;
        int foreground = -1, background = -1;
        for (int x = 0; x < layout.columns; ++x) {
            if (upper[x] != foreground || lower[x] != background) {
                foreground = upper[x];
                background = lower[x];
                result += "\x1b[" + std::to_string(foreground_code(foreground)) + ";" +
                          std::to_string(background_code(background)) + "m";  // SGR: the cell's two colours
            }
            result += "\u2580";  // ▀ upper half block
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
