// font.cpp — the glyph table, generated at build time by fontgen into font_glyphs.inc.
#include "graphics/font.hpp"

namespace {

constexpr std::array<Glyph, 256> glyphs = {{
#include "font_glyphs.inc"
}};

}  // namespace

const Glyph& glyph(unsigned char cp866_byte) { return glyphs[cp866_byte]; }
