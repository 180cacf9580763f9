// canvas.hpp — the 640 × 200, 16-colour drawing surface.
//
// Usage:  Canvas c;  c.fill(11);  c.line(40, 50, 40, 170, 13, LineStyle::solid);
//         c.text(150, 15, cp866("Заголовок"), 2, 4);  int colour = c.pixel(40, 50);
// Errors: none. Anything outside 0..639 × 0..199 is clipped, however far off it lies.
// Limits: one font (8 × 8, code page 866); magnification n draws 8n × 8n cells. Pure memory:
// no I/O, no knowledge of windows, images or terminals.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class LineStyle {
    solid,
    dotted,  // 1 pixel on, 1 off: the pixels whose coordinate along the line's major axis is even
};

class Canvas {
public:
    static constexpr int width = 640;
    static constexpr int height = 200;

    void fill(int colour);                                   // every pixel
    void put_pixel(std::int64_t x, std::int64_t y, int colour);  // nothing outside the canvas, however far
    void line(int x1, int y1, int x2, int y2, int colour, LineStyle style);  // both end points included
    void text(int x, int y, std::string_view cp866_text, int magnification, int colour);  // top-left at (x, y)

    int pixel(int x, int y) const { return pixels_[std::size_t(y * width + x)]; }  // x, y inside the canvas
    const std::uint8_t* rows() const { return pixels_.data(); }  // row-major colour numbers 0..15, width per row

private:
    std::array<std::uint8_t, width * height> pixels_{};
};
