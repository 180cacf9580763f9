// chart_dialogues.hpp — each program of the list taken through its sample dialogue to its chart,
// for the tests that show the chart somewhere (a window, a terminal's picture, the text chart):
// the answers typed before the chart opens, and whether the program waits for a key after it
// (transient's data report), both from the program's own CMakeLists.txt through programs.tsv.
// Needs PROGRAM_LIST, the path of programs.tsv.
//
// Usage:  for (const ChartDialogue& d : chart_dialogues) run_program(d.program, d.typed() + "\n", ...);
//         chart_dialogue("mikhailov")  // one program's
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "program_list.hpp"

struct ChartDialogue {
    std::string program;
    std::vector<std::string> answers;      // a line each, typed before the chart opens
    bool waits_for_a_key_after_the_chart;  // transient's data report

    std::string typed() const {  // the answers as typed: each ended by "\n"
        std::string text;
        for (const std::string& answer : answers) text += answer + "\n";
        return text;
    }
};

inline void PrintTo(const ChartDialogue& d, std::ostream* out) { *out << d.program; }  // names the test in ctest

inline std::vector<ChartDialogue> listed_chart_dialogues() {
    std::vector<ChartDialogue> dialogues;
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST))
        dialogues.push_back({program.name, program.sample, program.report_after_chart});
    return dialogues;
}

inline const std::vector<ChartDialogue> chart_dialogues = listed_chart_dialogues();

inline ChartDialogue chart_dialogue(const std::string& program) {
    for (const ChartDialogue& d : chart_dialogues)
        if (d.program == program) return d;
    return {program, {}, false};
}
