// runtime_error.hpp — ending the program on a fault, with its error number as the exit status.
//
// Usage:  if (divisor == 0) runtime_error(200, where);
//         runtime_error(106);          // the location defaults to the calling line
// Writes "Runtime error NNN at FILE:LINE." and a line end on the console, leaves the screen as
// it is (an open graphics screen is written out as the program ends), restores the terminal and
// exits with status NNN.
// Numbers: 106 bad number in the input, 200 division by zero, 205 floating-point overflow,
// 207 invalid floating-point operation (square root of a negative, rounding outside 32 bits).
#pragma once

#include "plotframe/source_location.hpp"

[[noreturn]] void runtime_error(int number, std::source_location where = std::source_location::current());
