// palette.hpp — the 16 standard colours, once: colour number → RGB and → terminal colour code.
//
// Usage:  Rgb c = palette[11];   int sgr = 30 + ansi_colour_index(4);
// Limits: colours 0..15; the terminal has 8 base colours plus their bright forms.
#pragma once

#include <array>
#include <cstdint>

struct Rgb {
    std::uint8_t r, g, b;
};

// 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey,
// 8 dark grey, 9 light blue, 10 light green, 11 light cyan, 12 light red, 13 light magenta,
// 14 yellow, 15 white.
inline constexpr std::array<Rgb, 16> palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The terminal numbers its 8 base colours in another order (red is 1, blue is 4).
constexpr int ansi_colour_index(int colour) {
    constexpr int from_pc_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return from_pc_order[colour & 7];
}
