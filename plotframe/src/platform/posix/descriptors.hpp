// descriptors.hpp — what a wait source is on a POSIX system: a file descriptor, -1 for none.
//
// Usage:  pollfd watched{descriptor_of(wake_up_source()), POLLIN, 0};
// For the POSIX units and the tests that look at the descriptors themselves.
#pragma once

#include "platform/wait.hpp"

inline int descriptor_of(WaitSource source) { return int(source); }
