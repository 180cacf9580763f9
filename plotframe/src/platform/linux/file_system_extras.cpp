// file_system_extras.cpp — Linux's calls beyond POSIX for the chart files: O_TMPFILE and the
// link of its file through /proc, O_PATH, renameat2, getrandom, the xattr calls.
#include "platform/posix/file_system_extras.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

int open_folder_for_names(int base, const std::string& folder) {
    return ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int open_unnamed_file(int folder, mode_t mode) {
    const int file = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (file < 0 && errno == EISDIR) errno = EOPNOTSUPP;  // a kernel without unnamed files
    return file;
}

bool link_unnamed_file(int file, int folder, const std::string& name) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", file);
    if (::linkat(AT_FDCWD, path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    const int error = errno;
    // Without /proc: the descriptor itself (most kernels allow that to privileged users only).
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        return ::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
    errno = error;
    return false;
}

bool rename_without_replacing(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL) errno = ENOSYS;  // a file system without it (NFS)
    return false;
}

bool random_bits(std::uint64_t& bits) { return ::getrandom(&bits, sizeof bits, 0) == ssize_t(sizeof bits); }

bool extended_attributes(int fd, std::map<std::string, std::string>& attributes) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them: none
    std::string names(std::size_t(size), '\0');
    const ssize_t listed = ::flistxattr(fd, names.data(), names.size());
    if (listed < 0) return false;  // grown meanwhile
    names.resize(std::size_t(listed));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const ssize_t length = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (length < 0) return false;
        std::string value(std::size_t(length), '\0');
        const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (read < 0) return false;
        value.resize(std::size_t(read));
        attributes.emplace(name, std::move(value));
    }
    return true;
}
