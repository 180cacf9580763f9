// file_system_extras.hpp — what file_publishing.cpp needs of the system beyond POSIX, given by a
// file of each system's folder (Linux: platform/linux/file_system_extras.cpp): unnamed files,
// folder descriptors that only look names up, a rename that never replaces, random bits, and a
// file's extended attributes.
//
// Usage:  const int folder = open_folder_for_names(AT_FDCWD, "charts");
//         int draft = open_unnamed_file(folder, 0600);        // -1: EOPNOTSUPP where there are none
//         if (draft >= 0 && !link_unnamed_file(draft, folder, "name")) ...;
//         if (!rename_without_replacing(folder, "draft", "chart.png") && errno == ENOSYS) ...;
// A system without one of these says so: open_unnamed_file fails with EOPNOTSUPP,
// rename_without_replacing with ENOSYS (the caller then links and unlinks), random_bits returns
// false (the caller makes a name that still differs call by call), extended_attributes gives none.
// Errors: false or -1 with errno. Limits: not for a signal handler.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

int open_folder_for_names(int base, const std::string& folder);  // -1 with errno
int open_unnamed_file(int folder, mode_t mode);                  // write-only, closed on exec
bool link_unnamed_file(int file, int folder, const std::string& name);
bool rename_without_replacing(int folder, const std::string& from, const std::string& to);
bool random_bits(std::uint64_t& bits);
// Every attribute of the open file by name (the access ACL among them); false where they cannot
// all be read.
bool extended_attributes(int fd, std::map<std::string, std::string>& attributes);
