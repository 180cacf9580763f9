// sixel_image.cpp — the scaled picture as sixel bands, written here: a handful of sixel commands
// over the 16 colour numbers, exact by construction.
#include "graphics/drivers/terminal/sixel_image.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "base/palette.hpp"

namespace {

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
void append_band(std::string& out, const ScaledChart& picture, int top, int& selected, int& common,
                 std::array<bool, 16>& used) {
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
    // Most of a band is one colour, which the band before had most of too (`common`): each
    // distinct row's pixels of another colour, with 8 at a time passed over where all of them
    // have that one.
    const auto all_eight = [](const std::uint8_t* pixels, std::uint64_t eight) {
        std::uint64_t word;
        std::memcpy(&word, pixels, sizeof word);
        return word == eight;
    };
    const int blocks = width / 8 * 8;  // the columns passed over 8 at a time; the rest one by one
    const auto for_each_other_pixel = [&](int colour, auto visit) {
        const std::uint64_t eight = 0x0101010101010101ull * std::uint64_t(colour);
        for (int d = 0; d < distinct; ++d) {
            const Shown& row = shown[std::size_t(d)];
            for (int x = 0; x < width; ++x) {
                if (x < blocks && x % 8 == 0 && all_eight(row.pixels + x, eight)) {
                    x += 7;
                    continue;
                }
                if (row.pixels[x] != colour) visit(row, x, row.pixels[x]);
            }
        }
    };
    std::array<int, 16> counts{};
    for_each_other_pixel(common, [&](const Shown& row, int, std::uint8_t colour) { counts[colour] += row.rows; });
    counts[std::size_t(common)] = band_rows * width - std::accumulate(counts.begin(), counts.end(), 0);
    const int fill = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    common = fill;
    // Each other colour's sixels, column by column: bit r set where band row r has that colour.
    std::array<std::vector<std::uint8_t>, 16> bits;
    for (int colour = 0; colour < 16; ++colour) {
        used[std::size_t(colour)] = used[std::size_t(colour)] || counts[std::size_t(colour)] > 0;
        if (colour != fill && counts[std::size_t(colour)] > 0) bits[std::size_t(colour)].assign(std::size_t(width), 0);
    }
    for_each_other_pixel(fill, [&](const Shown& row, int x, std::uint8_t colour) {
        bits[colour][std::size_t(x)] |= std::uint8_t(row.bits);
    });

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
            if (sixels[x] == 0)  // nothing of this colour: most of the band, passed over 8 at a time
                while (run_end + 8 <= end && all_eight(sixels.data() + run_end, 0)) run_end += 8;
            while (run_end < end && sixels[run_end] == sixels[x]) ++run_end;
            append_run(out, char(empty_sixel + sixels[x]), int(run_end - x));
            x = run_end;
        }
    }
}

}  // namespace

std::string sixel_image(const Canvas& canvas, const ImageLayout& layout) {
    const ScaledChart picture = scale_chart(canvas, layout.width, layout.height);
    std::array<bool, 16> used{};
    std::string bands;
    int selected = -1, common = picture.at(0, 0);
    for (int top = 0; top < layout.height; top += sixel_band) {
        if (top > 0) bands += '-';  // DECGNL: the next band
        append_band(bands, picture, top, selected, common, used);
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
