// frequency_sweep.hpp — freqchar's input and sweep as the tests compute them on their own: its
// seven coefficients, the frequency after k steps of the running sum, and a double written so
// that it reads back to the same bits.
//
// Usage:  const Seven root = {0, 1, 0, sweep_frequency(100) * sweep_frequency(100), 0, 0, 1};
//         input += exact(root.A3) + "\n";
#pragma once

#include <cstdio>
#include <string>

struct Seven {
    double A0, A1, A2, A3, B1, B2, B3;
};

// freqchar's w after k additions of 0.01 to 0.
inline double sweep_frequency(int k) {
    double w = 0;
    for (int n = 0; n < k; ++n) w = w + 0.01;
    return w;
}

inline std::string exact(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}
