// real.hpp — the Real arithmetic of the programs: doubles whose faults end the program.
//
// Usage:  Real R, D;  R = (Nr * Dr + B2 * w * Di) / D;  int x = 40 + round(25 * w);
// Errors: a division by a zero divisor ends the program with run-time error 200, a result too
// large for a double with 205, the square root of a negative number and a rounding outside the
// 32-bit range with 207. Each fault names the line of the program where the operation stands.
// A Real is always finite: input never yields nan or infinity and no operation produces one.
// Limits: operations are evaluated exactly as doubles (no extended precision, no contraction).
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

#include "plotframe/runtime_error.hpp"
#include "plotframe/source_location.hpp"

struct Real {
    double value = 0;

    constexpr Real() = default;
    constexpr Real(double v) : value(v) {}  // implicit: constants mix with Reals as on paper

    friend constexpr bool operator==(Real, Real) = default;
    friend constexpr auto operator<=>(Real, Real) = default;
};

// A Real as it enters an arithmetic operation, together with the place in the program, so
// that a fault can name the line of the formula it stands in.
struct Operand {
    double value;
    std::source_location where;

    Operand(Real r, std::source_location loc = std::source_location::current()) : value(r.value), where(loc) {}
    Operand(double d, std::source_location loc = std::source_location::current()) : value(d), where(loc) {}
};

// The operations are inline: a formula costs what its double arithmetic costs, plus one
// test of each result; only a fault leaves the line.
inline Real finite_or_overflow(double result, const Operand& at) {
    if (!std::isfinite(result)) runtime_error(205, at.where);  // operands are finite: this is an overflow
    return Real(result);
}

inline Real operator+(Operand a, Operand b) { return finite_or_overflow(a.value + b.value, a); }  // 205 on overflow
inline Real operator-(Operand a, Operand b) { return finite_or_overflow(a.value - b.value, a); }  // 205 on overflow
inline Real operator*(Operand a, Operand b) { return finite_or_overflow(a.value * b.value, a); }  // 205 on overflow
inline Real operator/(Operand a, Operand b) {                  // 200 when b is 0, 205 on overflow
    if (b.value == 0) runtime_error(200, b.where);
    return finite_or_overflow(a.value / b.value, a);
}
constexpr Real operator-(Real a) { return Real(-a.value); }

Real sqrt(Operand a);                  // 207 when a is negative
Real arctan(Real a);                   // radians, between -pi/2 and pi/2

// Rounding gives a value of 32 bits, carried in 64 so that a chart's offset added to it
// (500 + round(30 * P)) cannot overflow; the point then simply lies off the canvas.
inline std::int64_t trunc(Operand a) {  // whole part, fraction dropped; 207 outside 32 bits
    if (!(a.value > -2147483649.0 && a.value < 2147483648.0)) runtime_error(207, a.where);
    return std::int64_t(a.value);  // the conversion drops the fraction
}
inline std::int64_t round(Operand a) {  // nearest integer, halves away from zero; 207 outside 32 bits
    if (!(a.value > -2147483648.5 && a.value < 2147483647.5)) runtime_error(207, a.where);
    auto whole = std::int64_t(a.value);
    double fraction = a.value - double(whole);  // exact: both lie within 2^32 of each other
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}
