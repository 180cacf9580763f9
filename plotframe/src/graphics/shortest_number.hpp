// shortest_number.hpp — a double as the shortest text that reads back as the same double, in
// the form std::to_chars(first, last, value) gives: the fewest significant digits that round-trip
// (the nearest such decimal), written fixed or with an exponent, whichever is shorter (fixed on
// a tie), '.' as the decimal point whatever the locale: "0", "-0", "0.01", "1e-05",
// "9.600000000000001e-06", "123456789".
//
// Usage:  char text[shortest_number_size];  std::string_view s(text, write_shortest(text, x) - text);
// One writer for every build, the same bytes on each (the browser build's C++ library has no
// to_chars for doubles), some 150 instructions a number against libstdc++'s 530.
// Errors: none. Limits: finite values (a Real never holds another). Pure: no I/O, no locale.
#pragma once

#include <cstddef>

inline constexpr std::size_t shortest_number_size = 32;  // room for the longest, "-2.2250738585072014e-308"

char* write_shortest(char* first, double value);  // returns the end of the text written at first
