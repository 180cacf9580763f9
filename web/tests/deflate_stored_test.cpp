// append_deflated() of the browser build (stored blocks), read back by zlib's own inflater, which
// also checks the stream's header and its Adler-32.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/deflate.hpp"

namespace {

// Bytes that differ from block to block, so a block written twice or left out shows.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = std::uint8_t((k * 7 + k / 65535) & 0xFF);
    return bytes;
}

std::vector<std::uint8_t> inflated(const std::string& stream, std::size_t expected_size, int& result) {
    std::vector<std::uint8_t> out(expected_size + 1);  // one spare byte: a longer result shows
    uLongf size = uLongf(out.size());
    result = uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size()));
    out.resize(size);
    return out;
}

}  // namespace

// Sizes around the longest stored block (65 535 bytes): none, one, a block exactly full, one
// byte into a second block, several blocks, and the scanlines of the 1280 × 960 view of a chart
// (960 rows of a filter byte and 640 bytes), which the page's Save PNG compresses.
TEST(deflate_stored, zlib_inflates_what_it_wrote_for_sizes_around_the_block_limit) {
    for (std::size_t size : {0u, 1u, 65534u, 65535u, 65536u, 131070u, 131071u, 200000u, 615'360u, 3'687'360u}) {
        const std::vector<std::uint8_t> bytes = pattern(size);
        std::string stream;
        append_deflated(stream, bytes, Compression::fastest);
        int result = Z_ERRNO;
        EXPECT_EQ(inflated(stream, size, result), bytes) << "size " << size;
        EXPECT_EQ(result, Z_OK) << "size " << size;
        const std::size_t blocks = size == 0 ? 1 : (size + 65534) / 65535;
        EXPECT_EQ(stream.size(), 2 + blocks * 5 + size + 4) << "size " << size;  // header, block headers, bytes, check
    }
}

// The stream goes after what the string holds (a PNG's chunk so far), which stays as it was.
TEST(deflate_stored, appends_after_what_is_there) {
    const std::vector<std::uint8_t> bytes = pattern(70000);
    std::string out = "IDAT";
    append_deflated(out, bytes, Compression::fastest);
    ASSERT_EQ(out.substr(0, 4), "IDAT");
    int result = Z_ERRNO;
    EXPECT_EQ(inflated(out.substr(4), bytes.size(), result), bytes);
    EXPECT_EQ(result, Z_OK);
}

TEST(deflate_stored, a_changed_byte_fails_the_check) {
    std::string stream;
    append_deflated(stream, pattern(1000), Compression::fastest);
    stream[2 + 5 + 500] ^= 1;  // a byte of the data inside the only block
    int result = Z_OK;
    inflated(stream, 1000, result);
    EXPECT_EQ(result, Z_DATA_ERROR);
}
