// program_list.hpp — the list of programs as the tests read it: programs.tsv, which the build
// writes from PLOTFRAME_PROGRAMS and each program's own CMakeLists.txt, a line a program, its
// fields separated by tabs: its name, its purpose, what its dialogue reads (the page's), its
// sample run's answers, "report" when a report waits for a key after its chart, the meanings of
// its numbers, the page's help in English and Russian and its sliders (the lists as CMake lists).
//
// Usage:  for (const ListedProgram& program : listed_programs(PROGRAM_LIST)) ... program.name
//         run_program(program.name, program.sample_input(), ...);  // its sample run, piped
// Errors: a list that cannot be read gives no programs.
#pragma once

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "files.hpp"

struct ListedProgram {
    std::string name, purpose;
    std::vector<std::string> sample;  // the answers typed before the chart opens, a line each
    bool report_after_chart = false;  // a report follows the chart and waits for a key (transient)

    std::string sample_input() const {  // the sample run as piped: each answer, then Enter for the chart
        std::string text;
        for (const std::string& answer : sample) text += answer + "\n";
        return text + "\n";
    }
};

inline void PrintTo(const ListedProgram& program, std::ostream* out) { *out << program.name; }

inline std::vector<std::string> program_list_fields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
    return fields;
}

inline std::vector<ListedProgram> listed_programs(const std::filesystem::path& list) {
    std::vector<ListedProgram> programs;
    std::istringstream lines(file_text(list));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields = program_list_fields(line, '\t');
        fields.resize(5);
        programs.push_back({fields[0], fields[1], program_list_fields(fields[3], ';'), fields[4] == "report"});
    }
    return programs;
}
