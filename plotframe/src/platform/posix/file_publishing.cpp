// file_publishing.cpp — drafts (an unnamed or randomly named file in the target's folder, written
// in full before it gets its name), and the file a path names, opened for writing as the shell's
// `>` opens it and then worked on through descriptors: that file, the folder it is in. POSIX
// calls only; what the system gives beyond them (unnamed files, folder descriptors that only look
// names up, a rename that never replaces, random bits, extended attributes) comes from
// file_system_extras.hpp.
#include "platform/file_publishing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "base/escaped_text.hpp"
#include "platform/posix/file_system_extras.hpp"
#include "platform/posix/write_all.hpp"

namespace {

constexpr int max_attempts = 100;  // random names tried before giving up (each is 64 bits)
constexpr int max_links = 40;      // links followed from the name to the file, as the kernel allows

// A name that nobody can guess: 64 random bits.
std::string random_name() {
    std::uint64_t bits = 0;
    if (!random_bits(bits)) {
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

    // Creates it with this mode, which the kernel cuts by the umask or by the folder's default
    // ACL as for any file created there: false with errno.
    bool open(DraftKind kind, mode_t mode) {
        if (kind == DraftKind::unnamed_where_possible) {
            file_ = Descriptor(open_unnamed_file(folder_, mode));
            if (file_.open()) return true;
            if (errno != EOPNOTSUPP) return false;
        }
        for (int attempt = 0; attempt < max_attempts; ++attempt) {
            std::string name = random_name();
            file_ = Descriptor(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_.open()) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    bool write(std::string_view bytes) { return write_all(file_.get(), bytes); }

    // Gives the draft the owner, group and mode of the file `old` (open as `old_fd`) where the
    // system allows (the owner as root; a group the user is in), and tells whether it then
    // carries all that `old` carries: owner, group, mode, and every extended attribute (the
    // ACL, the folder's default ACL as the draft got it, labels) with the same value. Only then
    // can it stand in the old file's place without changing who may do what with the file.
    bool takes_the_place_of(int old_fd, const struct stat& old) {
        struct stat now{};
        if (::fstat(file_.get(), &now) != 0) return false;
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            if (::fchown(file_.get(), old.st_uid, old.st_gid) != 0 && ::fchown(file_.get(), uid_t(-1), old.st_gid) != 0)
                return false;
        }
        if (::fchmod(file_.get(), old.st_mode & 07777) != 0 || ::fstat(file_.get(), &now) != 0) return false;
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid || (now.st_mode & 07777) != (old.st_mode & 07777))
            return false;
        std::map<std::string, std::string> old_attributes, draft_attributes;
        return extended_attributes(old_fd, old_attributes) && extended_attributes(file_.get(), draft_attributes) &&
               old_attributes == draft_attributes;
    }

    // Gives the complete draft the name `name` in its folder if nothing has it (errno EEXIST
    // otherwise); it is then done with. False with errno.
    bool publish_new(const std::string& name) {
        if (name_.empty()) {
            if (!link_unnamed_file(file_.get(), folder_, name)) return false;
            if (file_.close()) return true;
            const int error = errno;
            ::unlinkat(folder_, name.c_str(), 0);
            errno = error;
            return false;
        }
        if (!file_.close()) return false;
        if (rename_without_replacing(folder_, name_, name)) {
            name_.clear();
            return true;
        }
        // Without exclusive renames (NFS, a system without them) a hard link fails on an existing
        // name too.
        if (errno != ENOSYS || ::linkat(folder_, name_.c_str(), folder_, name.c_str(), 0) != 0) return false;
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
            if (link_unnamed_file(file_.get(), folder_, temporary)) name_ = std::move(temporary);
            else if (errno != EEXIST) return false;
        }
        if (!file_.close() || ::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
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

// A folder held for the names in it (searched, never read), relative to `base` (or absolute).
Descriptor open_folder(int base, const std::string& folder) { return Descriptor(open_folder_for_names(base, folder)); }

// The folder that holds the regular file `status` tells of, reached from `path` as the kernel
// reached it, and the file's name there: the path's last name, and every link met there
// followed by reading it, each relative to the folder it stands in, so that a path of any
// length works (descriptors, never a path of the whole). False where the name found is not
// that very file (moved meanwhile; a link through "..").
bool folder_of(const std::string& path, const struct stat& status, Descriptor& folder, std::string& name) {
    auto [folder_path, file_name] = split_path(path);
    folder = open_folder(AT_FDCWD, folder_path);
    name = std::move(file_name);
    for (int links = 0; folder.open() && links <= max_links; ++links) {
        struct stat there{};
        if (::fstatat(folder.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(there.st_mode)) return there.st_dev == status.st_dev && there.st_ino == status.st_ino;
        char text[4096];
        const ssize_t length = ::readlinkat(folder.get(), name.c_str(), text, sizeof text);
        if (length <= 0 || length == ssize_t(sizeof text)) return false;
        auto [link_folder, link_name] = split_path(std::string(text, std::size_t(length)));
        folder = open_folder(folder.get(), link_folder);
        name = std::move(link_name);
    }
    return false;
}

// A new file named `name` in `folder`, from a complete draft: 0 or the errno of what failed;
// EEXIST when the name was taken meanwhile.
int publish_new(int folder, const std::string& name, std::string_view bytes, DraftKind drafts) {
    Draft draft(folder);
    if (!draft.open(drafts, 0666) || !draft.write(bytes)) return errno;
    return draft.publish_new(name) ? 0 : errno;
}

// The bytes into the open file, cut to nothing first where it is a regular file: 0 or an errno.
int write_into(Descriptor& file, std::string_view bytes, bool regular) {
    if (regular && ::ftruncate(file.get(), 0) != 0) return errno;
    if (!write_all(file.get(), bytes)) return errno;
    return file.close() ? 0 : errno;
}

// The regular file `file` (opened for writing from `path`) gets the bytes: a complete draft
// takes its place in one step where the draft can carry all the file carries and the file has
// no other name; anywhere else (another user's file, a group the user is not in, an ACL the
// draft would not have, a hard link, a set-user-ID bit, a folder the user may not create in)
// the bytes are written into the file itself, as `>` writes them. 0 or the errno of what failed.
int replace_or_write_into(const std::string& path, Descriptor& file, const struct stat& status, std::string_view bytes,
                          DraftKind drafts) {
    Descriptor folder;
    std::string name;
    if (status.st_nlink == 1 && (status.st_mode & 07000) == 0 && folder_of(path, status, folder, name)) {
        Draft draft(folder.get());
        if (draft.open(drafts, 0600) && draft.takes_the_place_of(file.get(), status)) {
            if (!draft.write(bytes) || !draft.publish_over(name)) return errno;  // the old file as it was
            return file.close() ? 0 : errno;
        }
    }
    return write_into(file, bytes, true);
}

// One of the program's own descriptors open for writing that is the file `status` tells of, or -1.
int own_descriptor_of(const struct stat& status) {
    const long most = std::min(::sysconf(_SC_OPEN_MAX), 4096L);
    for (int fd = 0; fd < most; ++fd) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) continue;  // folders' descriptors among them
        struct stat own{};
        if (::fstat(fd, &own) == 0 && own.st_dev == status.st_dev && own.st_ino == status.st_ino) return fd;
    }
    return -1;
}

// A FIFO with no reader yet, or a socket: the path opened again, waiting for a FIFO's reader as
// `>` waits; a socket cannot be opened, but one that is a descriptor of the program's own
// (/dev/stdout on a socket) is written there. 0 or the errno of what failed.
int write_waiting(const std::string& path, std::string_view bytes) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
    if (file.open()) return write_into(file, bytes, false);
    const int error = errno;
    struct stat status{};
    const int own = error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)
                        ? own_descriptor_of(status) : -1;
    if (own < 0) return error;
    return write_all(own, bytes) ? 0 : errno;
}

// The path opened once for writing as the shell's `>` opens it (every link followed by the
// kernel with its checks, O_CREAT so that the checks of a creating open apply: another user's
// file in a sticky folder under protected_regular, a FIFO under protected_fifos), so that the
// chart is refused exactly where `>` is, for the same reason; then written to what was opened.
// Where nothing has the name, no file is made by that open: a draft gets the name once it is
// complete. 0 or the errno of what failed; EAGAIN where the name changed meanwhile.
int write_named(const std::string& path, std::string_view bytes, DraftKind drafts) {
    struct stat named{};
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno != ENOENT) return errno;
        auto [folder_path, name] = split_path(path);
        const Descriptor folder = open_folder(AT_FDCWD, folder_path);
        if (!folder.open()) return errno;
        const int error = publish_new(folder.get(), name, bytes, drafts);
        return error == EEXIST ? EAGAIN : error;  // made meanwhile: looked at again
    }
    // Not blocking: a FIFO that waits for its reader is opened again below, as `>` opens it.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!file.open()) return errno == ENXIO ? write_waiting(path, bytes) : errno;
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) return errno;
    if (S_ISREG(status.st_mode)) return replace_or_write_into(path, file, status, bytes, drafts);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    return write_into(file, bytes, false);  // a device, a terminal, a FIFO that has its reader
}

bool failed(std::string& why, const std::string& path, int error) {
    why = "cannot write " + escaped_text(path) + ": " + std::strerror(error);
    return false;
}

}  // namespace

bool write_file(const std::string& path, std::string_view bytes, std::string& why, DraftKind drafts) {
    int error = EAGAIN;
    for (int attempt = 0; attempt < 3 && error == EAGAIN; ++attempt) error = write_named(path, bytes, drafts);
    return error == 0 || failed(why, path, error);
}

bool create_numbered_file(const std::string& stem, const std::string& extension, std::string_view bytes,
                          std::string& created, std::string& why, DraftKind drafts) {
    const std::string first = stem + extension;
    const auto slash = stem.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
    const std::string stem_name = stem.substr(prefix.size());
    const Descriptor folder = open_folder(AT_FDCWD, prefix.empty() ? "." : prefix);
    if (!folder.open()) return failed(why, first, errno);
    Draft draft(folder.get());
    if (!draft.open(drafts, 0666) || !draft.write(bytes)) return failed(why, first, errno);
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

std::string current_folder() {
    std::string folder(256, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return "";
        folder.resize(folder.size() * 2);  // a folder deeper than the buffer
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}
