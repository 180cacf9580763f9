// file_publishing_test.cpp — putting a chart on disk: what is left on disk when writing fails,
// and what happens to what the path names (an old file and its mode, a link, a device, a FIFO,
// names planted by another user), for both ways of drafting the file.
#include "platform/file_publishing.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "graphics/canvas.hpp"
#include "graphics/png_encoder.hpp"
#include "files.hpp"
#include "kernel_protections.hpp"

namespace fs = std::filesystem;

namespace {

struct stat status_of(const fs::path& path) {
    struct stat status{};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

mode_t mode_of(const fs::path& path) { return status_of(path).st_mode & 07777; }

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }

private:
    mode_t saved_;
};

const DraftKind draft_kinds[] = {DraftKind::unnamed_where_possible, DraftKind::named};
const char* name_of(DraftKind kind) { return kind == DraftKind::named ? "named draft" : "unnamed draft"; }

class FilePublishing : public FolderTest {
protected:
    // What is written in the tests of the file's fate: its content does not matter there.
    const std::string bytes_ = "\x89PNG\r\n\x1A\n and the rest of a chart";
};

TEST_F(FilePublishing, unwritable_paths_are_reported_and_leave_nothing_behind) {
    std::ofstream(folder_ / "notes.txt") << "a regular file";
    fs::create_directory(folder_ / "chart.png");
    fs::create_symlink("chart.png", folder_ / "link-to-folder");
    // A socket file cannot be opened: it is reported, and stays a socket.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (folder_ / "socket").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* path;  // inside the test folder
        const char* reason;
    };
    const Case cases[] = {
        {"missing/chart.png", "No such file or directory"},
        {"notes.txt/chart.png", "Not a directory"},  // the parent is a regular file
        {"chart.png", "Is a directory"},             // a folder is never replaced
        {"link-to-folder", "Is a directory"},
        {"socket", "No such device or address"},
    };
    const std::set<std::string> everything{"chart.png", "link-to-folder", "notes.txt", "socket"};
    for (DraftKind kind : draft_kinds) {
        for (const Case& c : cases) {
            const std::string path = (folder_ / c.path).string();
            SCOPED_TRACE(path + ", " + name_of(kind));
            std::string why;
            EXPECT_FALSE(write_file(path, bytes_, why, kind));
            EXPECT_EQ(why, "cannot write " + path + ": " + c.reason);
            EXPECT_EQ(names_in(folder_), everything);
            EXPECT_TRUE(fs::is_empty(folder_ / "chart.png"));
            EXPECT_TRUE(fs::is_symlink(folder_ / "link-to-folder"));
            EXPECT_TRUE(fs::is_socket(folder_ / "socket"));
        }
    }
    ::close(sock);
}

TEST_F(FilePublishing, write_cut_short_keeps_the_old_file) {
    const fs::path path = folder_ / "chart.png";
    for (DraftKind kind : draft_kinds) {
        SCOPED_TRACE(name_of(kind));
        put(path, "the previous chart", 0640);

        // Files of this process may not grow past 100 bytes while the image is written.
        rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 100;
        auto* previous_handler = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string why;
        const bool written = write_file(path.string(), encode_png(Canvas{}, PngForm::canvas), why, kind);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previous_handler);

        EXPECT_FALSE(written);
        EXPECT_EQ(why, "cannot write " + path.string() + ": File too large");
        EXPECT_EQ(file_text(path), "the previous chart");
        EXPECT_EQ(mode_of(path), 0640u);
        EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart.png"});
    }
}

// A replaced file keeps who may read it: a private chart stays private. A new one gets what
// the umask allows, as a file the shell creates.
TEST_F(FilePublishing, replacement_keeps_the_permission_bits_and_a_new_file_takes_the_umask) {
    struct Case {
        const char* what;
        int old_mode;  // -1: no file yet
        mode_t umask;
        mode_t expected;
    };
    const Case cases[] = {
        {"private file", 0600, 022, 0600},
        {"group-readable file", 0640, 077, 0640},
        {"executable, world-writable file", 0757, 022, 0757},
        {"read-only file (the folder decides)", 0444, 022, 0444},
        {"new file, umask 022", -1, 022, 0644},
        {"new file, umask 027", -1, 027, 0640},
        {"new file, umask 077", -1, 077, 0600},
    };
    const fs::path path = folder_ / "chart.png";
    for (DraftKind kind : draft_kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + name_of(kind));
            fs::remove(path);
            if (c.old_mode >= 0) put(path, "the previous chart", mode_t(c.old_mode));
            Umask mask(c.umask);
            std::string why;
            ASSERT_TRUE(write_file(path.string(), bytes_, why, kind)) << why;
            EXPECT_EQ(file_text(path), bytes_);
            EXPECT_EQ(mode_of(path), c.expected);
            EXPECT_EQ(status_of(path).st_uid, ::geteuid());
            EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart.png"});
        }
    }
}

// As shell redirection does: the chart goes to the file the link names, and the link stays.
TEST_F(FilePublishing, a_link_keeps_its_place_and_the_file_it_names_gets_the_chart) {
    const fs::path elsewhere = folder_ / "elsewhere";
    fs::create_directory(elsewhere);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name in the folder → link text, in order
        const char* named_file;                                   // the file that gets the chart, in the folder
        bool file_exists;
    };
    const Case cases[] = {
        {"relative link beside the file", {{"chart.png", "real.png"}}, "real.png", true},
        {"absolute link into another folder", {{"chart.png", (elsewhere / "real.png").string()}}, "elsewhere/real.png", true},
        {"relative link into another folder", {{"chart.png", "elsewhere/real.png"}}, "elsewhere/real.png", true},
        {"link to a link, each relative to its own folder",
         {{"chart.png", "elsewhere/middle"}, {"elsewhere/middle", "real.png"}}, "elsewhere/real.png", true},
        {"dangling link: the file it names is made", {{"chart.png", "elsewhere/new.png"}}, "elsewhere/new.png", false},
    };
    for (DraftKind kind : draft_kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + name_of(kind));
            for (const fs::path& f : {folder_ / "chart.png", folder_ / "real.png", elsewhere / "real.png",
                                      elsewhere / "middle", elsewhere / "new.png"})
                fs::remove(f);
            for (const auto& [name, text] : c.links) fs::create_symlink(text, folder_ / name);
            if (c.file_exists) put(folder_ / c.named_file, "the previous chart", 0600);
            const std::set<std::string> before = names_in(folder_), before_elsewhere = names_in(elsewhere);

            std::string why;
            ASSERT_TRUE(write_file((folder_ / "chart.png").string(), bytes_, why, kind)) << why;
            for (const auto& [name, text] : c.links) {
                EXPECT_TRUE(fs::is_symlink(folder_ / name)) << name << " is no longer a link";
                EXPECT_EQ(fs::read_symlink(folder_ / name).string(), text);
            }
            EXPECT_EQ(file_text(folder_ / c.named_file), bytes_);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / c.named_file)));
            if (c.file_exists) { EXPECT_EQ(mode_of(folder_ / c.named_file), 0600u); }
            EXPECT_EQ(names_in(folder_), before);
            std::set<std::string> expected_elsewhere = before_elsewhere;
            if (!c.file_exists) expected_elsewhere.insert("new.png");
            EXPECT_EQ(names_in(elsewhere), expected_elsewhere);
        }
    }
}

// Not a regular file: written into, never replaced; a FIFO's reader gets the whole chart. As
// root a device node of the test's own comes first: /dev/null itself is written only once that
// node has stayed a device, so that a writer that replaces devices cannot take the machine's
// /dev/null with it. (Other users cannot replace /dev/null.)
TEST_F(FilePublishing, devices_and_fifos_are_written_into_and_stay_what_they_are) {
    const std::string bytes(200000, 'c');  // more than a pipe holds at once
    for (DraftKind kind : draft_kinds) {
        SCOPED_TRACE(name_of(kind));
        std::vector<fs::path> devices;
        if (::geteuid() == 0) {
            fs::remove(folder_ / "null");
            ASSERT_EQ(::mknod((folder_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            devices.push_back(folder_ / "null");
        }
        devices.push_back("/dev/null");
        for (const fs::path& device : devices) {
            SCOPED_TRACE(device);
            const struct stat before = status_of(device);
            ASSERT_TRUE(S_ISCHR(before.st_mode));
            std::string why;
            EXPECT_TRUE(write_file(device.string(), bytes, why, kind)) << why;
            const struct stat after = status_of(device);
            ASSERT_TRUE(S_ISCHR(after.st_mode)) << "replaced by a file";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }

        // The same through a link.
        const struct stat null_before = status_of("/dev/null");
        fs::remove(folder_ / "null-link");
        fs::create_symlink("/dev/null", folder_ / "null-link");
        std::string why;
        EXPECT_TRUE(write_file((folder_ / "null-link").string(), bytes, why, kind)) << why;
        EXPECT_TRUE(fs::is_symlink(folder_ / "null-link"));
        EXPECT_EQ(status_of("/dev/null").st_ino, null_before.st_ino);

        const fs::path fifo = folder_ / "chart.fifo";
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::string received;
        std::thread reader([&] {
            std::ifstream in(fifo, std::ios::binary);
            received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        const bool written = write_file(fifo.string(), bytes, why, kind);
        if (!written) {  // the reader still waits for a writer
            const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0) ::close(unblock);
        }
        reader.join();
        EXPECT_TRUE(written) << why;
        EXPECT_TRUE(received == bytes) << received.size() << " bytes received of " << bytes.size();
        EXPECT_TRUE(fs::is_fifo(fifo));
        std::set<std::string> expected{"chart.fifo", "null-link"};
        if (::geteuid() == 0) expected.insert("null");
        EXPECT_EQ(names_in(folder_), expected);
    }
}

// A descriptor of the process named through /proc (as /dev/stdout and /dev/fd/N name one) is
// written into as redirection writes it, whatever it is: a pipe, and a socket, which cannot be
// opened by its name at all.
TEST_F(FilePublishing, an_own_descriptor_named_through_proc_is_written_into) {
    const std::string bytes(100000, 'd');  // more than a pipe or a socket holds at once
    struct Case {
        const char* what;
        bool socket;
    };
    for (DraftKind kind : draft_kinds) {
        for (const Case& c : {Case{"a pipe", false}, Case{"a socket", true}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + name_of(kind));
            int ends[2];
            ASSERT_EQ(c.socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) : ::pipe2(ends, O_CLOEXEC), 0);
            std::string received;
            std::thread reader([&] {
                char buffer[65536];
                for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
            });
            std::string why;
            const bool written = write_file("/proc/self/fd/" + std::to_string(ends[1]), bytes, why, kind);
            ::close(ends[1]);
            reader.join();
            ::close(ends[0]);
            EXPECT_TRUE(written) << why;
            EXPECT_TRUE(received == bytes) << received.size() << " bytes received of " << bytes.size();
            EXPECT_TRUE(names_in(folder_).empty());
        }
    }
}

// The attack: another user plants links to the victim's private file, and empty files of
// their own that anyone may write, at every name a writer might use beside the target (among
// them the old "<target>.tmp-<pid>" for this very process). Neither the private file nor any
// planted file may change, and the chart must land in a file of the victim's own.
TEST_F(FilePublishing, names_planted_beside_the_target_are_never_followed_or_written) {
    ASSERT_EQ(::chmod(folder_.c_str(), 01777), 0);  // a sticky folder everyone may write in
    const fs::path canary = folder_ / "private.txt";
    put(canary, "the victim's private notes", 0600);
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;

    auto guessable = [](const std::string& target) {
        std::vector<std::string> names{target + ".tmp", target + "~", target + ".new", target + ".part",
                                       "." + target + ".tmp", "." + target + ".swp", ".#" + target, "#" + target + "#"};
        for (int pid = ::getpid() - 50; pid <= ::getpid() + 50; ++pid)
            if (pid > 0) names.push_back(target + ".tmp-" + std::to_string(pid));
        return names;
    };
    for (DraftKind kind : draft_kinds) {
        for (bool target_exists : {false, true}) {
            SCOPED_TRACE(std::string(name_of(kind)) + (target_exists ? ", replacing a chart" : ", a new chart"));
            for (const auto& entry : fs::directory_iterator(folder_))
                if (entry.path() != canary) fs::remove(entry.path());
            std::map<std::string, bool> planted;  // name → a link (else an empty file)
            bool link = true;
            for (const std::string& name : guessable("chart.png")) {
                const fs::path at = folder_ / name;
                if (link) {
                    fs::create_symlink(canary, at);
                } else {
                    put(at, "", 0666);
                    if (nobody != nullptr) { ASSERT_EQ(::chown(at.c_str(), nobody->pw_uid, nobody->pw_gid), 0); }
                }
                planted[name] = link;
                link = !link;
            }
            if (target_exists) put(folder_ / "chart.png", "the previous chart", 0644);

            std::string why;
            ASSERT_TRUE(write_file((folder_ / "chart.png").string(), bytes_, why, kind)) << why;

            EXPECT_EQ(file_text(canary), "the victim's private notes");
            EXPECT_EQ(mode_of(canary), 0600u);
            for (const auto& [name, is_link] : planted) {
                const fs::path at = folder_ / name;
                if (is_link) {
                    EXPECT_TRUE(fs::is_symlink(at) && fs::read_symlink(at) == canary) << name;
                } else {
                    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)) && fs::file_size(at) == 0) << name;
                    EXPECT_EQ(mode_of(at), 0666u) << name;
                    if (nobody != nullptr) { EXPECT_EQ(status_of(at).st_uid, nobody->pw_uid) << name; }
                }
            }
            const fs::path chart = folder_ / "chart.png";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(chart)));
            EXPECT_EQ(file_text(chart), bytes_);
            EXPECT_EQ(status_of(chart).st_uid, ::geteuid());
            EXPECT_EQ(status_of(chart).st_nlink, 1u) << "the chart is linked to another name too";
            std::set<std::string> expected{"chart.png", "private.txt"};
            for (const auto& [name, is_link] : planted) expected.insert(name);
            EXPECT_EQ(names_in(folder_), expected);
        }
    }
}

// 250 characters is a legal name (the limit is 255): the draft's name does not grow with it.
TEST_F(FilePublishing, a_name_of_250_characters_is_written_and_replaced) {
    const fs::path path = folder_ / (std::string(246, 'c') + ".png");
    for (DraftKind kind : draft_kinds) {
        SCOPED_TRACE(name_of(kind));
        fs::remove(path);
        for (const char* step : {"new", "replaced"}) {
            std::string why;
            EXPECT_TRUE(write_file(path.string(), bytes_ + step, why, kind)) << step << ": " << why;
            EXPECT_EQ(file_text(path), bytes_ + step);
            EXPECT_EQ(names_in(folder_), std::set<std::string>{path.filename().string()});
        }
    }
}

// A new file is created as open(O_CREAT) creates one: in a folder whose default ACL shuts out
// all but the owner it gets that ACL's mode, whatever the umask, for a chart and for a snapshot
// alike; the file the test itself creates there is the measure.
TEST_F(FilePublishing, a_new_file_takes_the_folders_default_acl_as_any_created_file) {
    ASSERT_EQ(std::system(("setfacl -d -m u::rw,g::---,o::--- " + folder_.string()).c_str()), 0) << "setfacl (acl)";
    Umask mask(022);
    const int made = ::open((folder_ / "made-by-open").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(made, 0);
    ::close(made);
    const mode_t expected = mode_of(folder_ / "made-by-open");
    ASSERT_EQ(expected, 0600u) << "the kernel's own creation";
    for (DraftKind kind : draft_kinds) {
        SCOPED_TRACE(name_of(kind));
        std::string why, created;
        ASSERT_TRUE(write_file((folder_ / "chart.png").string(), bytes_, why, kind)) << why;
        EXPECT_EQ(mode_of(folder_ / "chart.png"), expected);
        ASSERT_TRUE(create_numbered_file((folder_ / "snapshot").string(), ".png", bytes_, created, why, kind)) << why;
        EXPECT_EQ(mode_of(created), expected);
        fs::remove(folder_ / "chart.png");
        fs::remove(created);
    }
}

// A folder's descriptor, for a folder that no path can name.
struct Folder {
    int fd;
    ~Folder() { ::close(fd); }
    void reopen(const std::string& name) {
        const int below = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = below;
    }
};

// A folder deeper than a path may be long (PATH_MAX, 4096): the chart's path is relative to the
// working folder down there. The old chart is replaced in one step there too, so that a run
// killed while it writes leaves the old chart or the new one whole, never a file cut short.
TEST_F(FilePublishing, a_folder_deeper_than_a_path_may_be_long_gets_its_chart_in_one_step) {
    const std::string level(250, 'd');
    struct RemovedAtTheEnd {  // deeper than remove_all can go
        fs::path top;
        ~RemovedAtTheEnd() { (void)!std::system(("rm -rf " + top.string()).c_str()); }
    } removed{folder_ / level};
    Folder deep{::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    for (int depth = 0; depth < 20; ++depth) {  // 20 × 251 characters below the test's folder
        ASSERT_EQ(::mkdirat(deep.fd, level.c_str(), 0700), 0);
        deep.reopen(level);
        ASSERT_GE(deep.fd, 0);
    }
    auto chart_text = [&] {
        const int chart = ::openat(deep.fd, "chart.png", O_RDONLY | O_CLOEXEC);
        std::string text;
        char buffer[65536];
        for (ssize_t n; chart >= 0 && (n = ::read(chart, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
        if (chart >= 0) ::close(chart);
        return text;
    };
    auto inode = [&] {
        struct stat status{};
        return ::fstatat(deep.fd, "chart.png", &status, 0) == 0 ? status.st_ino : 0;
    };
    // Written by a child working down there, as a program started there would write.
    auto write_below = [&](const std::string& bytes) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::string why;
            _exit(::fchdir(deep.fd) == 0 && write_file("chart.png", bytes, why) ? 0 : 1);
        }
        return child;
    };
    const std::string old_chart = "the previous chart", new_chart(4 << 20, 'n');  // 4 MB: a write that takes a while
    int status = 0;
    const pid_t first_write = write_below(old_chart);
    ASSERT_EQ(::waitpid(first_write, &status, 0), first_write);
    ASSERT_EQ(chart_text(), old_chart);
    const ino_t first = inode();
    const pid_t whole = write_below(new_chart);
    ASSERT_EQ(::waitpid(whole, &status, 0), whole);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not written";
    EXPECT_TRUE(chart_text() == new_chart);
    EXPECT_NE(inode(), first) << "written into the old chart, not replaced in one step";

    std::mt19937 random(30);
    for (int kill = 0; kill < 40; ++kill) {
        const pid_t child = write_below(kill % 2 == 0 ? old_chart : new_chart);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string now = chart_text();
        ASSERT_TRUE(now == old_chart || now == new_chart) << "after kill " << kill << ": " << now.size() << " bytes";
    }
}

// Users sharing a machine, as the shell's `>` treats them and the chart must: alice and bob
// (no names, only numbers) share a group and its folder; root writes too. Each case is
// prepared, written by `printf > path` in sh as that user, looked at, prepared again and
// written by write_file as the same user: the two must refuse alike (the same reason) or leave
// the same file (text, owner, group, mode, ACL and other extended attributes, links). Where
// write_file may replace the file in one step (a new inode), the case says so: only where the
// replacement keeps all that.
class SharedMachine : public FolderTest {
protected:
    static constexpr uid_t alice = 61001, bob = 61002;
    static constexpr gid_t shared_group = 61100;
    struct Identity {
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
    };

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as other users";
        FolderTest::SetUp();
        ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    }

    // A file of this owner, group and mode.
    static void make(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
        put(path, "the previous chart", mode);
        ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // `what` in a child process that is the identity, umask 022; the text it returns.
    static std::string as(const Identity& who, const std::function<std::string()>& what) {
        int ends[2];
        if (::pipe(ends) != 0) return "no pipe";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            ::umask(022);
            if (::setgroups(who.groups.size(), who.groups.data()) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0)
                _exit(2);
            const std::string text = what();
            (void)!::write(ends[1], text.data(), text.size());
            _exit(0);
        }
        ::close(ends[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
        ::close(ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "could not become the user";
    }

    // What a file is left as, and what a write's refusal says (its reason, after the last ": ").
    struct Outcome {
        std::string refusal, text, other_name_text;
        mode_t mode = 0;
        uid_t uid = 0;
        gid_t gid = 0;
        nlink_t links = 0;
        std::map<std::string, std::string> attributes;
        std::set<std::string> names;
    };
    static std::string reason_in(const std::string& message) {
        std::string reason = message.substr(message.rfind(": ") == std::string::npos ? 0 : message.rfind(": ") + 2);
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        return reason;
    }
    static Outcome outcome(const fs::path& path, const std::string& refusal) {
        Outcome o;
        o.refusal = refusal;
        o.names = names_in(path.parent_path());
        struct stat status{};
        if (::lstat(path.c_str(), &status) != 0) return o;
        o.text = file_text(path);
        o.other_name_text = file_text(path.parent_path() / "second-name.png");
        o.mode = status.st_mode & 07777;
        o.uid = status.st_uid;
        o.gid = status.st_gid;
        o.links = status.st_nlink;
        char names[4096];
        const ssize_t size = ::llistxattr(path.c_str(), names, sizeof names);
        for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(names + at)) + 1) {
            char value[4096];
            const ssize_t length = ::lgetxattr(path.c_str(), names + at, value, sizeof value);
            o.attributes[names + at] = std::string(value, std::size_t(std::max<ssize_t>(length, 0)));
        }
        return o;
    }
};

TEST_F(SharedMachine, a_chart_is_refused_or_written_exactly_where_the_shells_redirection_is) {
    const Identity as_alice{alice, alice, {shared_group}}, as_root{0, 0, {}};
    const fs::path shared = folder_ / "shared", sticky = folder_ / "sticky", closed = folder_ / "closed";
    struct Case {
        const char* what;
        const Identity& who;
        fs::path path;
        std::function<void()> prepare;
        bool replaced_in_one_step;  // a new inode at the name; false: written into, refused, or new
        bool refused = false;       // by `>`, with "Permission denied"
        const char* protection = nullptr;  // switched on for the case
    };
    const fs::path chart = shared / "chart.png";
    const Case cases[] = {
        {"alice's own file", as_alice, chart, [&] { make(chart, alice, shared_group, 0640); }, true},
        {"alice's own read-only file", as_alice, chart, [&] { make(chart, alice, shared_group, 0444); }, false, true},
        {"bob's 0644 file", as_alice, chart, [&] { make(chart, bob, shared_group, 0644); }, false, true},
        {"bob's 0600 file", as_alice, chart, [&] { make(chart, bob, shared_group, 0600); }, false, true},
        {"bob's file the group may write", as_alice, chart, [&] { make(chart, bob, shared_group, 0664); }, false},
        {"alice's file of a group she is not in", as_alice, chart, [&] { make(chart, alice, 0, 0664); }, false},
        {"alice's file with an ACL that shuts the group out", as_alice, chart,
         [&] {
             make(chart, alice, shared_group, 0660);
             run("setfacl -m u:65534:rw,g::--- " + chart.string());
         },
         false},
        {"alice's file with an extended attribute", as_alice, chart,
         [&] {
             make(chart, alice, shared_group, 0644);
             ASSERT_EQ(::setxattr(chart.c_str(), "user.origin", "survey", 6, 0), 0);
         },
         false},
        {"alice's file with a second name", as_alice, chart,
         [&] {
             make(chart, alice, shared_group, 0644);
             fs::create_hard_link(chart, shared / "second-name.png");
         },
         false},
        {"a new file", as_alice, chart, [] {}, false},
        {"a new file in a folder whose default ACL shuts out all but the owner", as_alice, chart,
         [&] { run("setfacl -d -m u::rw,g::---,o::--- " + shared.string()); }, false},
        {"alice's file in a folder she may not create in", as_alice, closed / "chart.png",
         [&] { make(closed / "chart.png", alice, alice, 0644); }, false},
        {"bob's file, by root", as_root, chart, [&] { make(chart, bob, shared_group, 0640); }, true},
        {"bob's file in a sticky folder under protected_regular, by root", as_root, sticky / "chart.png",
         [&] { make(sticky / "chart.png", bob, bob, 0666); }, false, true, "protected_regular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto prepare = [&] {
            for (const fs::path& f : {shared, sticky, closed}) {
                fs::remove_all(f);
                fs::create_directory(f);
            }
            ASSERT_EQ(::chown(shared.c_str(), 0, shared_group), 0);
            ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);  // the group's files stay the group's
            ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
            ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
            c.prepare();
        };
        std::optional<KernelProtections> protection;
        if (c.protection != nullptr) {
            protection.emplace({c.protection});
            if (!protection->switched_on()) {
                ADD_FAILURE() << c.protection << " cannot be switched on here";
                continue;
            }
        }
        prepare();
        const std::string shell = as(c.who, [&] {
            const std::string command = "{ printf 'a new chart' > '" + c.path.string() + "'; } 2>&1";
            FILE* sh = ::popen(command.c_str(), "r");
            std::string said;
            char buffer[512];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sh)) > 0;) said.append(buffer, n);
            return ::pclose(sh) == 0 ? std::string() : reason_in(said.empty() ? "failed" : said);
        });
        ASSERT_NE(shell, "could not become the user");
        ASSERT_EQ(shell, c.refused ? "Permission denied" : "") << "the shell's own answer";
        const Outcome expected = outcome(c.path, shell);

        prepare();
        struct stat before{};
        const bool existed = ::lstat(c.path.c_str(), &before) == 0;
        const std::string ours = as(c.who, [&] {
            std::string why;
            return write_file(c.path.string(), "a new chart", why) ? std::string() : reason_in(why);
        });
        ASSERT_NE(ours, "could not become the user");
        const Outcome got = outcome(c.path, ours);
        EXPECT_EQ(got.refusal, expected.refusal);
        EXPECT_EQ(got.text, expected.text);
        EXPECT_EQ(got.other_name_text, expected.other_name_text);
        EXPECT_EQ(got.mode, expected.mode) << std::oct << got.mode << " instead of " << expected.mode;
        EXPECT_EQ(got.uid, expected.uid);
        EXPECT_EQ(got.gid, expected.gid);
        EXPECT_EQ(got.links, expected.links);
        EXPECT_EQ(got.attributes, expected.attributes);
        EXPECT_EQ(got.names, expected.names);
        struct stat after{};
        if (existed && ::lstat(c.path.c_str(), &after) == 0) {
            EXPECT_EQ(after.st_ino != before.st_ino, c.replaced_in_one_step) << "replaced in one step";
        }
    }
}

}  // namespace
