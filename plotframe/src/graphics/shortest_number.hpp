// shortest_number.hpp — a double as the shortest text that reads back as the same double, in
// the form std::to_chars(first, last, value) gives: the fewest significant digits that round-trip
// (the nearest such decimal), written fixed or with an exponent, whichever is shorter (fixed on
// a tie), '.' as the decimal point whatever the locale: "0", "-0", "0.01", "1e-05",
// "9.600000000000001e-06", "123456789".
//
// Usage:  char text[shortest_number_size];  std::string_view s(text, write_shortest(text, x) - text);
// Each build has its writer: shortest_number.cpp beside this header is std::to_chars itself;
// the browser build's C++ library has none for doubles, and web/src/graphics/shortest_number_printf.cpp
// finds the digits through printf's correctly rounded conversions instead.
// Errors: none. Limits: finite values (a Real never holds another).
#pragma once

#include <cstddef>

inline constexpr std::size_t shortest_number_size = 32;  // room for the longest, "-2.2250738585072014e-308"

char* write_shortest(char* first, double value);  // returns the end of the text written at first
