// deflate.hpp — compressing bytes into a zlib stream (RFC 1950), the form PNG image data takes.
//
// Usage:  std::string png = ...;  append_deflated(png, scanlines, Compression::fastest);
// The same bytes give the same stream, run after run. This is the one place the library uses a
// compression library: deflate_zlib.cpp compresses with zlib, fastest at level 1 with
// run-length matching (a chart is long runs of one colour, which this shrinks to a few KB at a
// fraction of zlib's usual work), smaller at level 4 (a fifth fewer bytes of a chart for
// another tenth of a millisecond, for bytes that cross a slow link). A build without zlib
// supplies this function in a file of its own (stored blocks are a valid stream).
// Errors: std::bad_alloc when memory runs out; `out` then keeps what it held.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class Compression { fastest, smaller };

void append_deflated(std::string& out, std::span<const std::uint8_t> data, Compression compression);
