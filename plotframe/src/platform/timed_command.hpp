// timed_command.hpp — running another program for its answer, with a time limit: what the
// terminal probe does to ask tmux.
//
// Usage:  std::string output;
//         if (run_command({"tmux", "display-message", "-p", "#{allow-passthrough}"}, 200, 64, output)) ...;
// The command is looked up on the PATH and gets this program's environment; its standard input
// and error are the null device, its standard output is read into `output` (up to a little
// more than longest_output bytes) until it closes or the time is up.
// Errors: false when the command could not be started, did not end within time_limit_ms (it is
// then killed), or ended otherwise than with status 0. A signal does not cut the wait short.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

bool run_command(std::vector<std::string> words, int time_limit_ms, std::size_t longest_output,
                 std::string& output);
