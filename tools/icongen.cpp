// icongen — writes the programs' icon: a step response on its axes, drawn as 16 × 16 pixels of
// the 16 standard colours (palette.hpp) and enlarged pixel by pixel, as the charts are.
//
// Usage:  icongen <out.ico> [<favicon.png>]
// The .ico holds the picture at 16, 32, 48 and 256 pixels, each a 4-bit image whose colour table
// is the palette (colour number = pixel value), fully opaque: the icon of every program of the
// Windows build (its resource script names it). The PNG is the same picture at 32 pixels, 4 bits
// indexed by the palette, its data stored uncompressed: the web page's favicon (web/page/
// index.html holds it as a data URL, which a test compares with this). The same bytes on every
// run: the output depends on nothing but this file and palette.hpp.
// Errors: an output that cannot be written is a message on stderr and exit status 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/palette.hpp"
#include "graphics/deflate.hpp"

namespace {
constexpr int side = 16;  // the picture's own pixels
using Picture = std::array<std::array<std::uint8_t, side>, side>;  // colour numbers, [y][x], top row first

// Light cyan ground, light magenta axes, a red step response that overshoots and settles: the
// colours and the curve of the charts' own frame and of transient's plot.
Picture picture() {
    constexpr std::uint8_t ground = 11, axes = 13, curve = 4;
    Picture p{};
    for (auto& row : p) row.fill(ground);
    for (int y = 1; y <= 14; ++y) p[std::size_t(y)][1] = axes;
    for (int x = 1; x <= 14; ++x) p[14][std::size_t(x)] = axes;
    // y(t) = 1 - e^(-0.7t) (cos 2t + 0.35 sin 2t), the step response of an underdamped
    // second-order loop, for t from 0 to 6 across columns 2..14, its final value at row 6.
    int previous_row = 13;
    for (int x = 2; x <= 14; ++x) {
        const double t = (x - 2) * 6.0 / 12;
        const double response = 1 - std::exp(-0.7 * t) * (std::cos(2 * t) + 0.35 * std::sin(2 * t));
        const int row = std::max(1, std::min(13, int(std::lround(13 - response * 7))));
        const int from = x == 2 ? row : previous_row;
        for (int y = std::min(from, row); y <= std::max(from, row); ++y) p[std::size_t(y)][std::size_t(x)] = curve;
        previous_row = row;
    }
    return p;
}

void put16(std::string& out, unsigned value) {
    out += char(value & 0xFF);
    out += char(value >> 8 & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One image of the icon: a BITMAPINFOHEADER (its height counts the mask too), the palette as the
// colour table, the 4-bit pixels from the bottom row up, then the AND mask, all 0 (opaque).
std::string icon_image(const Picture& p, int size) {
    std::string image;
    put32(image, 40);
    put32(image, std::uint32_t(size));
    put32(image, std::uint32_t(2 * size));
    put16(image, 1);   // planes
    put16(image, 4);   // bits per pixel
    for (int k = 0; k < 6; ++k) put32(image, 0);  // no compression; sizes and colour counts implied
    for (const Rgb& colour : palette) {
        image += char(colour.b);
        image += char(colour.g);
        image += char(colour.r);
        image += '\0';
    }
    const int scale = size / side;
    const int row_bytes = (size / 2 + 3) / 4 * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::string row(std::size_t(row_bytes), '\0');
        for (int x = 0; x < size; ++x) {
            const unsigned colour = p[std::size_t(y / scale)][std::size_t(x / scale)];
            row[std::size_t(x / 2)] = char(row[std::size_t(x / 2)] | (x % 2 ? colour : colour << 4));
        }
        image += row;
    }
    const int mask_row_bytes = (size / 8 + 3) / 4 * 4;
    image += std::string(std::size_t(mask_row_bytes * size), '\0');
    return image;
}

// The ICO file: its header, a directory entry per image, then the images.
std::string icon_file(const Picture& p) {
    constexpr int sizes[] = {16, 32, 48, 256};
    std::vector<std::string> images;
    for (int size : sizes) images.push_back(icon_image(p, size));
    std::string out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, unsigned(images.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        out += char(sizes[k] == 256 ? 0 : sizes[k]);  // 0 stands for 256
        out += char(sizes[k] == 256 ? 0 : sizes[k]);
        out += char(16);  // colours
        out += '\0';
        put16(out, 1);  // planes
        put16(out, 4);  // bits per pixel
        put32(out, std::uint32_t(images[k].size()));
        put32(out, offset);
        offset += std::uint32_t(images[k].size());
    }
    for (const std::string& image : images) out += image;
    return out;
}

void put32_big_endian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xFF);
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
    put32_big_endian(png, std::uint32_t(data.size()));
    const std::string typed = std::string(type) + data;
    png += typed;
    put32_big_endian(png, crc32(typed));
}

// The picture at 32 pixels as a PNG: 4-bit indexed, the palette as PLTE, the scanlines (each
// after its filter byte, 0) in stored deflate blocks (the page's own deflate_stored.cpp), which
// no version of a compression library can change.
std::string favicon_png(const Picture& p) {
    constexpr int size = 32, scale = size / side;
    std::string scanlines;
    for (int y = 0; y < size; ++y) {
        scanlines += '\0';
        for (int x = 0; x < size; x += 2)
            scanlines += char(p[std::size_t(y / scale)][std::size_t(x / scale)] << 4 | p[std::size_t(y / scale)][std::size_t((x + 1) / scale)]);
    }
    std::string zlib;
    append_deflated(zlib, std::span(reinterpret_cast<const std::uint8_t*>(scanlines.data()), scanlines.size()),
                    Compression::fastest);
    std::string header;
    put32_big_endian(header, size);
    put32_big_endian(header, size);
    header += std::string("\x04\x03\x00\x00\x00", 5);  // 4 bits, indexed; deflate, filters, no interlace
    std::string plte;
    for (const Rgb& colour : palette) plte += {char(colour.r), char(colour.g), char(colour.b)};
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", plte);
    put_chunk(png, "IDAT", zlib);
    put_chunk(png, "IEND", "");
    return png;
}

bool write_file(const char* path, const std::string& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: icongen <out.ico> [<favicon.png>]\n");
        return 1;
    }
    const Picture p = picture();
    if (!write_file(argv[1], icon_file(p))) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3 && !write_file(argv[2], favicon_png(p))) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
