// file_publishing.cpp — drafts (an unnamed or randomly named file in the target's folder, written
// in full before it gets its name), and what a path names, reached by the kernel in one step and
// then worked on through descriptors: the file reached, the folder it is in.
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
#include <utility>
#include <algorithm>

#include "base/escaped_text.hpp"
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

// A name that nobody can guess: 64 random bits.
std::string random_name() {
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
    return name;
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    // Closing tells of writes that failed late (a full disk on some file systems): false with errno.
    bool close() {
        if (fd_ < 0) return true;
        return ::close(std::exchange(fd_, -1)) == 0;
    }

private:
    int fd_;
};

// A file being written that has not got its name yet, in the folder it is to be named in (a
// descriptor of that folder: every name below is looked up there, never again by a path).
// Whatever way it is left without being published, it is removed: an unnamed file goes with
// its descriptor, a named one is unlinked.
class Draft {
public:
    explicit Draft(int folder) : folder_(folder) {}
    ~Draft() {
        file_.close();
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;

    // Creates it, mode 0600: false with errno.
    bool open(DraftKind kind) {
        if (kind == DraftKind::unnamed_where_possible) {
            file_ = Descriptor(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (file_.open()) return true;
            // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
            if (errno != EOPNOTSUPP && errno != EISDIR) return false;
        }
        for (int attempt = 0; attempt < max_attempts; ++attempt) {
            std::string name = random_name();
            file_ = Descriptor(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (file_.open()) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // The whole content, then its final mode: false with errno.
    bool write(std::string_view bytes, mode_t mode) { return write_all(file_.get(), bytes) && ::fchmod(file_.get(), mode) == 0; }

    // The owner and group of the file it replaces, where the system allows (root; a group the
    // user belongs to); the mode to give it: the old permission bits, with the group's bits
    // cut to the others' where the draft keeps another group, which must not gain access.
    mode_t take_owner(const struct stat& old) {
        mode_t mode = old.st_mode & 0777;
        struct stat now{};
        if (::fstat(file_.get(), &now) != 0) return mode & 0700;
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            // Owner and group where allowed (root), else the group alone (one the user is in).
            const bool changed = ::fchown(file_.get(), old.st_uid, old.st_gid) == 0 ||
                                 (now.st_gid != old.st_gid && ::fchown(file_.get(), uid_t(-1), old.st_gid) == 0);
            if (changed && ::fstat(file_.get(), &now) != 0) return mode & 0700;
        }
        if (now.st_gid != old.st_gid) mode = (mode & ~mode_t(070)) | (mode & 07) << 3;
        return mode;
    }

    // Gives the complete draft the name `name` in its folder if nothing has it (errno EEXIST
    // otherwise); it is then done with. False with errno.
    bool publish_new(const std::string& name) {
        if (name_.empty()) {
            if (!link_unnamed(name)) return false;
            if (file_.close()) return true;
            const int error = errno;
            ::unlinkat(folder_, name.c_str(), 0);
            errno = error;
            return false;
        }
        if (!file_.close()) return false;
        if (::renameat2(folder_, name_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0) {
            name_.clear();
            return true;
        }
        // A file system without exclusive renames (NFS): a hard link fails on an existing name too.
        if ((errno != EINVAL && errno != ENOSYS) || ::linkat(folder_, name_.c_str(), folder_, name.c_str(), 0) != 0)
            return false;
        ::unlinkat(folder_, name_.c_str(), 0);
        name_.clear();
        return true;
    }

    // Puts the complete draft in the place of `name` in its folder, in one step (rename). False
    // with errno.
    bool publish_over(const std::string& name) {
        for (int attempt = 0; name_.empty(); ++attempt) {  // rename needs a name to move
            if (attempt == max_attempts) return false;
            std::string temporary = random_name();
            if (link_unnamed(temporary)) name_ = std::move(temporary);
            else if (errno != EEXIST) return false;
        }
        if (!file_.close() || ::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    bool link_unnamed(const std::string& name) {
        char path[40];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", file_.get());
        if (::linkat(AT_FDCWD, path, folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        const int error = errno;
        // Without /proc: the descriptor itself (most kernels allow that to privileged users only).
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            return ::linkat(file_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0;
        errno = error;
        return false;
    }

    int folder_;
    Descriptor file_;
    std::string name_;  // the draft's random name while it has one
};

// "dir" and "name" of "dir/name"; "." for a bare name.
std::pair<std::string, std::string> split_path(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Descriptor open_folder(const std::string& folder) {
    return Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// A regular file the kernel reached (`reached`, opened O_PATH): the folder it is in and its
// name there, found through /proc and checked to be that very file. False where that cannot be
// had (no /proc; the file renamed or its folder moved meanwhile).
bool folder_of(int reached, const struct stat& status, Descriptor& folder, std::string& name) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", reached);
    char path[4097];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0 || length == ssize_t(sizeof path - 1) || path[0] != '/') return false;
    auto [folder_path, file_name] = split_path(std::string(path, std::size_t(length)));
    folder = open_folder(folder_path);
    struct stat there{};
    if (!folder.open() || ::fstatat(folder.get(), file_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (there.st_dev != status.st_dev || there.st_ino != status.st_ino) return false;
    name = std::move(file_name);
    return true;
}

// A new file, or one that replaces the old file `old` (nullptr: none is there), named `name` in
// `folder`: 0 or the errno of what failed; EEXIST when a new file's name was taken meanwhile.
int publish(int folder, const std::string& name, const struct stat* old, std::string_view bytes, DraftKind drafts) {
    Draft draft(folder);
    if (!draft.open(drafts)) return errno;
    const mode_t mode = old != nullptr ? draft.take_owner(*old) : 0666 & ~current_umask();
    if (!draft.write(bytes, mode)) return errno;
    if (old == nullptr) return draft.publish_new(name) ? 0 : errno;
    return draft.publish_over(name) ? 0 : errno;
}

// One of the program's own descriptors open for writing that is the file `status` tells of, or -1.
int own_descriptor_of(const struct stat& status) {
    const long most = std::min(::sysconf(_SC_OPEN_MAX), 4096L);
    for (int fd = 0; fd < most; ++fd) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY) continue;
        struct stat own{};
        if (::fstat(fd, &own) == 0 && own.st_dev == status.st_dev && own.st_ino == status.st_ino) return fd;
    }
    return -1;
}

// Written into, as the shell's `>` writes: the path opened as it opens it (following links as
// the kernel lets it, and with O_CREAT, so that the kernel's checks of a FIFO or a file in a
// sticky folder apply), a regular file cut to nothing first. A socket cannot be opened; one that
// is a descriptor of the program's own (/dev/stdout on a socket) is written there. 0 or the
// errno of what failed.
int write_in_place(const std::string& path, const struct stat* reached, std::string_view bytes) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.open()) {
        const int error = errno;
        const int own = error == ENXIO && reached != nullptr && S_ISSOCK(reached->st_mode) ? own_descriptor_of(*reached) : -1;
        if (own < 0) return error;
        return write_all(own, bytes) ? 0 : errno;
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) return errno;
    if (S_ISREG(status.st_mode) && ::ftruncate(file.get(), 0) != 0) return errno;
    if (!write_all(file.get(), bytes)) return errno;
    return file.close() ? 0 : errno;
}

// What the path names, reached by the kernel in one step (every link followed with the
// kernel's own checks), then published or written into: 0 or the errno of what failed.
int write_reached(const std::string& path, std::string_view bytes, DraftKind drafts) {
    const Descriptor reached(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!reached.open()) {
        if (errno != ENOENT) return errno;  // a link the kernel will not follow: EACCES
        struct stat link{};
        if (::lstat(path.c_str(), &link) == 0) {
            // A link to nothing yet: the file it names is made by following it, as `>` does.
            if (S_ISLNK(link.st_mode)) return write_in_place(path, nullptr, bytes);
            return EAGAIN;  // made meanwhile: looked at again
        }
        if (errno != ENOENT) return errno;
        auto [folder_path, name] = split_path(path);
        const Descriptor folder = open_folder(folder_path);
        if (!folder.open()) return errno;
        const int error = publish(folder.get(), name, nullptr, bytes, drafts);
        return error == EEXIST ? EAGAIN : error;  // made meanwhile
    }
    struct stat status{};
    if (::fstat(reached.get(), &status) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) return write_in_place(path, &status, bytes);
    Descriptor folder;
    std::string name;
    if (folder_of(reached.get(), status, folder, name)) return publish(folder.get(), name, &status, bytes, drafts);
    return write_in_place(path, &status, bytes);
}

bool failed(std::string& why, const std::string& path, int error) {
    why = "cannot write " + escaped_text(path) + ": " + std::strerror(error);
    return false;
}

}  // namespace

bool write_file(const std::string& path, std::string_view bytes, std::string& why, DraftKind drafts) {
    int error = EAGAIN;
    for (int attempt = 0; attempt < 3 && error == EAGAIN; ++attempt) error = write_reached(path, bytes, drafts);
    return error == 0 || failed(why, path, error);
}

bool create_numbered_file(const std::string& stem, const std::string& extension, std::string_view bytes,
                          std::string& created, std::string& why, DraftKind drafts) {
    const std::string first = stem + extension;
    const std::string prefix = folder_prefix(stem), stem_name = stem.substr(prefix.size());
    const Descriptor folder = open_folder(prefix.empty() ? "." : prefix);
    if (!folder.open()) return failed(why, first, errno);
    Draft draft(folder.get());
    if (!draft.open(drafts) || !draft.write(bytes, 0666 & ~current_umask())) return failed(why, first, errno);
    for (int number = 1; number <= 10000; ++number) {
        const std::string name = stem_name + (number == 1 ? "" : "-" + std::to_string(number)) + extension;
        std::string path = prefix + name;  // made before the file is, so that nothing fails after it
        if (draft.publish_new(name)) {
            created = std::move(path);
            return true;
        }
        if (errno != EEXIST) return failed(why, path, errno);
    }
    return failed(why, first, EEXIST);
}
