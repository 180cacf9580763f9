// shortest_number_test.cpp — the shortest text of a double against std::to_chars, which the
// native C++ library has: the cases at the edges of the layout and of the digit search (powers of
// two, where the interval of a double is lopsided; subnormals; whole numbers beyond 2^53 and
// 2^64), then doubles of every magnitude from random bits, and short decimals.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "graphics/shortest_number.hpp"

namespace {
std::string written(double value) {
    char text[shortest_number_size];
    return {text, write_shortest(text, value)};
}
std::string to_chars_form(double value) {
    char text[64];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

TEST(ShortestNumber, is_what_to_chars_writes_at_the_edges_of_its_forms) {
    double sweep = 0;  // the programs' running sums: 0.060000000000000005 and the like
    for (int k = 0; k < 1001; ++k, sweep = sweep + 0.01) EXPECT_EQ(written(sweep), to_chars_form(sweep)) << k;
    const double cases[] = {
        0, -0.0, 1, -1, 0.1, 0.5, 1.5, 10, 100, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 123456789, 1234567890123456789.0,
        0.001, 0.0001, 1e-5, 1.5e-5, 9.600000000000001e-06, 0.3, 2.0 / 3, -2.0 / 3, 1e100, 1e-100, 1e300, 1e-300,
        9007199254740992.0, 18446744073709551616.0, 1.2345678901234567e21, 4.5e21, 123456789012345678901.0,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::epsilon(), 9007199254740993.0, 4.35, 0.9999999999999999, 5e-324, 2.2250738585072009e-308,
    };
    for (double value : cases) EXPECT_EQ(written(value), to_chars_form(value)) << to_chars_form(value);
    // Powers of two, where the doubles below are twice as close as those above.
    for (int e = -1074; e <= 1023; ++e) {
        const double value = std::ldexp(1.0, e);
        EXPECT_EQ(written(value), to_chars_form(value)) << "2^" << e;
    }
}

TEST(ShortestNumber, is_what_to_chars_writes_for_random_doubles) {
    std::mt19937_64 bits(20270102);
    int differing = 0;
    auto check = [&](double value) {
        if (written(value) != to_chars_form(value) && ++differing <= 5)
            ADD_FAILURE() << written(value) << " != " << to_chars_form(value);
    };
    for (int n = 0; n < 300000; ++n) {
        const std::uint64_t pattern = bits();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        if (std::isfinite(value)) check(value);
        check(std::ldexp(double(bits() >> 11), int(bits() % 80) - 40));  // whole numbers and halves, quarters, …
        check(double(bits() % 100000000) / 1000);                          // decimals of a few digits
    }
    EXPECT_EQ(differing, 0);
}
}  // namespace
