// floor.cpp — the least a headless run of one program can cost: a static program that writes
// the same PNG, byte for byte, from the program's picture kept in a static array. The picture
// (generated at build time from the program's own chart, see floor_picture.cpp) is included as
// FLOOR_PICTURE: `head`, the bytes before the image data, and `scanlines`, the uncompressed
// image data. The floor compresses the scanlines as the library does (zlib level 1, run-length
// matching, in one call), adds the image data chunk and the end chunk, and writes the file
// with one write().
//
// Usage:  PLOTFRAME_PNG=/tmp/chart.png build-release/bench/floor-transient
// Errors: no PLOTFRAME_PNG → status 2; the file cannot be written → status 1 (no message: a
// message would cost more than the floor measures).
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include FLOOR_PICTURE

namespace {

constexpr unsigned char end_chunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// Room for the head, the image data chunk's frame and the end chunk around a deflate stream
// that, in the worst case, is a little longer than its input.
unsigned char file[sizeof head + 8 + sizeof scanlines + sizeof scanlines / 100 + 1024 + 4 + sizeof end_chunk];

void put_big_endian(unsigned char* p, unsigned long value) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

}  // namespace

int main() {
    const char* path = std::getenv("PLOTFRAME_PNG");
    if (path == nullptr || *path == '\0') return 2;

    std::memcpy(file, head, sizeof head);
    unsigned char* chunk = file + sizeof head;
    std::memcpy(chunk + 4, "IDAT", 4);
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return 1;
    stream.next_in = const_cast<unsigned char*>(scanlines);
    stream.avail_in = sizeof scanlines;
    stream.next_out = chunk + 8;
    stream.avail_out = static_cast<uInt>(file + sizeof file - sizeof end_chunk - 4 - (chunk + 8));
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return 1;
    const unsigned long length = stream.total_out;
    deflateEnd(&stream);
    put_big_endian(chunk, length);
    put_big_endian(chunk + 8 + length, crc32(0, chunk + 4, static_cast<uInt>(4 + length)));
    std::memcpy(chunk + 12 + length, end_chunk, sizeof end_chunk);
    const std::size_t size = std::size_t(chunk + 12 + length + sizeof end_chunk - file);

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    const bool written = ::write(fd, file, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && written ? 0 : 1;
}
