// png_encoder.cpp — the PNG container written directly: chunks with their CRC-32, the image
// data compressed in one piece (deflate.hpp).
#include "graphics/png_encoder.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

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

}  // namespace

std::string encode_png(const Canvas& canvas, PngForm form) {
    const bool view = form == PngForm::view;
    // The canvas keeps its pixels as the image data of the canvas form.
    std::unique_ptr<std::uint8_t[]> view_lines;
    std::span<const std::uint8_t> lines = canvas.scanlines();
    if (view) {
        view_lines = view_scanlines(canvas);
        lines = {view_lines.get(), view_row_size * view_height};
    }

    std::string png;
    png.reserve(1024 + lines.size() / 16);
    png.append("\x89PNG\r\n\x1A\n", 8);
    append_chunk(png, "IHDR", [&](std::string& out) {
        append_big_endian(out, view ? view_width : Canvas::width);
        append_big_endian(out, view ? view_height : Canvas::height);
        // Bit depth 4, colour type 3 (palette), deflate, adaptive filters, no interlace.
        out.append("\x04\x03\x00\x00\x00", 5);
    });
    append_chunk(png, "PLTE", [](std::string& out) {
        for (const Rgb& colour : palette) out.append({char(colour.r), char(colour.g), char(colour.b)});
    });
    // Pixels per unit across and down, unit 0 (the aspect only): a canvas pixel is 5 wide to
    // 12 high (640 × 200 shown at 4:3), so 12 of them across span what 5 span down.
    append_chunk(png, "pHYs", [&](std::string& out) {
        append_big_endian(out, view ? 1 : 12);
        append_big_endian(out, view ? 1 : 5);
        out.push_back('\0');
    });
    append_chunk(png, "IDAT", [&](std::string& out) { append_deflated(out, lines); });
    append_chunk(png, "IEND", [](std::string&) {});
    return png;
}
