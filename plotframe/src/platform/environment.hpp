// environment.hpp — changing the process's environment (reading it is std::getenv).
//
// Usage:  if (set_environment("XCOMPOSEFILE", "/dev/null")) ...;   unset_environment("XCOMPOSEFILE");
// Errors: set_environment returns false when the variable could not be set.
// Limits: not for a signal handler; a pointer from std::getenv to the old value may go stale.
#pragma once

bool set_environment(const char* name, const char* value);  // replaces a value that is set
void unset_environment(const char* name);
