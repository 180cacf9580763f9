// deflate_zlib.cpp — deflate.hpp on zlib: level 1, run-length matching, the whole input in one
// call into a buffer of the worst-case size.
#include "graphics/deflate.hpp"

#include <zlib.h>

#include <memory>
#include <new>

void append_deflated(std::string& out, std::span<const std::uint8_t> data) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw std::bad_alloc();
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
    out.append(reinterpret_cast<const char*>(buffer.get()), stream.total_out);
}
