// utf8.hpp — taking UTF-8 apart in tests (a terminal's bytes, a pane's capture, a reference
// reading), independently of the library's decoder.
//
// Usage:  Utf8Character c = utf8_character_at(bytes, k);  if (c.length == 0) ...;  k += c.length;
#pragma once

#include <cstddef>
#include <string_view>

// The length of the sequence a byte leads: 1 for ASCII, 2 to 4 for a lead byte, 0 for a byte
// that never leads (a continuation byte; C0 and C1, which could only lead overlong forms; F5 and
// above, which would lead code points past U+10FFFF).
constexpr std::size_t utf8_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// The bits of the code point that a lead byte of that length carries.
constexpr char32_t utf8_lead_bits(unsigned char lead) {
    const std::size_t length = utf8_length(lead);
    return lead & (length == 1 ? 0x7F : length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
}

constexpr bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 0;  // 0: no whole character starts here
};

// The character whose sequence starts at bytes[at]; length 0 when the byte there never leads or
// the sequence is cut short. Overlong forms and surrogates are not checked.
constexpr Utf8Character utf8_character_at(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = utf8_length(lead);
    if (length == 0 || at + length > bytes.size()) return {};
    char32_t code_point = utf8_lead_bits(lead);
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[at + k]);
        if (!is_utf8_continuation(byte)) return {};
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, length};
}
