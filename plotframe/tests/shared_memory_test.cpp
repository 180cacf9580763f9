// shared_memory_test.cpp — memory another process maps too: it starts zero-filled, a second
// mapping of its handle (as a compositor makes) sees what was written, it cannot be shrunk
// under that reader, and its handle is not inherited by a program started later.
#include "platform/shared_memory.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t picture_bytes = 1280 * 960 * 4;

TEST(SharedMemory, starts_zero_filled_and_another_mapping_sees_what_is_written) {
    SharedMemory memory = make_shared_memory(picture_bytes);
    ASSERT_NE(memory.address, nullptr);
    EXPECT_EQ(memory.size, picture_bytes);
    const auto* bytes = static_cast<const std::uint8_t*>(memory.address);
    std::size_t nonzero = 0;
    for (std::size_t k = 0; k < picture_bytes; ++k) nonzero += bytes[k] != 0;
    EXPECT_EQ(nonzero, 0u);

    // The reader's own mapping, as a compositor makes it from the handle it was sent.
    void* reader = ::mmap(nullptr, picture_bytes, PROT_READ, MAP_SHARED, memory.handle, 0);
    ASSERT_NE(reader, MAP_FAILED) << std::strerror(errno);
    static_cast<std::uint32_t*>(memory.address)[0] = 0x0055FFFF;  // light cyan, first pixel
    static_cast<std::uint32_t*>(memory.address)[picture_bytes / 4 - 1] = 0x00AA0000;  // red, last pixel
    EXPECT_EQ(static_cast<const std::uint32_t*>(reader)[0], 0x0055FFFFu);
    EXPECT_EQ(static_cast<const std::uint32_t*>(reader)[picture_bytes / 4 - 1], 0x00AA0000u);
    ::munmap(reader, picture_bytes);
    release_shared_memory(memory);
}

TEST(SharedMemory, cannot_be_shrunk_under_a_reader_and_is_not_inherited) {
    SharedMemory memory = make_shared_memory(picture_bytes);
    ASSERT_NE(memory.address, nullptr);
    EXPECT_NE(::ftruncate(memory.handle, picture_bytes / 2), 0) << "shrunk: a reader would fault past the end";
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(::fcntl(memory.handle, F_GETFD) & FD_CLOEXEC, 0) << "the handle would pass to a program started later";

    const int handle = memory.handle;
    release_shared_memory(memory);
    EXPECT_EQ(memory.address, nullptr);
    EXPECT_EQ(memory.handle, -1);
    EXPECT_EQ(::fcntl(handle, F_GETFD), -1) << "the handle is still open after the release";
}

}  // namespace
