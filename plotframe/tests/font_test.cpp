// font_test.cpp — the generated 8 × 8 code page 866 glyph table.
#include "graphics/font.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

bool is_blank(const Glyph& g) {
    for (std::uint8_t row : g)
        if (row != 0) return false;
    return true;
}

std::string byte_name(int byte) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", byte);
    return name;
}

// Rows of a glyph that have at least one pixel set.
std::vector<int> non_blank_rows(const Glyph& g) {
    std::vector<int> rows;
    for (int row = 0; row < 8; ++row)
        if (g[std::size_t(row)] != 0) rows.push_back(row);
    return rows;
}

}  // namespace

TEST(Font, letters_and_digits_have_non_blank_glyphs) {
    const std::pair<int, int> ranges[] = {
        {'A', 'Z'}, {'a', 'z'}, {'0', '9'},
        {0x80, 0xAF},  // А..Я, а..п
        {0xE0, 0xF1},  // р..я, Ё, ё
    };
    for (auto [first, last] : ranges)
        for (int byte = first; byte <= last; ++byte)
            EXPECT_FALSE(is_blank(glyph(static_cast<unsigned char>(byte)))) << byte_name(byte);
}

TEST(Font, space_and_control_bytes_are_blank) {
    for (int byte = 0; byte <= 32; ++byte) EXPECT_TRUE(is_blank(glyph(static_cast<unsigned char>(byte)))) << byte_name(byte);
    EXPECT_TRUE(is_blank(glyph(127)));
}

TEST(Font, full_block_has_every_pixel_set) {
    for (std::uint8_t row : glyph(0xDB)) EXPECT_EQ(row, 0xFF);  // 0xDB is U+2588 FULL BLOCK
}

// Letters that differ only by a mark, a stroke or their case must not share a glyph.
TEST(Font, letters_that_differ_in_a_detail_have_different_glyphs) {
    const std::pair<int, int> pairs[] = {
        {0x83, 0x8F},  // Г П
        {0x88, 0x89},  // И Й
        {0x85, 0xF0},  // Е Ё
        {0xA5, 0xF1},  // е ё
        {0x98, 0x99},  // Ш Щ
        {0xEA, 0xEC},  // ъ ь
        {0x81, 0xA1},  // Б б
        {'F', 'L'},
    };
    for (auto [a, b] : pairs)
        EXPECT_NE(glyph(static_cast<unsigned char>(a)), glyph(static_cast<unsigned char>(b)))
            << byte_name(a) << " and " << byte_name(b);
}

// 'F' and 'L' have their stem on the left; 'F' is widest at the top, 'L' at the bottom. A table
// whose rows run bottom first, or whose pixels run right to left in a row, fails this.
TEST(Font, glyph_rows_run_top_first_with_the_leftmost_pixel_in_the_high_bit) {
    struct Letter {
        char letter;
        bool widest_at_top;
    };
    for (Letter l : {Letter{'F', true}, Letter{'L', false}}) {
        const Glyph& g = glyph(static_cast<unsigned char>(l.letter));
        const std::vector<int> rows = non_blank_rows(g);
        ASSERT_GE(rows.size(), 3u) << l.letter;

        // The stem: the columns set in every non-blank row lie in the left half only.
        std::uint8_t stem = 0xFF;
        for (int row : rows) stem = std::uint8_t(stem & g[std::size_t(row)]);
        EXPECT_NE(stem & 0xF0, 0) << l.letter << ": a stem in the left half";
        EXPECT_EQ(stem & 0x0F, 0) << l.letter << ": no stem in the right half";

        const int top = std::popcount(g[std::size_t(rows.front())]);
        const int bottom = std::popcount(g[std::size_t(rows.back())]);
        if (l.widest_at_top) EXPECT_GT(top, bottom) << l.letter;
        else EXPECT_LT(top, bottom) << l.letter;
    }
}
