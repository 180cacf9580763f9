// writer.hpp — console output: number formats and the buffered stream to standard output.
//
// Usage:  std::string s = format_real(0.5, 5, 2);   // " 0.50"
//         write_output(cp866_text);  flush_output();
// Texts are code page 866 and leave as UTF-8. Output is buffered and flushed before every read,
// at exit, and whenever the buffer grows past a few kilobytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string pad_left(std::string_view text, int width);            // spaces before text up to width
std::string format_integer(std::int32_t value, int width);         // shortest decimal, right-aligned
std::string format_real(double value, int width, int decimals);    // fixed point, right-aligned, never cut

void write_output(std::string_view cp866_text);  // to the text screen once it is shown, else to standard output as UTF-8
void flush_output();
void write_ctrl_c_notice();                      // "^C" and a line end, even while Ctrl-C is pending
