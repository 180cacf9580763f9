// png_encoder.cpp — the PNG container written directly: chunks with their CRC-32, the image
// data compressed in one piece (deflate.hpp).
#include "graphics/png_encoder.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/palette.hpp"
#include "graphics/chart_view.hpp"
#include "graphics/deflate.hpp"

namespace {

// CRC-32 as PNG chunks carry it (polynomial 0xEDB88320, reflected), a byte at a time.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) c = crc_table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void append_big_endian(std::string& out, std::uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// Length, type, data, CRC of type and data. The data is whatever `out` gained from
// append_data(out) after the type.
template <typename AppendData>
void append_chunk(std::string& out, const char (&type)[5], AppendData append_data) {
    const std::size_t start = out.size();
    append_big_endian(out, 0);
    out.append(type, 4);
    append_data(out);
    const std::size_t length = out.size() - start - 8;
    for (int k = 0; k < 4; ++k) out[start + std::size_t(k)] = char(length >> (24 - 8 * k));
    append_big_endian(out, crc32(std::string_view(out).substr(start + 4)));
}

constexpr std::uint8_t filter_none = 0, filter_up = 2;
constexpr std::size_t view_row_size = 1 + view_width / 2;

// The scanlines of the view: a filter byte, then two 4-bit pixels a byte, the left one in the
// high nibble. Each canvas pixel is a byte of two equal view pixels. The first view row of a
// canvas row holds its pixels; the rows repeating it are filtered "up" (each byte minus the
// byte above), all zeros, which compress to almost nothing. Every byte is written.
std::unique_ptr<std::uint8_t[]> view_scanlines(const Canvas& canvas) {
    // Room left uninitialised (std::make_unique_for_overwrite, which the browser build's C++
    // library lacks).
    std::unique_ptr<std::uint8_t[]> lines(new std::uint8_t[view_row_size * view_height]);
    const std::uint8_t* source = canvas.scanlines().data();
    for (int y = 0; y < Canvas::height; ++y, source += Canvas::row_size) {
        std::uint8_t* row = lines.get() + std::size_t(view_first_row(y)) * view_row_size;
        row[0] = filter_none;
        for (std::size_t i = 0; i < Canvas::width / 2; ++i) {
            const std::uint8_t pair = source[1 + i];
            row[1 + 2 * i] = std::uint8_t((pair & 0xF0) | pair >> 4);
            row[2 + 2 * i] = std::uint8_t(pair << 4 | (pair & 0x0F));
        }
        for (int repeat = view_first_row(y) + 1; repeat < view_first_row(y + 1); ++repeat) {
            row += view_row_size;
            row[0] = filter_up;
            std::memset(row + 1, 0, view_row_size - 1);
        }
    }
    return lines;
}

// The canvas in its own colours: the colours it uses, and its scanlines with each pixel the index
// of its colour among them, packed as tight as their number allows (the leftmost pixel in the
// highest bits). Worked a byte of two pixels at a time.
struct CompactImage {
    std::array<bool, 16> used{};  // by colour number
    int bit_depth = 4;
    std::vector<std::uint8_t> lines;
    bool uses(std::size_t colour) const { return used[colour]; }
};

CompactImage compact_image(const Canvas& canvas) {
    CompactImage image;
    const std::span<const std::uint8_t> source = canvas.scanlines();
    std::array<bool, 256> pair_seen{};  // the bytes of two pixels the canvas holds
    for (std::size_t y = 0; y < Canvas::height; ++y)
        for (std::size_t i = 1; i < Canvas::row_size; ++i) pair_seen[source[y * Canvas::row_size + i]] = true;
    for (std::size_t pair = 0; pair < pair_seen.size(); ++pair)
        if (pair_seen[pair]) image.used[pair >> 4] = image.used[pair & 0x0F] = true;
    std::array<unsigned, 16> index{};
    unsigned count = 0;
    for (std::size_t colour = 0; colour < image.used.size(); ++colour)
        if (image.used[colour]) index[colour] = count++;
    image.bit_depth = count <= 2 ? 1 : count <= 4 ? 2 : 4;
    // Each byte of two canvas pixels as their two indices' bits; an output byte takes 4, 2 or 1
    // such bytes, the leftmost in the highest bits.
    const unsigned pair_bits = 2 * unsigned(image.bit_depth);
    std::array<std::uint8_t, 256> packed{};
    for (unsigned pair = 0; pair < 256; ++pair) packed[pair] = std::uint8_t(index[pair >> 4] << image.bit_depth | index[pair & 0x0F]);
    const std::size_t pairs_per_byte = 8 / pair_bits, row_size = 1 + (Canvas::row_size - 1) / pairs_per_byte;
    image.lines.assign(row_size * Canvas::height, 0);  // filter byte 0 (none) on every row
    for (std::size_t y = 0; y < Canvas::height; ++y) {
        const std::uint8_t* pairs = source.data() + y * Canvas::row_size + 1;
        std::uint8_t* out = image.lines.data() + y * row_size + 1;
        for (std::size_t i = 0; i < row_size - 1; ++i, pairs += pairs_per_byte) {
            unsigned byte = 0;
            for (std::size_t k = 0; k < pairs_per_byte; ++k) byte = byte << pair_bits | packed[pairs[k]];
            out[i] = std::uint8_t(byte);
        }
    }
    return image;
}

}  // namespace

std::string encode_png(const Canvas& canvas, PngForm form) {
    const bool view = form == PngForm::view, compact = form == PngForm::compact;
    // The canvas keeps its pixels as the image data of the canvas form.
    std::unique_ptr<std::uint8_t[]> view_lines;
    CompactImage compact_lines;
    std::span<const std::uint8_t> lines = canvas.scanlines();
    if (view) {
        view_lines = view_scanlines(canvas);
        lines = {view_lines.get(), view_row_size * view_height};
    } else if (compact) {
        compact_lines = compact_image(canvas);
        lines = compact_lines.lines;
    }

    std::string png;
    png.reserve(1024 + lines.size() / 16);
    png.append("\x89PNG\r\n\x1A\n", 8);
    append_chunk(png, "IHDR", [&](std::string& out) {
        append_big_endian(out, view ? view_width : Canvas::width);
        append_big_endian(out, view ? view_height : Canvas::height);
        // The bit depth, colour type 3 (palette), deflate, adaptive filters, no interlace.
        out.push_back(char(compact ? compact_lines.bit_depth : 4));
        out.append("\x03\x00\x00\x00", 4);
    });
    append_chunk(png, "PLTE", [&](std::string& out) {
        for (std::size_t colour = 0; colour < palette.size(); ++colour)
            if (!compact || compact_lines.uses(colour))
                out.append({char(palette[colour].r), char(palette[colour].g), char(palette[colour].b)});
    });
    // Pixels per unit across and down, unit 0 (the aspect only): a canvas pixel is 5 wide to
    // 12 high (640 × 200 shown at 4:3), so 12 of them across span what 5 span down.
    if (!compact)
        append_chunk(png, "pHYs", [&](std::string& out) {
            append_big_endian(out, view ? 1 : 12);
            append_big_endian(out, view ? 1 : 5);
            out.push_back('\0');
        });
    append_chunk(png, "IDAT", [&](std::string& out) {
        append_deflated(out, lines, compact ? Compression::smaller : Compression::fastest);
    });
    append_chunk(png, "IEND", [](std::string&) {});
    return png;
}
