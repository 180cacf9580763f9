// cp866.hpp — code page 866, the encoding of every text inside the programs.
//
// Usage:  OutTextXY(150, 15, cp866("Годограф Михайлова"));   // converted at compile time
//         std::string utf8 = utf8_from_cp866(text);           // for the terminal
//         std::string bar = cp866_from_utf8(title);           // text from outside, at run time
// The source keeps Russian text as readable UTF-8; cp866() turns a literal into code page 866
// while compiling, and a character that code page 866 lacks is a compile error.
// cp866_from_utf8 shows a dash (U+2010..U+2015) as '-' and any other character the code page
// lacks, or a byte that is not UTF-8, as '?'.
// Limits: the literal must be valid UTF-8; unicode_from_cp866 maps all 256 bytes (bytes below
// 32 and 127 map to themselves).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of each code page 866 byte.
inline constexpr std::array<char32_t, 256> cp866_code_points = [] {
    std::array<char32_t, 256> table{};
    for (char32_t b = 0; b < 128; ++b) table[b] = b;
    for (char32_t b = 0x80; b < 0xB0; ++b) table[b] = 0x0410 + (b - 0x80);  // А..Я, а..п
    for (char32_t b = 0xE0; b < 0xF0; ++b) table[b] = 0x0440 + (b - 0xE0);  // р..я
    constexpr char32_t box_and_signs[] = {
        // 0xB0..0xDF: shades and box drawing
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
        0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
        0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
    for (std::size_t k = 0; k < 48; ++k) table[0xB0 + k] = box_and_signs[k];
    constexpr char32_t last_row[] = {  // 0xF0..0xFF
        0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
    for (std::size_t k = 0; k < 16; ++k) table[0xF0 + k] = last_row[k];
    return table;
}();

constexpr char32_t unicode_from_cp866(unsigned char byte) { return cp866_code_points[byte]; }

// The code page 866 byte of a code point, or -1 when the code page lacks it.
constexpr int cp866_from_unicode(char32_t code_point) {
    if (code_point < 128) return int(code_point);
    for (int b = 128; b < 256; ++b)
        if (cp866_code_points[std::size_t(b)] == code_point) return b;
    return -1;
}

// A literal converted to code page 866; it views as a std::string_view.
template <std::size_t Capacity>
struct Cp866Text {
    char bytes[Capacity]{};
    std::size_t size = 0;
    constexpr operator std::string_view() const { return {bytes, size}; }
};

template <std::size_t N>
consteval Cp866Text<N> cp866(const char (&utf8)[N]) {
    Cp866Text<N> text;
    std::size_t at = 0;
    while (at + 1 < N) {  // the last byte is the terminating NUL
        auto lead = static_cast<unsigned char>(utf8[at]);
        char32_t code_point = 0;
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        code_point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; k < length; ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
        int byte = cp866_from_unicode(code_point);
        if (byte < 0) throw "character not in code page 866";
        text.bytes[text.size++] = static_cast<char>(byte);
        at += length;
    }
    return text;
}

std::string utf8_from_cp866(std::string_view cp866_text);  // for showing text on the terminal
// Run-time text (a file path, a window's title) for the canvas font: see the header comment.
std::string cp866_from_utf8(std::string_view utf8);
