/*
 * Builds a code point across calls: the lead byte sets how many bytes follow and the smallest
 * value allowed, and the last byte triggers the range checks.
 */
#include "base/utf8_decoder.hpp"

char32_t Utf8Decoder::feed(unsigned char byte) {
    if (left_ > 0) {
        if (!is_continuation(byte)) {
            // The offending byte is not decoded here; feeding it again starts afresh.
            left_ = 0;
            return invalid;
        }
        partial_ = (partial_ << 6) | (byte & 0x3F);
        if (--left_ > 0) return incomplete;
        bool surrogate = partial_ >= 0xD800 && partial_ <= 0xDFFF;
        // E0 80 80 is well placed but yields 0, below 0x800, so it is refused.
        return partial_ >= shortest_ && partial_ <= 0x10FFFF && !surrogate ? partial_ : invalid;
    }
    if (byte < 0x80) return byte;
    // Lead bytes: the bits they carry, the number of continuation bytes, the shortest form.
    if (byte >= 0xC2 && byte <= 0xDF) {
        partial_ = byte & 0x1F;
        left_ = 1;
        shortest_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        partial_ = byte & 0x0F;
        left_ = 2;
        shortest_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        partial_ = byte & 0x07;
        left_ = 3;
        shortest_ = 0x10000;
    } else {
        return invalid;
    }
    return incomplete;
}
