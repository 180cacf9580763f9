/*
 * Square root and arctangent; a negative root operand ends in error 207.
 */
#include "plotframe/real.hpp"

#include <cmath>

Real sqrt(Operand a) {
    if (a.value < 0) runtime_error(207, a.where);
    return Real(std::sqrt(a.value));
}

Real arctan(Real a) { return Real(std::atan(a.value)); }
