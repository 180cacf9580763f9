// utf8_decoder.hpp — UTF-8, one byte at a time.
//
// Usage:  Utf8Decoder utf8;  char32_t c = utf8.feed(byte);
//         if (c == Utf8Decoder::incomplete) ...;   // more bytes to come
// Errors: a byte that cannot stand where it stands (a stray continuation byte, C0, C1, F5..FF),
// an overlong form, a surrogate or a code point past U+10FFFF is not a character: feed() gives
// invalid. A sequence cut short by a byte that is not a continuation byte is the caller's to
// notice (in_sequence() and is_continuation()), so that the byte itself is not lost.
#pragma once

class Utf8Decoder {
public:
    static constexpr char32_t incomplete = 0xFFFFFFFE;  // the sequence goes on
    static constexpr char32_t invalid = 0xFFFFFFFF;

    char32_t feed(unsigned char byte);
    bool in_sequence() const { return left_ > 0; }
    void reset() { left_ = 0; }
    static bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

private:
    char32_t partial_ = 0;
    char32_t shortest_ = 0;  // the smallest code point a sequence of this length may encode
    int left_ = 0;
};
