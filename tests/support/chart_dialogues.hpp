// chart_dialogues.hpp — each program taken through its dialogue to its chart, for the tests that
// show the chart somewhere (a window, a terminal's picture, the text chart): the answers typed
// before the chart opens, and whether the program waits for a key after it (transient's data
// report).
//
// Usage:  for (const ChartDialogue& d : chart_dialogues) run_program(d.program, d.typed() + "\n", ...);
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct ChartDialogue {
    const char* program;
    std::vector<std::string> answers;      // a line each, typed before the chart opens
    bool waits_for_a_key_after_the_chart;  // transient's data report

    std::string typed() const {  // the answers as typed: each ended by "\n"
        std::string text;
        for (const std::string& answer : answers) text += answer + "\n";
        return text;
    }
};

inline void PrintTo(const ChartDialogue& d, std::ostream* out) { *out << d.program; }  // names the test in ctest

inline const std::vector<ChartDialogue> chart_dialogues = {
    {"transient", {}, true},
    {"freqchar", {"1", "0 0 1 1 0 0 1"}, false},
    {"ampphase", {}, false},
    {"mikhailov", {"1 2 3 1"}, false},
};
