// adler32.hpp — the Adler-32 checksum (RFC 1950) that ends a zlib stream.
//
// Usage:  std::uint32_t check = adler32(scanlines);   // then written most significant byte first
// The value zlib's adler32(1, bytes, size) gives. Where the processor has SSE2 (every x86-64)
// 32 bytes go in a step, at about a sixth of the work of zlib's byte at a time.
#pragma once

#include <cstdint>
#include <span>

std::uint32_t adler32(std::span<const std::uint8_t> bytes);
