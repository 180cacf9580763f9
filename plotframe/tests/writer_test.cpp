// Number formats of the console's writes.
#include "console/writer.hpp"

#include <gtest/gtest.h>

namespace {
// A row gives the value, the least width of the field, the digits after the point and the exact
// text expected, padding included.
struct RealFormat {
    double value;
    int width, decimals;
    std::string expected;
};

class FormatsReal : public testing::TestWithParam<RealFormat> {};

TEST_P(FormatsReal, in_fixed_point_right_aligned_and_never_cut) {
    const auto& c = GetParam();
    EXPECT_EQ(format_real(c.value, c.width, c.decimals), c.expected);
}

// Width is a minimum: 12.5 in width 3 keeps its four characters, while 0.5 in width 5 gains one
// space. Decimals round and keep their zeros, so 0.10598 with 4 becomes 0.1060.
INSTANTIATE_TEST_SUITE_P(Writer, FormatsReal, testing::Values(
    RealFormat{0.5, 5, 2, " 0.50"}, RealFormat{12.5, 3, 1, "12.5"}, RealFormat{-1, 3, 1, "-1.0"},
    RealFormat{1, 3, 1, "1.0"}, RealFormat{0.10598, 5, 4, "0.1060"}, RealFormat{0.0928906, 8, 6, "0.092891"},
    RealFormat{-0.25, 8, 3, "  -0.250"}, RealFormat{1e20, 1, 1, "100000000000000000000.0"}));

TEST(Writer, integers_are_shortest_and_right_aligned) {
    EXPECT_EQ(format_integer(10, 0), "10");
    EXPECT_EQ(format_integer(-5, 3), " -5");
    EXPECT_EQ(format_integer(12345, 3), "12345");
    // The magnitude 2147483648 has no positive 32-bit counterpart, so negating the number before
    // writing its digits would overflow.
    EXPECT_EQ(format_integer(INT32_MIN, 0), "-2147483648");
}

TEST(Writer, an_empty_text_in_width_3_is_three_spaces) {
    EXPECT_EQ(pad_left("", 3), "   ");
    EXPECT_EQ(pad_left("X0=", 0), "X0=");
    EXPECT_EQ(pad_left("abcd", 2), "abcd");
}
}  // namespace
