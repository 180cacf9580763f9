// canvas.cpp — the raster work of the canvas: pixels, lines (solid and dotted) and text.
//
// Coordinates may lie anywhere in the int range. Every computation that can leave the canvas
// runs in 64-bit (or, for a line's minor coordinate, 128-bit) integers, and loops only visit
// the steps or font pixels that can land on the canvas, so a far-off shape costs no more than
// a visible one.
#include "graphics/canvas.hpp"

#include "graphics/font.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Products of two line lengths (up to 2^32 each) and a factor 2 need more than 64 bits.
__extension__ typedef __int128 Wide;

// A font row as a mask of pixels: bit i of the row (column 7 - i of the cell) becomes nibble i,
// so the cell's leftmost pixel is the most significant nibble, as it is in the scanlines.
constexpr std::array<std::uint32_t, 256> nibble_masks = [] {
    std::array<std::uint32_t, 256> masks{};
    for (std::uint32_t bits = 0; bits < 256; ++bits)
        for (int i = 0; i < 8; ++i)
            if (bits >> i & 1) masks[bits] |= 0xFu << (4 * i);
    return masks;
}();

// Eight bytes of a row as one number whose most significant nibble is the leftmost pixel.
std::uint64_t load_big_endian(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}

void store_big_endian(std::uint8_t* bytes, std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    std::memcpy(bytes, &value, sizeof value);
}

}  // namespace

// Row by row: the filter bytes stay 0.
void Canvas::fill(int colour) {
    const std::uint8_t c = colour_number(colour);
    for (std::size_t y = 0; y < height; ++y) std::memset(&scanlines_[y * row_size + 1], c * 0x11, width / 2);
}

// The line runs along its major axis (x when |dx| >= |dy|, else y), one pixel per step
// k = 0..D, D = |major difference|, k = 0 at (x1, y1). The minor coordinate of a step is the
// ideal line's value rounded half up, measured from the end point with the smaller major
// coordinate, so both directions of a line give the same pixels. A dotted line draws the pixels
// whose major coordinate is even: 1 pixel on, 1 off, the same in both directions, and the dots of
// parallel grid lines line up; the off pixels keep their colour. Only the steps whose major
// coordinate lies on the canvas are visited.
void Canvas::line(int x1, int y1, int x2, int y2, int colour, LineStyle style) {
    const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t major1 = x_major ? x1 : y1, major2 = x_major ? x2 : y2;
    const std::int64_t minor1 = x_major ? y1 : x1, minor2 = x_major ? y2 : x2;
    const std::int64_t major_size = x_major ? width : height;
    const std::int64_t minor_size = x_major ? height : width;
    const std::uint8_t c = colour_number(colour);

    // Axis-parallel, as most of a chart's frame is: the clipped run between the end points.
    if (minor1 == minor2) {
        if (minor1 < 0 || minor1 >= minor_size) return;
        const std::int64_t first = std::max<std::int64_t>(std::min(major1, major2), 0);
        const std::int64_t last = std::min<std::int64_t>(std::max(major1, major2), major_size - 1);
        const bool dotted = style == LineStyle::dotted;
        for (std::int64_t major = dotted ? first + first % 2 : first; major <= last; major += dotted ? 2 : 1)
            set(x_major ? major : minor1, x_major ? minor1 : major, c);
        return;
    }

    const std::int64_t step = major2 >= major1 ? 1 : -1;  // major direction from the first end point
    const std::int64_t steps = (major2 - major1) * step;  // D
    // Steps k with 0 <= major1 + step * k < major_size, within 0..D.
    const std::int64_t k_first = std::max<std::int64_t>(0, step > 0 ? -major1 : major1 - (major_size - 1));
    const std::int64_t k_last = std::min<std::int64_t>(steps, step > 0 ? major_size - 1 - major1 : major1);

    // The end point with the smaller major coordinate, and the minor run seen from it.
    const std::int64_t low_minor = step > 0 ? minor1 : minor2;
    const std::int64_t minor_run = step > 0 ? minor2 - minor1 : minor1 - minor2;
    const std::int64_t minor_sign = minor_run < 0 ? -1 : 1;
    const Wide minor_length = minor_run < 0 ? -minor_run : minor_run;

    for (std::int64_t k = k_first; k <= k_last; ++k) {
        const std::int64_t major = major1 + step * k;
        if (style == LineStyle::dotted && major % 2 != 0) continue;
        const Wide t = step > 0 ? k : steps - k;  // steps from the low end point
        const Wide offset = (2 * t * minor_length + steps) / (2 * Wide(steps));
        const std::int64_t minor = low_minor + minor_sign * std::int64_t(offset);
        if (minor < 0 || minor >= minor_size) continue;
        set(x_major ? major : minor, x_major ? minor : major, c);
    }
}

// An unmagnified cell wholly on the canvas, a font row at a time: the row's eight pixels lie
// within the eight bytes from the cell's first one, read and written as one number, which stay
// within the canvas row when the cell starts 16 or more pixels before the row's end. Returns
// false for any other cell.
bool Canvas::text_cell_fast(std::int64_t x, std::int64_t y, unsigned char cp866_byte, std::uint8_t colour) {
    if (x < 0 || x + 16 > width || y < 0 || y + 8 > height) return false;
    const Glyph& g = glyph(cp866_byte);
    const std::uint64_t ink = colour * 0x1111111111111111u;
    const int shift = 32 - 4 * int(x % 2);  // the cell's first pixel: the top nibble, or the next
    std::uint8_t* bytes = &scanlines_[std::size_t(y) * row_size + 1 + std::size_t(x) / 2];
    for (std::uint8_t bits : g) {
        if (bits != 0) {
            const std::uint64_t mask = std::uint64_t(nibble_masks[bits]) << shift;
            store_big_endian(bytes, (load_big_endian(bytes) & ~mask) | (ink & mask));
        }
        bytes += row_size;
    }
    return true;
}

// Cell n of the text has its top-left corner at (x + 8 * m * n, y), m the magnification; each
// set font pixel is an m × m block, the rest of the cell keeps its colour. Cells wholly left of
// the canvas are skipped and the first cell right of it ends the text.
void Canvas::text(int x, int y, std::string_view cp866_text, int magnification, int colour) {
    const std::int64_t m = std::max(magnification, 1);
    const std::int64_t cell = 8 * m;
    if (std::int64_t(y) + cell <= 0 || y >= height) return;
    const std::uint8_t c = colour_number(colour);

    std::int64_t cell_x = x;
    for (char byte : cp866_text) {
        if (cell_x >= width) break;
        const bool drawn = m == 1 && text_cell_fast(cell_x, y, static_cast<unsigned char>(byte), c);
        if (!drawn && cell_x + cell > 0) {
            const Glyph& g = glyph(static_cast<unsigned char>(byte));
            for (std::int64_t row = 0; row < 8; ++row) {
                const std::int64_t top = std::max<std::int64_t>(y + row * m, 0);
                const std::int64_t bottom = std::min<std::int64_t>(y + (row + 1) * m, height);
                if (top >= bottom) continue;
                for (unsigned bits = g[std::size_t(row)]; bits != 0; bits &= bits - 1) {  // set pixels only
                    const std::int64_t column = 7 - std::bit_width(bits & -bits) + 1;
                    const std::int64_t left = std::max<std::int64_t>(cell_x + column * m, 0);
                    const std::int64_t right = std::min<std::int64_t>(cell_x + (column + 1) * m, width);
                    for (std::int64_t py = top; py < bottom; ++py)
                        for (std::int64_t px = left; px < right; ++px) set(px, py, c);
                }
            }
        }
        cell_x += cell;
    }
}
