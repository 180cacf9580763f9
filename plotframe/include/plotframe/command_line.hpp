// command_line.hpp — what a program answers on its command line: --help and --version, as GNU
// programs do. The programs take no other arguments.
//
// Usage:  const std::string_view about = "Plots ...";   // what the program is, English lines
//         int main(int argc, char* argv[]) { handle_command_line(argc, argv, about); ... }
// Without arguments it returns at once and changes nothing. Otherwise the first argument decides
// and the program ends here, before any dialogue, terminal or screen:
//   --help     "Usage: NAME [--help | --version]", the description, the options and the
//              environment on standard output; status 0.
//   --version  "NAME (PACKAGE) VERSION" on standard output; status 0.
//   other      "NAME: unrecognized argument 'ARG'; try 'NAME --help'" on standard error; status 2.
// NAME is the file name the program was started under.
// Errors: output that cannot be written (a full disk, a closed pipe) is reported as
// "NAME: write error: REASON" on standard error, with status 1.
#pragma once

#include <string_view>

void handle_command_line(int argc, char* argv[], std::string_view about);
