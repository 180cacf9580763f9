// deflate_zlib.cpp — deflate.hpp on zlib: level 1 with run-length matching, or level 4, the
// whole input in one call into a buffer of the worst-case size.
//
// zlib makes the raw deflate data only; the stream's two header bytes and its Adler-32 are
// written here, the checksum by adler32.hpp at a fraction of the work of zlib's own. The stream
// is byte for byte the one zlib's own wrapping gives.
#include "graphics/deflate.hpp"

#include <zlib.h>

#include <memory>
#include <new>

#include "graphics/adler32.hpp"

void append_deflated(std::string& out, std::span<const std::uint8_t> data, Compression compression) {
    const bool fastest = compression == Compression::fastest;
    z_stream stream{};
    // A negative window size: raw deflate, the same compression without the wrapping.
    if (deflateInit2(&stream, fastest ? 1 : 4, Z_DEFLATED, -15, 8, fastest ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    const uLong bound = deflateBound(&stream, uLong(data.size()));
    // Not zero-filled: deflate writes what is kept.
    const std::unique_ptr<Bytef[]> buffer(new (std::nothrow) Bytef[bound]);
    stream.next_in = const_cast<Bytef*>(data.data());  // zlib's interface is not const; it only reads
    stream.avail_in = uInt(data.size());
    stream.next_out = buffer.get();
    stream.avail_out = uInt(bound);
    // With room for the worst case, only memory can make it fail.
    const int result = buffer ? deflate(&stream, Z_FINISH) : Z_MEM_ERROR;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::bad_alloc();

    const std::uint32_t check = adler32(data);
    out.reserve(out.size() + 2 + stream.total_out + 4);
    out += char(0x78);  // CMF: deflate, 32 KiB window
    // FLG: no dictionary, the level (fastest, or fast for 2 to 5); (0x78 * 256 + FLG) % 31 == 0.
    out += char(fastest ? 0x01 : 0x5E);
    out.append(reinterpret_cast<const char*>(buffer.get()), stream.total_out);
    for (int shift = 24; shift >= 0; shift -= 8) out += char(check >> shift & 0xFF);  // most significant first
}
