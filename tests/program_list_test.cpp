// The list of programs (PLOTFRAME_PROGRAMS in the top-level CMakeLists.txt, written by the build
// to programs.tsv) against what each program of it needs beside its own folder: its row in the
// README's table; its manual page, which names the others; its place in the benchmark (its
// sample run written for the scripts, a floor that writes the program's own chart, the peers'
// scripts and points where it has peers). A program added to the list without them,
// or one of them lost, fails here. The package (scripts/test-package) and the web page
// (tests/web/page_test.mjs) check their own against the same list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files.hpp"
#include "program_list.hpp"
#include "program_run.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path source = SOURCE_DIR;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The list is the tree's: every folder at the top with a main.cpp is a listed program, and every
// listed program is such a folder; each has its purpose and a sample run.
TEST(ProgramList, names_every_program_folder_of_the_tree_each_with_its_purpose) {
    std::set<std::string> folders, listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
        if (fs::is_regular_file(entry.path() / "main.cpp")) folders.insert(entry.path().filename().string());
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST)) {
        listed.insert(program.name);
        EXPECT_FALSE(program.purpose.empty()) << program.name;
    }
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(listed, folders) << "PLOTFRAME_PROGRAMS in CMakeLists.txt against the folders with a main.cpp";
}

class EachListedProgram : public testing::TestWithParam<ListedProgram> {};

TEST_P(EachListedProgram, is_built) {
    EXPECT_TRUE(fs::is_regular_file(program_path(GetParam().name))) << program_path(GetParam().name);
}

// The README's table of the programs says what each shows in the words the page uses.
TEST_P(EachListedProgram, is_in_the_readme_s_table_with_its_purpose) {
    const ListedProgram& program = GetParam();
    const std::string readme = file_text(source / "README.md");
    EXPECT_NE(readme.find("\n| `" + program.name + "` | " + program.purpose + " | "), std::string::npos)
        << "README.md has no row \"| `" << program.name << "` | " << program.purpose << " | ...\"";
}

// The page as the package installs it, joined from its source and the shared sections: it names
// the program and, under SEE ALSO, every other program of the list; nothing is left unjoined.
TEST_P(EachListedProgram, has_a_manual_page_that_names_the_other_programs) {
    const std::string& name = GetParam().name;
    const std::string page = file_text(fs::path(MAN_DIR) / (name + ".1"));
    ASSERT_FALSE(page.empty()) << MAN_DIR << "/" << name << ".1";
    EXPECT_NE(page.find(".TH \"" + name + "\" \"1\""), std::string::npos);
    EXPECT_NE(page.find(".SH NAME\n.P\n" + name + " - "), std::string::npos) << "the NAME line";
    EXPECT_EQ(page.find('@'), std::string::npos) << "a mark of the joining left in the page";
    const std::size_t see_also = page.find(".SH SEE ALSO");
    ASSERT_NE(see_also, std::string::npos);
    const std::string others = page.substr(see_also);
    for (const ListedProgram& other : listed_programs(PROGRAM_LIST)) {
        const bool named = others.find("\\fB" + other.name + "\\fR(1)") != std::string::npos;
        EXPECT_EQ(named, other.name != name) << other.name << " under SEE ALSO";
    }
}

// bench/run times each program on its sample run beside its floor, which must write the
// program's chart byte for byte; the floors are built where the benchmark can be (not in
// sanitizer builds).
TEST_P(EachListedProgram, has_a_floor_that_writes_its_chart_of_the_sample_run) {
#ifndef FLOORS_DIR
    GTEST_SKIP() << "this build has no floors";
#else
    const std::string& name = GetParam().name;
    const std::string input = GetParam().sample_input();
    const std::string chart = temporary_path(name + "-chart.png"), floor_chart = temporary_path(name + "-floor.png");
    const RunResult program = run_program(name, input, {{"PLOTFRAME_PNG", chart}});
    ASSERT_EQ(program.status, 0) << program.err;
    // The floors are in bench/ of the build folder, beside bin/ and its programs.
    const std::string floor = fs::relative(fs::path(FLOORS_DIR) / ("floor-" + name), PROGRAMS_DIR).string();
    const RunResult floor_run = run_program(floor, input, {{"PLOTFRAME_PNG", floor_chart}});
    ASSERT_EQ(floor_run.status, 0) << floor_run.err;
    const std::string expected = file_text(chart);
    EXPECT_EQ(expected.substr(1, 3), "PNG");
    EXPECT_TRUE(file_text(floor_chart) == expected) << "the floor's chart differs from " << name << "'s";
#endif
}

// The build writes each program's sample run as it is piped, for the benchmark's scripts.
TEST_P(EachListedProgram, has_its_sample_run_written_for_the_scripts) {
    const fs::path input = fs::path(PROGRAM_LIST).parent_path() / "sample-input" / (GetParam().name + ".in");
    EXPECT_TRUE(file_text(input) == GetParam().sample_input()) << input;
}

// bench/peers/run draws the same chart with Octave, Python and gnuplot, gnuplot from the points
// data.awk computes from the program's sample run: a program with peers has all three (a new
// program need not have any; bench/peers/run takes those that have).
TEST_P(EachListedProgram, has_all_the_peers_scripts_and_their_points_or_none) {
    const std::string& name = GetParam().name;
    int scripts = 0;
    for (const char* kind : {".m", ".py", ".gp"}) scripts += fs::is_regular_file(source / "bench/peers" / (name + kind));
    if (scripts == 0) GTEST_SKIP() << name << " has no peers";
    EXPECT_EQ(scripts, 3) << name << ": .m, .py and .gp";
    const std::string input = temporary_path(name + ".in");
    put(input, GetParam().sample_input(), 0644);
    std::string points;
    ASSERT_TRUE(command_output("awk -v chart=" + name + " -f '" + (source / "bench/peers/data.awk").string() + "' <'" +
                                   input + "'",
                               points));
    const std::vector<std::string> lines = lines_of(points);
    EXPECT_GE(lines.size(), 100u) << "points for " << name;
}

std::string named_by_program(const testing::TestParamInfo<ListedProgram>& test) { return test.param.name; }

INSTANTIATE_TEST_SUITE_P(Listed, EachListedProgram, testing::ValuesIn(listed_programs(PROGRAM_LIST)), named_by_program);

}  // namespace
