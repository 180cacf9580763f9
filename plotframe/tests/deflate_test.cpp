// deflate_test.cpp — the zlib stream of a PNG's image data: its Adler-32 and the whole stream,
// each against what zlib itself computes.
#include "graphics/adler32.hpp"
#include "graphics/deflate.hpp"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct Contents {
    const char* name;
    std::vector<std::uint8_t> (*make)(std::size_t size);
};

// All 255: the largest sums, where an overflow between reductions would show.
std::vector<std::uint8_t> all_ones(std::size_t size) { return std::vector<std::uint8_t>(size, 0xFF); }

std::vector<std::uint8_t> random_bytes(std::size_t size) {
    std::mt19937 generator(20261230);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) byte = std::uint8_t(generator());
    return bytes;
}

// Rows like a chart's: a filter byte 0, a background of 0xBB, a few lines of other colours.
std::vector<std::uint8_t> chart_like(std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0xBB);
    for (std::size_t k = 0; k < size; k += 321) bytes[k] = 0;
    for (std::size_t k = 20; k < size; k += 97) bytes[k] = 0xD4;
    return bytes;
}

const Contents contents[] = {{"all 255", all_ones}, {"random", random_bytes}, {"chart-like", chart_like}};

std::uint32_t zlib_adler32(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    return std::uint32_t(adler32_z(adler32_z(0, nullptr, 0), bytes.data() + from, bytes.size() - from));
}

// zlib's own stream of the same settings: level 1, 32 KiB window, run-length matching.
std::string zlib_stream(const std::vector<std::uint8_t>& bytes, Compression compression) {
    z_stream stream{};
    if (compression == Compression::fastest) EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
    else EXPECT_EQ(deflateInit2(&stream, 4, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

// Sizes around a 32-byte step, the 128 steps between weighings (4 096 bytes) and a run between
// reductions (5 552 bytes), the canvas's image data (64 200) and the view's (615 360); each also
// from an odd address, as a span into a larger buffer may start.
TEST(adler32, equals_zlibs_for_sizes_around_its_steps_and_runs) {
    for (const Contents& c : contents)
        for (std::size_t size : {0u, 1u, 31u, 32u, 33u, 4095u, 4096u, 4097u, 5551u, 5552u, 5553u, 11135u, 64'200u,
                                 615'360u})
            for (std::size_t from : {0u, 1u}) {
                const std::vector<std::uint8_t> bytes = c.make(size + from);
                EXPECT_EQ(adler32({bytes.data() + from, size}), zlib_adler32(bytes, from))
                    << c.name << ", " << size << " bytes from offset " << from;
            }
}

// The stream is zlib's own, byte for byte: what the library writes is what zlib's wrapping
// would give, so a chart's file stays the same bytes.
TEST(append_deflated, writes_the_stream_zlib_wraps_itself_after_what_is_there) {
    for (Compression compression : {Compression::fastest, Compression::smaller})
        for (const Contents& c : contents)
            for (std::size_t size : {0u, 1u, 5553u, 64'200u, 615'360u}) {
                const std::vector<std::uint8_t> bytes = c.make(size);
                std::string out = "IDAT";
                append_deflated(out, bytes, compression);
                EXPECT_EQ(out, "IDAT" + zlib_stream(bytes, compression))
                    << c.name << ", " << size << " bytes, " << (compression == Compression::fastest ? "fastest" : "smaller");
            }
}
