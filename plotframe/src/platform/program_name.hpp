// program_name.hpp — the name the program was started under, for --help and the window's title.
//
// Usage:  const std::string name = program_name();   // "freqchar"
// The name without its folder (as the system keeps it from the start); empty when the system
// does not tell.
#pragma once

#include <string>

std::string program_name();
