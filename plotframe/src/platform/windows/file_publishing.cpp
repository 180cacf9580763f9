// file_publishing.cpp — putting a file in place on Windows: a draft created with CREATE_NEW under
// a random name in the target's folder, written in full, then moved over the target
// (ReplaceFileW keeps the old file's attributes and access rights, MoveFileExW gives a new file
// those of its folder) or, for a numbered name, moved where nothing has that name.
// Windows has no unnamed files, so both draft kinds are named ones. A path through a symbolic
// link is published where the link leads. Devices (NUL, CON) and named pipes are written into.
// Paths are UTF-8 and go to the system's wide-character calls, so Cyrillic names work in any
// code page.
#include "platform/file_publishing.hpp"

#include "platform/windows/win32.hpp"

#include <bcrypt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int max_attempts = 100;  // random names tried before giving up (each is 64 bits)

// "dir\" for "dir\name" (or "dir/name"), "" for a bare name.
std::wstring folder_prefix(const std::wstring& path) {
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// A name in the folder of `prefix` that nobody can guess: 64 random bits.
std::wstring random_name(const std::wstring& prefix) {
    std::uint64_t bits = 0;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        // No random source: a name that still differs call by call. Guessing it lets another
        // user make the creation fail, never take its place: it is created exclusively.
        static std::uint64_t calls = 0;
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        bits = std::uint64_t(now.QuadPart) + ++calls * 0x9E3779B97F4A7C15u;
    }
    wchar_t name[32];
    std::swprintf(name, 32, L".plotframe-%016llx", static_cast<unsigned long long>(bits));
    return prefix + name;
}

bool write_handle(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// A file being written that has not got its name yet; removed whatever way it is left
// without being published.
class Draft {
public:
    explicit Draft(std::wstring prefix) : prefix_(std::move(prefix)) {}
    ~Draft() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        if (!name_.empty()) DeleteFileW(name_.c_str());
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;

    // Creates it and writes the whole content: false with the system's error.
    bool write(std::string_view bytes) {
        for (int attempt = 0; attempt < max_attempts; ++attempt) {
            std::wstring name = random_name(prefix_);
            handle_ = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                name_ = std::move(name);
                break;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
        }
        if (handle_ == INVALID_HANDLE_VALUE) return false;
        if (!write_handle(handle_, bytes)) return false;
        // Closing tells of writes that failed late (a full disk on a network share).
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

    // Gives the complete draft the name `name` if nothing has it: false with the system's error
    // (ERROR_ALREADY_EXISTS when something has).
    bool publish_new(const std::wstring& name) {
        if (!MoveFileExW(name_.c_str(), name.c_str(), 0)) return false;
        name_.clear();
        return true;
    }

    // Puts the complete draft in the place of `name` in one step.
    bool publish_over(const std::wstring& name) {
        if (!ReplaceFileW(name.c_str(), name_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) &&
            !MoveFileExW(name_.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING))
            return false;
        name_.clear();
        return true;
    }

private:
    std::wstring prefix_;
    std::wstring name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool failed(std::string& why, const std::string& path, int error) {
    why = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

bool failed_with_system_error(std::string& why, const std::string& path) {
    return failed(why, path, errno_from_win32(GetLastError()));
}

// The path a symbolic link (or a chain of them) leads to, as the system names it; the path
// itself when it is no link.
std::wstring final_path(const std::wstring& path, HANDLE opened) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(opened, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
    if (length >= final.size()) {
        final.resize(length + 1);
        length = GetFinalPathNameByHandleW(opened, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= final.size()) return path;
    final.resize(length);
    return final;
}

}  // namespace

bool write_file(const std::string& path, std::string_view bytes, std::string& why, DraftKind) {
    const std::wstring wide = wide_from_utf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failed(why, path, EISDIR);
    // What is there: opened without any access, which changes nothing and is never refused.
    HANDLE there = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (there == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return failed(why, path, errno_from_win32(error));
        Draft draft(folder_prefix(wide));
        if (!draft.write(bytes)) return failed_with_system_error(why, path);
        if (draft.publish_new(wide)) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return failed_with_system_error(why, path);
        // Created meanwhile: replaced below.
        return draft.publish_over(wide) || failed_with_system_error(why, path);
    }
    const DWORD type = GetFileType(there);
    if (type != FILE_TYPE_DISK) {
        // A device or a named pipe: written into, never replaced.
        CloseHandle(there);
        HANDLE device = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) return failed_with_system_error(why, path);
        const bool written = write_handle(device, bytes);
        const DWORD error = GetLastError();
        CloseHandle(device);
        return written || failed(why, path, errno_from_win32(error));
    }
    const std::wstring target = final_path(wide, there);
    CloseHandle(there);
    Draft draft(folder_prefix(target));
    if (!draft.write(bytes) || !draft.publish_over(target)) return failed_with_system_error(why, path);
    return true;
}

bool create_numbered_file(const std::string& stem, const std::string& extension, std::string_view bytes,
                          std::string& created, std::string& why, DraftKind) {
    const std::string first = stem + extension;
    Draft draft(folder_prefix(wide_from_utf8(first)));
    if (!draft.write(bytes)) return failed_with_system_error(why, first);
    for (int number = 1; number <= 10000; ++number) {
        std::string name = number == 1 ? first : stem + "-" + std::to_string(number) + extension;
        if (draft.publish_new(wide_from_utf8(name))) {
            created = std::move(name);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return failed(why, name, errno_from_win32(error));
    }
    return failed(why, first, EEXIST);
}

std::string current_folder() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);  // with the terminating zero
    if (needed == 0) return "";
    std::wstring folder(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, folder.data());
    if (length == 0 || length >= needed) return "";
    folder.resize(length);
    return utf8_from_wide(folder);
}
