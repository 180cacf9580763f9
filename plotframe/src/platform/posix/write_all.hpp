// write_all.hpp — writing a whole buffer to a file descriptor.
//
// Usage:  if (!write_all(STDOUT_FILENO, bytes)) lost = errno;
// Errors: false when a write fails or writes nothing (errno then tells why, EIO for a write of
// nothing); an interrupted write is taken up again, so a Ctrl-C waits for the next read.
#pragma once

#include <string_view>

bool write_all(int fd, std::string_view bytes);
