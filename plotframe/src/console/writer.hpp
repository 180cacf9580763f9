// writer.hpp — console output: number formats and the buffered plain text for standard output.
//
// Usage:  std::string s = format_real(0.5, 5, 2);   // " 0.50"
//         Writer out;  out.add(cp866_text);  out.flush();
// Texts are code page 866 and leave as UTF-8, through the platform's standard output. The
// buffer is flushed whenever it grows past a few kilobytes; its owner (the console) flushes it
// before every read and at exit.
// Errors: none reported: a closed pipe or a full disk loses the output, the program goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string pad_left(std::string_view text, int width);            // spaces before text up to width
std::string format_integer(std::int32_t value, int width);         // shortest decimal, right-aligned
std::string format_real(double value, int width, int decimals);    // fixed point, right-aligned, never cut

class Writer {
public:
    void add(std::string_view cp866_text);
    void flush();

private:
    std::string pending_;  // UTF-8 bytes not yet written
};
