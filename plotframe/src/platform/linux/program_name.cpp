// program_name.cpp — the program's name on Linux: the one glibc keeps from argv[0] without its
// folder (program_invocation_short_name).
#include "platform/program_name.hpp"

#include <errno.h>

std::string program_name() { return program_invocation_short_name; }
