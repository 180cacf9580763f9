// deflate_stored.cpp — deflate.hpp without zlib, for the browser build: the bytes in stored
// (uncompressed) blocks, which every inflater reads, at the cost of no compression.
//
// A zlib stream is a two-byte header, deflate blocks and the Adler-32 of the bytes. A stored
// block is a header byte (final flag, type 00), then LEN and its complement NLEN, each two bytes
// least significant first, then LEN bytes as they are; LEN is at most 65 535.
#include "graphics/deflate.hpp"

#include <algorithm>
#include <cstdint>

#include "graphics/adler32.hpp"

namespace {

constexpr std::size_t longest_block = 65535;

void put_u16_lsb_first(std::string& out, std::size_t value) {
    out += char(value & 0xFF);
    out += char(value >> 8 & 0xFF);
}

}  // namespace

void append_deflated(std::string& out, std::span<const std::uint8_t> data, Compression /*compression*/) {
    const std::size_t blocks = data.empty() ? 1 : (data.size() + longest_block - 1) / longest_block;
    // All the room at once: only this can run out of memory, and `out` is unchanged when it does.
    out.reserve(out.size() + 2 + blocks * 5 + data.size() + 4);
    out += char(0x78);  // CMF: deflate, 32 KiB window
    out += char(0x01);  // FLG: no dictionary, fastest level; (0x78 * 256 + 0x01) % 31 == 0
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(longest_block, data.size() - at);
        const bool final_block = at + length == data.size();
        out += char(final_block ? 1 : 0);  // BFINAL, BTYPE 00 (stored), the rest of the byte unused
        put_u16_lsb_first(out, length);
        put_u16_lsb_first(out, ~length & 0xFFFF);
        if (length > 0) out.append(reinterpret_cast<const char*>(data.data() + at), length);
        at += length;
    } while (at < data.size());
    const std::uint32_t check = adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8) out += char(check >> shift & 0xFF);  // most significant first
}
