// canvas.hpp — the 640 × 200, 16-colour drawing surface.
//
// Usage:  Canvas c;  c.fill(11);  c.line(40, 50, 40, 170, 13, LineStyle::solid);
//         c.text(150, 15, cp866("Заголовок"), 2, 4);  int colour = c.pixel(40, 50);
// Errors: none. Anything outside 0..639 × 0..199 is clipped, however far off it lies.
// Limits: one font (8 × 8, code page 866); magnification n draws 8n × 8n cells. Pure memory:
// no I/O, no knowledge of windows or terminals.
// The pixels are laid out as a 4-bit PNG image's rows, so a chart goes into a file without being
// converted: each row is a byte 0 (no filter), then its 640 pixels two to a byte, the left one
// in the high nibble. scanlines() gives those 200 rows of 321 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

enum class LineStyle {
    solid,
    dotted,  // 1 pixel on, 1 off: the pixels whose coordinate along the line's major axis is even
};

class Canvas {
public:
    static constexpr int width = 640;
    static constexpr int height = 200;
    static constexpr std::size_t row_size = 1 + width / 2;  // bytes of a row in scanlines()

    void fill(int colour);                                   // every pixel
    void put_pixel(std::int64_t x, std::int64_t y, int colour) {  // nothing outside the canvas, however far
        if (x < 0 || x >= width || y < 0 || y >= height) return;
        set(x, y, colour_number(colour));
    }
    void line(int x1, int y1, int x2, int y2, int colour, LineStyle style);  // both end points included
    void text(int x, int y, std::string_view cp866_text, int magnification, int colour);  // top-left at (x, y)

    int pixel(int x, int y) const {  // x, y inside the canvas
        const std::uint8_t pair = scanlines_[std::size_t(y) * row_size + 1 + std::size_t(x) / 2];
        return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    }
    std::span<const std::uint8_t> scanlines() const { return scanlines_; }

private:
    // Colour numbers are 0..15; a larger number is taken modulo 16, so the canvas only ever holds
    // numbers that the palette has.
    static std::uint8_t colour_number(int colour) { return static_cast<std::uint8_t>(colour & 0x0F); }

    void set(std::int64_t x, std::int64_t y, std::uint8_t colour) {  // x, y inside the canvas, colour 0..15
        std::uint8_t& pair = scanlines_[std::size_t(y) * row_size + 1 + std::size_t(x) / 2];
        const unsigned kept = std::size_t(x) % 2 == 0 ? 0x0F : 0xF0;  // the left pixel is the high nibble
        pair = std::uint8_t((pair & kept) | (colour * 0x11u & ~kept));
    }
    bool text_cell_fast(std::int64_t x, std::int64_t y, unsigned char cp866_byte, std::uint8_t colour);

    std::array<std::uint8_t, height * row_size> scanlines_{};
};
