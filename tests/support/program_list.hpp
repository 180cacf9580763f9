// program_list.hpp — the list of programs as the tests read it: programs.tsv, which the build
// writes from PLOTFRAME_PROGRAMS in the top-level CMakeLists.txt, a line a program: its name,
// a tab, its purpose, a tab, what its dialogue reads (the page's).
//
// Usage:  for (const ListedProgram& program : listed_programs(PROGRAM_LIST)) ... program.name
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
};

inline void PrintTo(const ListedProgram& program, std::ostream* out) { *out << program.name; }

inline std::vector<ListedProgram> listed_programs(const std::filesystem::path& list) {
    std::vector<ListedProgram> programs;
    std::istringstream lines(file_text(list));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        const std::size_t reads_tab = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        programs.push_back({line.substr(0, tab),
                            tab == std::string::npos ? "" : line.substr(tab + 1, reads_tab - tab - 1)});
    }
    return programs;
}
