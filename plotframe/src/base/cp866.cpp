#include "plotframe/cp866.hpp"

std::string utf8_from_cp866(std::string_view cp866_text) {
    std::string utf8;
    utf8.reserve(cp866_text.size() * 2);
    for (char byte : cp866_text) {
        char32_t c = unicode_from_cp866(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
