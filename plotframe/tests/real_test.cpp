// The Real arithmetic: exact doubles whose faults end the program with their error number.
#include "plotframe/real.hpp"

#include <unistd.h>

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

namespace {
// Run-time errors are written on standard output; death tests read standard error.
void on_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

// EXPECT_EQ compares the doubles exactly, so an operator that rounded differently from plain
// double arithmetic in the last bit would fail here.
TEST(Real, operations_are_plain_double_arithmetic) {
    Real a = 0.1, b = 0.2;
    EXPECT_EQ((a + b).value, 0.1 + 0.2);
    EXPECT_EQ((a * b - a / b).value, 0.1 * 0.2 - 0.1 / 0.2);
    EXPECT_EQ(sqrt(Real(2)).value, std::sqrt(2.0));
    EXPECT_EQ(arctan(Real(-1)).value, std::atan(-1.0));
    EXPECT_TRUE(Real(9.999999999999876) <= 10);
    EXPECT_FALSE(Real(10.02) <= 10);
}

// One input with the results expected of round and trunc; trunc drops the fraction toward zero, so
// -2.5 gives -3 and -2.
struct Rounding {
    double value;
    std::int32_t rounded, truncated;
};

class RoundsToInt32 : public testing::TestWithParam<Rounding> {};

TEST_P(RoundsToInt32, with_halves_away_from_zero) {
    EXPECT_EQ(round(Real(GetParam().value)), GetParam().rounded) << GetParam().value;
    EXPECT_EQ(trunc(Real(GetParam().value)), GetParam().truncated) << GetParam().value;
}

// 2.5 to 3 rules out rounding halves to even, which gives 2. 0.49999999999999994 must give 0,
// though adding 0.5 in double arithmetic yields exactly 1. The last two lie just outside the int32
// range but still round into it.
INSTANTIATE_TEST_SUITE_P(Real, RoundsToInt32, testing::Values(
    Rounding{0.5, 1, 0}, Rounding{-0.5, -1, 0}, Rounding{1.5, 2, 1}, Rounding{2.5, 3, 2},
    Rounding{-2.5, -3, -2}, Rounding{0.49999999999999994, 0, 0}, Rounding{4.999999999999981, 5, 4},
    Rounding{2147483647.4, 2147483647, 2147483647}, Rounding{-2147483648.4, INT32_MIN, INT32_MIN}));

TEST(RealDeathTest, faults_end_the_program_with_their_number_and_the_line) {
    Real zero = 0, big = DBL_MAX, one = 1;
    // EXPECT_EXIT runs its block in a child process, so neither the redirection nor the exit
    // touches the test itself. The anchors make the message the whole output; the path is fixed,
    // while any line number matches.
    EXPECT_EXIT({ on_stderr(); (void)(one / zero); }, testing::ExitedWithCode(200),
                "^Runtime error 200 at plotframe/tests/real_test.cpp:[0-9]+\\.\r\n$");
    // 0/0 counts as division by zero, like 1/0, rather than as an invalid operation with 207.
    EXPECT_EXIT({ on_stderr(); (void)(zero / zero); }, testing::ExitedWithCode(200), "Runtime error 200 at ");
    EXPECT_EXIT({ on_stderr(); (void)(big * 2); }, testing::ExitedWithCode(205), "Runtime error 205 at ");
    EXPECT_EXIT({ on_stderr(); (void)(big + big); }, testing::ExitedWithCode(205), "Runtime error 205 at ");
    EXPECT_EXIT({ on_stderr(); (void)(-big - big); }, testing::ExitedWithCode(205), "Runtime error 205 at ");
    // The divisor is not zero, so the overflowing quotient gives 205 instead of 200.
    EXPECT_EXIT({ on_stderr(); (void)(big / 0.5); }, testing::ExitedWithCode(205), "Runtime error 205 at ");
    EXPECT_EXIT({ on_stderr(); (void)sqrt(-one); }, testing::ExitedWithCode(207), "Runtime error 207 at ");
    // The half rounds away from zero to 2147483648, one past the largest int32.
    EXPECT_EXIT({ on_stderr(); (void)round(Real(2147483647.5)); }, testing::ExitedWithCode(207), "Runtime error 207 at ");
    EXPECT_EXIT({ on_stderr(); (void)round(Real(-2147483648.5)); }, testing::ExitedWithCode(207), "Runtime error 207 at ");
    EXPECT_EXIT({ on_stderr(); (void)trunc(big); }, testing::ExitedWithCode(207), "Runtime error 207 at ");
}
}  // namespace
