// shortest_number_printf.cpp — the shortest round-trip text of a double where the C++ library
// has no std::to_chars for doubles (the browser build's): printf's conversions are correctly
// rounded, so the nearest decimal of p significant digits is "%.{p-1}e", and the fewest digits
// that read back as the value are found by trying p = 15, 16 and 17 (the nearest decimal of p
// digits, or where it misses, one of its two neighbours). No two decimals of at most 15 digits
// read as the same normal double, so where 15 round-trip their trailing zeros dropped are the
// shortest; 17 always do. A subnormal double has fewer bits, so its search starts at one digit.
// The digits are then laid out as std::to_chars lays them out, an integer in full ("%.0f").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/shortest_number.hpp"

namespace {
bool reads_back(unsigned long long m, int q, double magnitude) {
    char text[40];
    std::snprintf(text, sizeof text, "%llue%d", m, q);
    return std::strtod(text, nullptr) == magnitude;
}
}  // namespace

char* write_shortest(char* first, double value) {
    char* out = first;
    if (value == 0) {
        if (std::signbit(value)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    // The digits d1 d2 … dn and the exponent: value = d1.d2…dn · 10^exponent.
    const double magnitude = std::fabs(value);
    const bool subnormal = magnitude < std::numeric_limits<double>::min();
    unsigned long long m = 0;  // the decimal m · 10^q that reads back as the magnitude
    int q = 0;
    for (int precision = subnormal ? 1 : 15; precision <= 17; ++precision) {
        char scientific[40];
        std::snprintf(scientific, sizeof scientific, "%.*e", precision - 1, magnitude);
        unsigned long long nearest = 0;
        const char* c = scientific;
        for (; *c != 'e'; ++c)
            if (*c != '.') nearest = nearest * 10 + unsigned(*c - '0');
        q = std::atoi(c + 1) - (precision - 1);
        if (reads_back(nearest, q, magnitude)) {
            m = nearest;
            break;
        }
        // Below a power of two the doubles lie twice as close as above it: the nearest decimal
        // may miss the value where its neighbour on the wider side reads back.
        if (reads_back(nearest + 1, q, magnitude)) {
            m = nearest + 1;
            break;
        }
        if (reads_back(nearest - 1, q, magnitude)) {
            m = nearest - 1;
            break;
        }
    }
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%llu", m);
    const int exponent = q + n - 1;
    while (n > 1 && digits[n - 1] == '0') --n;

    if (value < 0) *out++ = '-';
    // Scientific: d1[.d2…dn]e±XX, at least two exponent digits. Fixed: the digits with the point
    // where the exponent puts it, zeros to fill.
    const int exponent_digits = std::abs(exponent) >= 100 ? 3 : 2;
    const int scientific_length = n + (n > 1 ? 1 : 0) + 2 + exponent_digits;
    const int fixed_length = exponent >= 0 ? std::max(n, exponent + 1) + (n > exponent + 1 ? 1 : 0) : n + 1 - exponent;
    if (fixed_length <= scientific_length) {
        if (exponent < 0) {
            *out++ = '0';
            *out++ = '.';
            for (int z = 0; z < -exponent - 1; ++z) *out++ = '0';
            for (int d = 0; d < n; ++d) *out++ = digits[d];
        } else if (n <= exponent + 1) {
            out += std::snprintf(out, shortest_number_size - std::size_t(out - first), "%.0f", std::fabs(value));
        } else {
            for (int d = 0; d < n; ++d) {
                if (d == exponent + 1) *out++ = '.';
                *out++ = digits[d];
            }
        }
        return out;
    }
    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        for (int d = 1; d < n; ++d) *out++ = digits[d];
    }
    out += std::snprintf(out, 8, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out;
}
