/*
 * Converts run-time text between code page 866 and UTF-8: outwards by table lookup, inwards
 * through a decoder that holds each sequence until it is complete, with '?' for what cannot be
 * converted.
 */
#include "plotframe/cp866.hpp"

#include "base/utf8_decoder.hpp"

std::string utf8_from_cp866(std::string_view cp866_text) {
    std::string utf8;
    // A starting size only: Cyrillic letters take two bytes, but box-drawing characters take
    // three.
    utf8.reserve(cp866_text.size() * 2);
    for (char byte : cp866_text) {
        char32_t c = unicode_from_cp866(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            // Three bytes are enough, as the table ends at 0x25A0; 0x2500 becomes E2 94 80.
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string cp866_from_utf8(std::string_view utf8) {
    std::string cp866_text;
    cp866_text.reserve(utf8.size());
    Utf8Decoder decoder;
    auto add = [&](char32_t c) {
        // The code page has no dashes; a hyphen keeps their sense where '?' would ask a question.
        const int byte = c >= 0x2010 && c <= 0x2015 ? '-' : cp866_from_unicode(c);
        cp866_text += byte < 0 ? '?' : char(byte);
    };
    for (char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        if (decoder.in_sequence() && !Utf8Decoder::is_continuation(b)) {  // cut short: the byte starts anew
            // Without the reset the interrupting byte would join the broken sequence; D0 41 gives
            // "?A".
            decoder.reset();
            cp866_text += '?';
        }
        const char32_t c = decoder.feed(b);
        if (c == Utf8Decoder::incomplete) continue;
        if (c == Utf8Decoder::invalid) cp866_text += '?';
        else add(c);
    }
    // Text that ends inside a character still shows one '?' for it.
    if (decoder.in_sequence()) cp866_text += '?';
    return cp866_text;
}
