// deflate_stored.cpp — deflate() without zlib: the bytes in stored (uncompressed) blocks.
//
// A zlib stream is a two-byte header, deflate blocks and the Adler-32 of the bytes. A stored
// block is a header byte (final flag, type 00), then LEN and its complement NLEN, each two bytes
// least significant first, then LEN bytes as they are; LEN is at most 65 535.
#include "graphics/deflate.hpp"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t longest_block = 65535;

std::uint32_t adler32(std::string_view bytes) {
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t a = 1, b = 0;
    for (char c : bytes) {
        a = (a + static_cast<unsigned char>(c)) % modulus;
        b = (b + a) % modulus;
    }
    return b << 16 | a;
}

void put_u16_lsb_first(std::string& out, std::size_t value) {
    out += char(value & 0xFF);
    out += char(value >> 8 & 0xFF);
}

}  // namespace

std::string deflate(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / longest_block * 5 + 16);
    out += char(0x78);  // CMF: deflate, 32 KiB window
    out += char(0x01);  // FLG: no dictionary, fastest level; (0x78 * 256 + 0x01) % 31 == 0
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(longest_block, bytes.size() - at);
        const bool final_block = at + length == bytes.size();
        out += char(final_block ? 1 : 0);  // BFINAL, BTYPE 00 (stored), the rest of the byte unused
        put_u16_lsb_first(out, length);
        put_u16_lsb_first(out, ~length & 0xFFFF);
        out.append(bytes.substr(at, length));
        at += length;
    } while (at < bytes.size());
    const std::uint32_t check = adler32(bytes);
    for (int shift = 24; shift >= 0; shift -= 8) out += char(check >> shift & 0xFF);  // most significant first
    return out;
}
