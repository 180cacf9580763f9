// environment.cpp — the environment on POSIX systems: setenv and unsetenv.
#include "platform/environment.hpp"

#include <cstdlib>

bool set_environment(const char* name, const char* value) { return ::setenv(name, value, 1) == 0; }

void unset_environment(const char* name) { ::unsetenv(name); }
