/*
 * Real arithmetic that ends the program with a run-time error instead of yielding an infinity or
 * an integer outside 32 bits. The four operators pass their raw result through checked, round and
 * trunc through to_int32.
 */
#include "plotframe/real.hpp"

#include <cmath>
#include <limits>

namespace {
// Operands are always finite, so a result that is not finite is an overflow.
Real checked(double result, const Operand& at) {
    if (!std::isfinite(result)) runtime_error(205, at.where);
    return Real(result);
}

std::int64_t to_int32(double whole, const Operand& at) {
    // Tested before the cast, which is undefined for a double that does not fit: 2147483647.5
    // rounds to 2147483648 and ends in error 207.
    if (!(whole >= double(std::numeric_limits<std::int32_t>::min()) &&
          whole <= double(std::numeric_limits<std::int32_t>::max())))
        runtime_error(207, at.where);
    return std::int64_t(whole);
}
}  // namespace

Real operator+(Operand a, Operand b) { return checked(a.value + b.value, a); }
Real operator-(Operand a, Operand b) { return checked(a.value - b.value, a); }
Real operator*(Operand a, Operand b) { return checked(a.value * b.value, a); }

Real operator/(Operand a, Operand b) {
    // Tested first, so that the error is 200 at the divisor, not 205 at the dividend.
    if (b.value == 0) runtime_error(200, b.where);
    return checked(a.value / b.value, a);
}

Real sqrt(Operand a) {
    if (a.value < 0) runtime_error(207, a.where);
    return Real(std::sqrt(a.value));
}

Real arctan(Real a) { return Real(std::atan(a.value)); }

std::int64_t round(Operand a) { return to_int32(std::round(a.value), a); }  // std::round: halves away from zero
std::int64_t trunc(Operand a) { return to_int32(std::trunc(a.value), a); }
