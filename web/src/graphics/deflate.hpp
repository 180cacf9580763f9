// deflate.hpp — compressing bytes into a zlib stream (RFC 1950 around RFC 1951 deflate data).
//
// Usage:  std::string stream = deflate(bytes);   // a PNG's IDAT data, for example
// Errors: none; memory is the only limit.
// The browser build's implementation (deflate_stored.cpp) has no zlib to call: it writes stored
// blocks, which every inflater reads, at the cost of no compression.
#pragma once

#include <string>
#include <string_view>

std::string deflate(std::string_view bytes);
