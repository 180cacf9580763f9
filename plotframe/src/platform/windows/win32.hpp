// win32.hpp — what the Windows units share: the system's header, UTF-8 to and from the system's
// UTF-16, the C library's error numbers for the system's errors, and what a handle is.
//
// Usage:  CreateFileW(wide_from_utf8(path).c_str(), ...);   errno = errno_from_win32(GetLastError());
// The library's texts and paths are UTF-8 everywhere else; only these units speak UTF-16.
// Errors: a byte sequence that is not UTF-8 converts with U+FFFD in its place.
// For the units of platform/windows/ only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

std::wstring wide_from_utf8(std::string_view utf8);
std::string utf8_from_wide(std::wstring_view wide);
// ENOENT, EACCES, EEXIST, ENOSPC, EPIPE (a pipe whose reader has gone), EISDIR, ...; EIO for
// the rest, so that strerror() words a failure as it does on Linux.
int errno_from_win32(DWORD error);

bool is_console(HANDLE handle);  // a console's input or screen buffer, not a pipe, file or device
