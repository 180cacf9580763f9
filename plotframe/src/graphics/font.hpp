// font.hpp — the 8 × 8 bitmap font of the canvas, indexed by code page 866 byte.
//
// Usage:  const Glyph& g = glyph(0x80);  bool set = g[row] & (0x80 >> column);
// Each glyph is 8 rows, top first; in a row the most significant bit is the leftmost pixel.
// The table is generated at build time from a console font that Debian ships
// (console-setup-linux, FullCyrSlav-VGA8), matched to code page 866 through the font's Unicode
// table. Bytes the font has no glyph for are blank.
#pragma once

#include <array>
#include <cstdint>

using Glyph = std::array<std::uint8_t, 8>;

const Glyph& glyph(unsigned char cp866_byte);
