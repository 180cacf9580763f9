// utf8_decoder_test.cpp — UTF-8 one byte at a time: each form's first and last code point, and
// every way a byte sequence is not a character. The code points are worked out by hand from the
// bytes (the lead byte's bits, then six bits from each continuation byte).
#include "base/utf8_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What feed() gives for each byte of the sequence, fed in turn to a fresh decoder.
std::vector<char32_t> fed(const std::vector<unsigned char>& bytes) {
    Utf8Decoder utf8;
    std::vector<char32_t> results;
    for (unsigned char byte : bytes) results.push_back(utf8.feed(byte));
    return results;
}

constexpr char32_t more = Utf8Decoder::incomplete, invalid = Utf8Decoder::invalid;

TEST(Utf8Decoder, each_form_decodes_from_its_first_to_its_last_code_point) {
    struct Case {
        std::vector<unsigned char> bytes;
        char32_t code_point;
    };
    const Case cases[] = {
        {{0x00}, 0x0000},                    // ASCII: the byte itself
        {{0x41}, 0x0041},                    // A
        {{0x7F}, 0x007F},
        {{0xC2, 0x80}, 0x0080},              // 0b00010 000000
        {{0xD0, 0x96}, 0x0416},              // Ж: 0b10000 010110
        {{0xDF, 0xBF}, 0x07FF},
        {{0xE0, 0xA0, 0x80}, 0x0800},        // 0b0000 100000 000000
        {{0xE2, 0x96, 0x80}, 0x2580},        // ▀: 0b0010 010110 000000
        {{0xED, 0x9F, 0xBF}, 0xD7FF},        // the last before the surrogates
        {{0xEE, 0x80, 0x80}, 0xE000},        // the first after them
        {{0xEF, 0xBF, 0xBF}, 0xFFFF},
        {{0xF0, 0x90, 0x80, 0x80}, 0x10000}, // 0b000 010000 000000 000000
        {{0xF0, 0x9D, 0x84, 0x9E}, 0x1D11E}, // 𝄞
        {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> expected(c.bytes.size() - 1, more);
        expected.push_back(c.code_point);
        EXPECT_EQ(fed(c.bytes), expected) << "U+" << std::hex << std::uint32_t(c.code_point);
    }
}

TEST(Utf8Decoder, bytes_that_are_no_character_are_invalid_where_that_is_known) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<char32_t> results;
    };
    const Case cases[] = {
        {"a stray continuation byte", {0x80}, {invalid}},
        {"the last continuation byte", {0xBF}, {invalid}},
        {"C0, which leads only overlong forms", {0xC0, 0x80}, {invalid, invalid}},
        {"C1 likewise", {0xC1, 0xBF}, {invalid, invalid}},
        {"F5, past U+10FFFF", {0xF5}, {invalid}},
        {"FE", {0xFE}, {invalid}},
        {"FF", {0xFF}, {invalid}},
        {"U+0000 in three bytes", {0xE0, 0x80, 0x80}, {more, more, invalid}},
        {"U+07FF in three bytes", {0xE0, 0x9F, 0xBF}, {more, more, invalid}},
        {"U+FFFF in four bytes", {0xF0, 0x8F, 0xBF, 0xBF}, {more, more, more, invalid}},
        {"the first surrogate, U+D800", {0xED, 0xA0, 0x80}, {more, more, invalid}},
        {"the last surrogate, U+DFFF", {0xED, 0xBF, 0xBF}, {more, more, invalid}},
        {"U+110000", {0xF4, 0x90, 0x80, 0x80}, {more, more, more, invalid}},
        {"a sequence cut short by another lead byte", {0xE2, 0x96, 0xD0}, {more, more, invalid}},
        {"a sequence cut short by ASCII", {0xD0, 0x41}, {more, invalid}},
    };
    for (const Case& c : cases) EXPECT_EQ(fed(c.bytes), c.results) << c.what;
}

// After a character, a bad byte or a reset the decoder starts afresh: nothing of the sequence
// before is left in the next character.
TEST(Utf8Decoder, the_next_character_decodes_anew_after_an_invalid_byte_or_a_reset) {
    Utf8Decoder utf8;
    EXPECT_EQ(utf8.feed(0xFF), invalid);
    EXPECT_FALSE(utf8.in_sequence());
    EXPECT_EQ(utf8.feed(0xD0), more);
    EXPECT_EQ(utf8.feed(0x96), U'Ж');

    // The caller's way with a sequence cut short: the byte that cuts it is not a continuation
    // byte, so the sequence is dropped and that byte decoded on its own.
    EXPECT_EQ(utf8.feed(0xE2), more);
    EXPECT_TRUE(utf8.in_sequence());
    EXPECT_FALSE(Utf8Decoder::is_continuation(0x41));
    utf8.reset();
    EXPECT_FALSE(utf8.in_sequence());
    EXPECT_EQ(utf8.feed(0x41), U'A');

    EXPECT_EQ(utf8.feed(0xED), more);
    EXPECT_EQ(utf8.feed(0x41), invalid);  // fed anyway: the sequence is dropped
    EXPECT_FALSE(utf8.in_sequence());
    EXPECT_EQ(utf8.feed(0xE2), more);
    EXPECT_EQ(utf8.feed(0x96), more);
    EXPECT_EQ(utf8.feed(0x80), U'▀');
}

TEST(Utf8Decoder, continuation_bytes_are_those_of_the_form_10xxxxxx) {
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(Utf8Decoder::is_continuation(static_cast<unsigned char>(byte)), byte >= 0x80 && byte <= 0xBF) << byte;
}

}  // namespace
