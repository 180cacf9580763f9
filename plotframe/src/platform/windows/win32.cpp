// win32.cpp — the conversions of win32.hpp.
#include "platform/windows/win32.hpp"

#include <cerrno>

std::wstring wide_from_utf8(std::string_view utf8) {
    // The system call reports a source length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures. With an explicit length instead of -1 no terminating null is
    // counted, so the two bytes C3 A9 give a length of 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view wide) {
    if (wide.empty()) return {};
    // For CP_UTF8 the last two arguments must be null, or the call fails. A surrogate pair, two
    // units, measures as four bytes.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

int errno_from_win32(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        // take_standard_input returns 0 for a broken pipe before it converts errors, so its
        // readers see the end of input, not EPIPE.
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return EPIPE;
        case ERROR_DIRECTORY: return EISDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_OPERATION_ABORTED: return EINTR;
        default: return EIO;
    }
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    // Only success counts, the mode itself is dropped: the call fails on a handle that is no
    // console's.
    return GetConsoleMode(handle, &mode) != 0;
}
