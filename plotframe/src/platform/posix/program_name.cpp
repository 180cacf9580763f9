// program_name.cpp — the program's name on POSIX systems: the C library's, kept from argv[0]
// without its folder (glibc's program_invocation_short_name; the BSDs and macOS have getprogname).
#include "platform/program_name.hpp"

#include <errno.h>

std::string program_name() { return program_invocation_short_name; }
