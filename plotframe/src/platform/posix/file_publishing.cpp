// file_publishing.cpp — drafts (an unnamed or randomly named file in the target's folder, written
// in full before it gets its name), and what a path names, followed through symbolic links.
#include "platform/file_publishing.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix/write_all.hpp"

namespace {

constexpr int max_attempts = 100;  // random names tried before giving up (each is 64 bits)

// "dir/" for "dir/name", "" for a bare name.
std::string folder_prefix(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The umask can only be read by setting it, so it is set back at once; nothing else in these
// programs creates files meanwhile.
mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A name in the folder of `prefix` (folder_prefix) that nobody can guess: 64 random bits.
std::string random_name(const std::string& prefix) {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != ssize_t(sizeof bits)) {
        // No random source: a name that still differs call by call. Guessing it lets another
        // user make the creation fail, never take its place: it is opened exclusively.
        static std::uint64_t calls = 0;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = (std::uint64_t(now.tv_sec) << 30 ^ std::uint64_t(now.tv_nsec)) + ++calls * 0x9E3779B97F4A7C15u;
    }
    char name[32];
    std::snprintf(name, sizeof name, ".plotframe-%016llx", static_cast<unsigned long long>(bits));
    return prefix + name;
}

// A file being written that has not got its name yet. Whatever way it is left without being
// published, it is removed: an unnamed file goes with its descriptor, a named one is unlinked.
class Draft {
public:
    // In the folder of the file it becomes (the path's folder_prefix).
    explicit Draft(std::string prefix) : prefix_(std::move(prefix)) {}
    ~Draft() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;

    // Creates it, mode 0600: false with errno.
    bool open(DraftKind kind) {
        if (kind == DraftKind::unnamed_where_possible) {
            fd_ = ::open(prefix_.empty() ? "." : prefix_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd_ >= 0) return true;
            // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
            if (errno != EOPNOTSUPP && errno != EISDIR) return false;
        }
        for (int attempt = 0; attempt < max_attempts; ++attempt) {
            std::string name = random_name(prefix_);
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // The whole content, then its final mode: false with errno.
    bool write(std::string_view bytes, mode_t mode) { return write_all(fd_, bytes) && ::fchmod(fd_, mode) == 0; }

    // The owner and group of the file it replaces, where the system allows (root; a group the
    // user belongs to); the mode to give it: the old permission bits, with the group's bits
    // cut to the others' where the draft keeps another group, which must not gain access.
    mode_t take_owner(const struct stat& old) {
        mode_t mode = old.st_mode & 0777;
        struct stat now{};
        if (::fstat(fd_, &now) != 0) return mode & 0700;
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            // Owner and group where allowed (root), else the group alone (one the user is in).
            const bool changed = ::fchown(fd_, old.st_uid, old.st_gid) == 0 ||
                                 (now.st_gid != old.st_gid && ::fchown(fd_, uid_t(-1), old.st_gid) == 0);
            if (changed && ::fstat(fd_, &now) != 0) return mode & 0700;
        }
        if (now.st_gid != old.st_gid) mode = (mode & ~mode_t(070)) | (mode & 07) << 3;
        return mode;
    }

    // Gives the complete draft the name `name` if nothing has it (errno EEXIST otherwise); it
    // is then done with. False with errno.
    bool publish_new(const std::string& name) {
        if (name_.empty()) {
            if (!link_unnamed(name)) return false;
            if (close_descriptor()) return true;
            const int error = errno;
            ::unlink(name.c_str());
            errno = error;
            return false;
        }
        if (!close_descriptor()) return false;
        if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            name_.clear();
            return true;
        }
        // A file system without exclusive renames (NFS): a hard link fails on an existing name too.
        if ((errno != EINVAL && errno != ENOSYS) || ::link(name_.c_str(), name.c_str()) != 0) return false;
        ::unlink(name_.c_str());
        name_.clear();
        return true;
    }

    // Puts the complete draft in the place of `name`, in one step (rename). False with errno.
    bool publish_over(const std::string& name) {
        for (int attempt = 0; name_.empty(); ++attempt) {  // rename needs a name to move
            if (attempt == max_attempts) return false;
            std::string temporary = random_name(prefix_);
            if (link_unnamed(temporary)) name_ = std::move(temporary);
            else if (errno != EEXIST) return false;
        }
        if (!close_descriptor() || ::rename(name_.c_str(), name.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    // Closing tells of writes that failed late (a full disk on some file systems).
    bool close_descriptor() {
        if (fd_ < 0) return true;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    bool link_unnamed(const std::string& name) {
        char path[40];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd_);
        if (::linkat(AT_FDCWD, path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        const int error = errno;
        // Without /proc: the descriptor itself (most kernels allow that to privileged users only).
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            return ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
        errno = error;
        return false;
    }

    std::string prefix_;
    std::string name_;  // the draft's random name while it has one
    int fd_ = -1;
};

// What a path names, through symbolic links in its last part: the final path and, when
// something is there, its status.
struct Target {
    std::string path;
    bool exists = false;
    struct stat status{};
};

// False with errno: a folder on the way missing is not an error here (the draft reports it).
bool resolve(const std::string& path, Target& target) {
    target.path = path;
    for (int links = 0;; ++links) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            target.exists = false;
            return errno == ENOENT;
        }
        target.exists = true;
        if (!S_ISLNK(target.status.st_mode)) return true;
        if (links == 40) {  // the kernel's own limit
            errno = ELOOP;
            return false;
        }
        std::string contents(std::size_t(target.status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(target.path.c_str(), contents.data(), contents.size());
        if (length < 0) return false;
        if (std::size_t(length) == contents.size()) continue;  // grew meanwhile: read it again
        contents.resize(std::size_t(length));
        target.path = contents.starts_with('/') ? contents : folder_prefix(target.path) + contents;
    }
}

// A replacement of a regular file, or a new file: 0 or the errno of what failed.
int replace_regular(const Target& target, std::string_view bytes, DraftKind drafts) {
    Draft draft(folder_prefix(target.path));
    if (!draft.open(drafts)) return errno;
    const mode_t mode = target.exists ? draft.take_owner(target.status) : 0666 & ~current_umask();
    if (!draft.write(bytes, mode)) return errno;
    if (!target.exists) {
        if (draft.publish_new(target.path)) return 0;
        if (errno != EEXIST) return errno;  // EEXIST: created meanwhile, so replaced below
    }
    return draft.publish_over(target.path) ? 0 : errno;
}

// A file that is not replaced (a device, a FIFO): 0 or the errno of what failed.
int write_in_place(const Target& target, std::string_view bytes) {
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat status{};
    int error = ::fstat(fd, &status) != 0 ? errno : 0;
    // Replaced by a regular file since it was looked at: writing into that would mix two
    // charts; trying again takes the safe way.
    if (error == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) error = EAGAIN;
    if (error == 0 && !write_all(fd, bytes)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

bool failed(std::string& why, const std::string& path, int error) {
    why = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

}  // namespace

bool write_file(const std::string& path, std::string_view bytes, std::string& why, DraftKind drafts) {
    Target target;
    if (!resolve(path, target)) return failed(why, path, errno);
    if (target.path != path) {
        // Through a link: follow it as the kernel would, or refuse where the kernel refuses.
        const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (probe >= 0) ::close(probe);
        else if (errno != ENOENT) return failed(why, path, errno);
    }
    int error;
    if (!target.exists || S_ISREG(target.status.st_mode)) error = replace_regular(target, bytes, drafts);
    else if (S_ISDIR(target.status.st_mode)) error = EISDIR;
    else error = write_in_place(target, bytes);
    return error == 0 || failed(why, path, error);
}

bool create_numbered_file(const std::string& stem, const std::string& extension, std::string_view bytes,
                          std::string& created, std::string& why, DraftKind drafts) {
    const std::string first = stem + extension;
    Draft draft(folder_prefix(first));
    if (!draft.open(drafts) || !draft.write(bytes, 0666 & ~current_umask())) return failed(why, first, errno);
    for (int number = 1; number <= 10000; ++number) {
        std::string name = number == 1 ? first : stem + "-" + std::to_string(number) + extension;
        if (draft.publish_new(name)) {
            created = std::move(name);
            return true;
        }
        if (errno != EEXIST) return failed(why, name, errno);
    }
    return failed(why, first, EEXIST);
}
