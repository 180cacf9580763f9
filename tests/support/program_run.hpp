// program_run.hpp — running one of the built programs as a user would, for whole-program tests.
//
// Usage:  RunResult r = run_program("freqchar", "1\n0 0 1 1 0 0 1\n\n", {{"PLOTFRAME_PNG", png}});
//         EXPECT_EQ(r.status, 0);  EXPECT_EQ(r.out, "...");
// The program gets the text on standard input (then end of input), its standard output and
// standard error are captured, and it runs with DISPLAY unset unless the environment given
// sets it. A program still running after the time limit is killed and reported as status -1.
#pragma once

#include <map>
#include <string>

struct RunResult {
    int status = -1;   // exit status, or -1 when it did not exit normally
    std::string out;   // standard output, bytes as written
    std::string err;   // standard error
};

RunResult run_program(const std::string& program, const std::string& input,
                      const std::map<std::string, std::string>& environment = {},
                      int time_limit_seconds = 20);

std::string program_path(const std::string& program);  // bin/<program> of the build folder
std::string temporary_path(const std::string& name);    // a fresh path in the test's own folder
