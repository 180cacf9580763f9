// The chart file the programs write with PLOTFRAME_PNG, as a user (or another user) meets it:
// the canvas and the 4:3 view of the same run, a refused view value, what the path names (a
// FIFO, /dev/null, a device node, a standard descriptor, names planted by an attacker), a folder
// the user may not write in, a run killed at any moment, and another user's link or FIFO in a
// folder shared with that user.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files.hpp"
#include "kernel_protections.hpp"
#include "png_image.hpp"
#include "program_list.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"

namespace fs = std::filesystem;

namespace {

// Each program of the list on its sample run.
class ChartForms : public testing::TestWithParam<ListedProgram> {};

// The view is what the window shows at 1280 × 960: view pixel (i, j) is the canvas pixel under
// its centre, ((i + 0.5) · 640 / 1280, (j + 0.5) · 200 / 960); each canvas row is 4 or 5 view
// rows high. Both forms are the same bytes run after run.
TEST_P(ChartForms, the_view_is_the_canvas_as_the_window_shows_it_and_both_repeat_byte_for_byte) {
    const std::string program = GetParam().name, input = GetParam().sample_input();
    std::string canvas_bytes, view_bytes;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const std::string canvas_png = temporary_path("canvas.png"), view_png = temporary_path("view.png");
        RunResult canvas_run = run_program(program, input, {{"PLOTFRAME_PNG", canvas_png}});
        RunResult view_run = run_program(program, input, {{"PLOTFRAME_PNG", view_png}, {"PLOTFRAME_PNG_VIEW", "4:3"}});
        ASSERT_EQ(canvas_run.status, 0) << canvas_run.err;
        ASSERT_EQ(view_run.status, 0) << view_run.err;
        EXPECT_EQ(view_run.out, canvas_run.out);
        if (run == 0) {
            canvas_bytes = file_text(canvas_png);
            view_bytes = file_text(view_png);
            continue;
        }
        EXPECT_TRUE(file_text(canvas_png) == canvas_bytes) << "the canvas PNG differs from the first run's";
        EXPECT_TRUE(file_text(view_png) == view_bytes) << "the view PNG differs from the first run's";

        const PngImage canvas = read_png(canvas_png), view = read_png(view_png);
        ASSERT_TRUE(canvas.ok) << canvas.why;
        ASSERT_TRUE(view.ok) << view.why;
        ASSERT_EQ(canvas.width, 640);
        ASSERT_EQ(canvas.height, 200);
        ASSERT_EQ(view.width, 1280);
        ASSERT_EQ(view.height, 960);
        EXPECT_EQ(view.bit_depth, 4);
        EXPECT_EQ(view.colour_type, 3);  // indexed
        EXPECT_EQ(view.palette, canvas.palette);
        // Pixel aspect: a canvas pixel is 5 wide to 12 high (12 across span what 5 span down),
        // a view pixel is square; unit 0 states the aspect only.
        EXPECT_TRUE(canvas.has_aspect && view.has_aspect);
        EXPECT_EQ(canvas.pixels_per_unit_x, 12u);
        EXPECT_EQ(canvas.pixels_per_unit_y, 5u);
        EXPECT_EQ(canvas.aspect_unit, 0);
        EXPECT_EQ(view.pixels_per_unit_x, 1u);
        EXPECT_EQ(view.pixels_per_unit_y, 1u);
        EXPECT_EQ(view.aspect_unit, 0);

        long checked = 0, differing = 0;
        for (int j = 0; j < 960; ++j) {
            const int y = int(std::floor((j + 0.5) * 200.0 / 960.0));
            for (int i = 0; i < 1280; ++i, ++checked) {
                const int x = int(std::floor((i + 0.5) * 640.0 / 1280.0));
                if (view.at(i, j) != canvas.at(x, y) && ++differing <= 5)
                    ADD_FAILURE() << "view (" << i << ", " << j << ") is colour " << view.at(i, j) << ", canvas (" << x
                                  << ", " << y << ") is " << canvas.at(x, y);
            }
        }
        EXPECT_EQ(checked, 1228800);
        EXPECT_EQ(differing, 0);
        EXPECT_LT(view_bytes.size(), 16u * 1024) << "the view stays a small file";
    }
}

// A value it does not know: the program says what it accepts and ends with status 2 when the
// chart would open, writing no chart (nor touching an old one).
TEST_P(ChartForms, an_unknown_view_is_refused_with_status_2_and_no_chart) {
    const std::string png = temporary_path("chart.png");
    std::ofstream(png) << "an older chart";
    struct Value {
        const char* value;
        const char* shown;
    };
    // A right-to-left override, which would turn the rest of the line around, is shown escaped.
    for (const Value v : {Value{"4/3", "4/3"}, {"16:9", "16:9"}, {"1280x960", "1280x960"}, {"yes", "yes"},
                          {"4:3 ", "4:3 "}, {" 4:3", " 4:3"}, {"canvas", "canvas"},
                          {"\u202E3:4", "$'\\342\\200\\2563:4'"}}) {
        SCOPED_TRACE(v.shown);
        RunResult run = run_program(GetParam().name, GetParam().sample_input(),
                                    {{"PLOTFRAME_PNG", png}, {"PLOTFRAME_PNG_VIEW", v.value}});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("PLOTFRAME_PNG_VIEW must be 4:3 (the chart as the window shows it, 1280 × 960) "
                                       "or empty (the 640 × 200 canvas), not \"") +
                               v.shown + "\"\n");
        EXPECT_EQ(file_text(png), "an older chart");
        EXPECT_EQ(names_in(fs::path(png).parent_path()), std::set<std::string>{"chart.png"});
    }
    // Empty is the canvas, like an unset variable.
    RunResult run = run_program(GetParam().name, GetParam().sample_input(), {{"PLOTFRAME_PNG", png}, {"PLOTFRAME_PNG_VIEW", ""}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_png(png).width, 640);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ChartForms, testing::ValuesIn(listed_programs(PROGRAM_LIST)),
                         [](const testing::TestParamInfo<ListedProgram>& param) { return param.param.name; });

// A FIFO is written into: its reader gets the very chart a regular file gets. (The chart is
// smaller than a pipe holds, so the test reads it after the run.)
TEST(ChartFile, a_fifo_reader_receives_the_chart) {
    const std::string file = temporary_path("chart.png"), fifo = temporary_path("chart.fifo");
    ASSERT_EQ(run_program("ampphase", "\n", {{"PLOTFRAME_PNG", file}}).status, 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the program starts; a writer of the test's own keeps the
    // FIFO open until the program has had its turn.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int keeper = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    RunResult run = run_program("ampphase", "\n", {{"PLOTFRAME_PNG", fifo}});
    ::close(keeper);
    std::string received;
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
    ::close(reader);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_GT(received.size(), 0u);
    EXPECT_TRUE(received == file_text(file)) << received.size() << " bytes received";
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// /dev/null takes the chart and stays the system's /dev/null; so does a device node of the same
// kind in the user's folder. As root the node comes first (made with mknod): /dev/null itself is
// written only once the node has stayed a device, so that a program that replaces devices
// cannot take the machine's /dev/null with it. (Other users cannot replace /dev/null.)
TEST(ChartFile, a_character_device_takes_the_chart_and_stays_a_device) {
    std::vector<std::string> devices;
    const std::string node = temporary_path("null-device");
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "cannot make a device node";
        devices.push_back(node);
    }
    devices.push_back("/dev/null");
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        struct stat before{}, after{};
        ASSERT_EQ(::stat(device.c_str(), &before), 0);
        ASSERT_TRUE(S_ISCHR(before.st_mode));
        RunResult run = run_program("ampphase", "\n", {{"PLOTFRAME_PNG", device}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(::stat(device.c_str(), &after), 0);
        ASSERT_TRUE(S_ISCHR(after.st_mode)) << "replaced by a file";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    fs::remove(node);
}

// Another user plants a link to the victim's private file at every "<target>.tmp-<pid>" a
// process can have, in a sticky folder everyone may write in. The victim's chart run must
// leave the private file and every planted link alone.
TEST(ChartFile, links_planted_at_every_process_id_are_left_alone) {
    const fs::path folder = fs::path(temporary_path("x")).parent_path() / "shared";
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const fs::path canary = fs::path(temporary_path("private.txt"));
    std::ofstream(canary) << "the victim's private notes";
    ASSERT_EQ(::chmod(canary.c_str(), 0600), 0);

    long pid_max = 32768;
    std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;
    if (pid_max > 100000) GTEST_SKIP() << "pid_max is " << pid_max << ": too many names to plant";
    for (long pid = 1; pid <= pid_max; ++pid) fs::create_symlink(canary, folder / ("chart.png.tmp-" + std::to_string(pid)));

    RunResult run = run_program("ampphase", "\n", {{"PLOTFRAME_PNG", (folder / "chart.png").string()}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(file_text(canary), "the victim's private notes");
    const PngImage chart = read_png((folder / "chart.png").string());
    EXPECT_TRUE(chart.ok) << chart.why;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "chart.png")));
    long links = 0, others = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() == "chart.png") continue;
        if (fs::is_symlink(entry.symlink_status()) && fs::read_symlink(entry.path()) == canary) ++links;
        else ++others;
    }
    EXPECT_EQ(links, pid_max);
    EXPECT_EQ(others, 0);
    fs::remove_all(folder);
}

// Runs as another user, so that the folder's permissions count (root may write anywhere). The
// user is "nobody"; the tests skip where that cannot be done.
class OtherUser : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
        user_ = ::getpwnam("nobody");
        if (user_ == nullptr) GTEST_SKIP() << "no user nobody to run as";
        // The program must be reachable for that user: every folder on its way searchable.
        for (fs::path p = program_path("ampphase"); p != p.root_path(); p = p.parent_path()) {
            if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
                GTEST_SKIP() << p << " is closed to other users";
        }
        folder_ = fs::path(temporary_path("x")).parent_path() / "read-only";
        fs::remove_all(folder_);
        fs::create_directory(folder_);
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    const passwd* user_ = nullptr;
    fs::path folder_;
};

// A folder the user may not write in: no new chart can be made there, as `>` cannot make one;
// the user's own file there is written into, as `>` writes it.
TEST_F(OtherUser, a_folder_the_user_cannot_write_in_takes_no_new_chart_and_the_users_file_is_written_into) {
    std::ofstream(folder_ / "chart.png") << "an older chart";
    ASSERT_EQ(::chown((folder_ / "chart.png").c_str(), user_->pw_uid, user_->pw_gid), 0);
    ASSERT_EQ(::chmod((folder_ / "chart.png").c_str(), 0644), 0);
    ASSERT_EQ(::chown(folder_.c_str(), user_->pw_uid, user_->pw_gid), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);  // the user's own folder, made read-only
    auto run_as_user = [&](const fs::path& png) {
        RunningProgram run("ampphase", {.environment = {{"PLOTFRAME_PNG", png.string()}}, .user = "nobody"});
        EXPECT_TRUE(run.started()) << run.err();
        run.write_input("\n");
        run.close_input();
        const ProgramEnd end = run.wait_for_exit(10000);
        run.read_to_end(1000);
        return std::make_pair(end.status, run.err());
    };
    const std::string png = (folder_ / "new.png").string();
    EXPECT_EQ(run_as_user(png), std::make_pair(1, "The chart was not saved: cannot write " + png + ": Permission denied\n"));
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart.png"});
    EXPECT_EQ(file_text(folder_ / "chart.png"), "an older chart");

    EXPECT_EQ(run_as_user(folder_ / "chart.png"), std::make_pair(0, std::string()));
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart.png"});
    EXPECT_TRUE(read_png((folder_ / "chart.png").string()).ok);

    // The same folder writable again: the user's chart is written (so the refusal above was the
    // folder's, not a user who cannot run the program at all), and the old file stays private.
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((folder_ / "chart.png").c_str(), 0600), 0);
    RunningProgram run("ampphase", {.environment = {{"PLOTFRAME_PNG", (folder_ / "chart.png").string()}}, .user = "nobody"});
    run.write_input("\n");
    run.close_input();
    EXPECT_EQ(run.wait_for_exit(10000).status, 0) << run.err();
    EXPECT_TRUE(read_png((folder_ / "chart.png").string()).ok);
    struct stat status{};
    ASSERT_EQ(::stat((folder_ / "chart.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, user_->pw_uid);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the old file's permission bits";
}

// The user's own read-only file: `>` refuses it, so does the chart, and the file stays.
TEST_F(OtherUser, the_users_own_read_only_file_is_refused_as_the_shell_refuses_it) {
    ASSERT_EQ(::chown(folder_.c_str(), user_->pw_uid, user_->pw_gid), 0);
    const fs::path png = folder_ / "chart.png";
    std::ofstream(png) << "an older chart";
    ASSERT_EQ(::chown(png.c_str(), user_->pw_uid, user_->pw_gid), 0);
    ASSERT_EQ(::chmod(png.c_str(), 0444), 0);
    RunningProgram run("ampphase", {.environment = {{"PLOTFRAME_PNG", png.string()}}, .user = "nobody"});
    run.write_input("\n");
    run.close_input();
    EXPECT_EQ(run.wait_for_exit(10000).status, 1);
    run.read_to_end(1000);
    EXPECT_EQ(run.err(), "The chart was not saved: cannot write " + png.string() + ": Permission denied\n");
    EXPECT_EQ(file_text(png), "an older chart");
    struct stat status{};
    ASSERT_EQ(::stat(png.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
}

// SIGKILL at random moments of a run, the chart's writing among them: the folder holds either
// nothing or the whole chart, never a draft.
TEST(ChartFile, a_run_killed_at_any_moment_leaves_no_draft_behind) {
    const fs::path folder = fs::path(temporary_path("x")).parent_path() / "killed";
    fs::remove_all(folder);
    fs::create_directory(folder);
    const std::string png = (folder / "chart.png").string();

    // How long a whole run takes here (the sanitizer build is slower): the kills spread over it.
    auto start_run = [&] {
        auto run = std::make_unique<RunningProgram>("ampphase", ProgramStart{.environment = {{"PLOTFRAME_PNG", png}}});
        run->write_input("\n");
        run->close_input();
        return run;
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(start_run()->wait_for_exit(10000).status, 0);
    const auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random(20261230);
    std::uniform_int_distribution<long> moment(0, whole_run.count() * 6 / 5);
    int killed = 0, charts = 0;
    for (int k = 0; k < 300; ++k) {
        fs::remove(png);
        auto run = start_run();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        killed += run->send(SIGKILL);
        run->wait_for_exit(10000);
        const std::set<std::string> names = names_in(folder);
        if (names.empty()) continue;
        ASSERT_EQ(names, std::set<std::string>{"chart.png"}) << "after kill " << k;
        const PngImage chart = read_png(png);
        ASSERT_TRUE(chart.ok) << "after kill " << k << ": " << chart.why;
        ++charts;
    }
    // Kills that came too late and charts that were never made are both expected; some of each
    // shows the kills spread over the run.
    EXPECT_GT(killed, 0);
    EXPECT_GT(charts, 0);
    fs::remove_all(folder);
}


// A standard descriptor named as the file (/dev/stdout, /dev/fd/N) is written into as
// redirection writes it, whatever it is: here the pipes of standard output and standard error
// (`PLOTFRAME_PNG=/dev/stdout ampphase | file -`). They get the very chart a regular file gets.
TEST(ChartFile, a_standard_descriptor_that_is_a_pipe_takes_the_chart_in_place) {
    const std::string file = temporary_path("chart.png");
    ASSERT_EQ(run_program("ampphase", "\n", {{"PLOTFRAME_PNG", file}}).status, 0);
    const std::string chart = file_text(file);
    struct Case {
        const char* path;
        bool standard_error;  // the chart arrives on standard error, not standard output
    };
    for (const Case& c : {Case{"/dev/stdout", false}, Case{"/dev/fd/1", false}, Case{"/proc/self/fd/1", false},
                          Case{"/dev/stderr", true}, Case{"/dev/fd/2", true}}) {
        SCOPED_TRACE(c.path);
        RunResult run = run_program("ampphase", "\n", {{"PLOTFRAME_PNG", c.path}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE((c.standard_error ? run.err : run.out) == chart)
            << (c.standard_error ? run.err : run.out).size() << " bytes of " << chart.size() << "; standard error: "
            << (c.standard_error ? "" : run.err);
    }
}

// An attacker (a user with no name, uid 61234) and a victim ("nobody") share a sticky folder
// that everyone may write in, root's own, as /tmp is; the victim also has a private folder with
// a private file. The victim's program writes its chart to a name in the shared folder that the
// attacker has prepared.
class SharedFolderAttack : public testing::Test {
protected:
    static constexpr uid_t attacker = 61234;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run programs as two other users";
        victim_ = ::getpwnam("nobody");
        if (victim_ == nullptr) GTEST_SKIP() << "no user nobody to run as";
        for (fs::path p = program_path("ampphase"); p != p.root_path(); p = p.parent_path())
            if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
                GTEST_SKIP() << p << " is closed to other users";
        protections_.emplace({"protected_symlinks", "protected_fifos"});
        if (!protections_->switched_on()) GTEST_SKIP() << "the kernel's protections cannot be switched on here";
        base_ = fs::path(temporary_path("x")).parent_path() / "attack";
        fs::remove_all(base_);
        shared_ = base_ / "shared";
        home_ = base_ / "victim";
        fs::create_directories(shared_);
        fs::create_directories(home_);
        ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
        ASSERT_EQ(::chown(home_.c_str(), victim_->pw_uid, victim_->pw_gid), 0);
        ASSERT_EQ(::chmod(home_.c_str(), 0700), 0);
        important_ = home_ / "important.txt";
        std::ofstream(important_) << "the victim's notes";
        ASSERT_EQ(::chown(important_.c_str(), victim_->pw_uid, victim_->pw_gid), 0);
        ASSERT_EQ(::chmod(important_.c_str(), 0600), 0);
    }
    void TearDown() override {
        if (!base_.empty()) fs::remove_all(base_);
        protections_.reset();
    }

    // One run of ampphase as the victim, its chart going to `path`.
    ProgramEnd run_as_victim(const fs::path& path, std::string& err) {
        RunningProgram run("ampphase", {.environment = {{"PLOTFRAME_PNG", path.string()}}, .user = "nobody"});
        run.write_input("\n");
        run.close_input();
        const ProgramEnd end = run.wait_for_exit(10000);
        run.read_to_end(1000);
        err = run.err();
        return end;
    }

    // What `printf x > path` does as the victim: the shell's exit status.
    int shell_redirection_as_victim(const fs::path& path) {
        const std::string command = "setpriv --reuid=" + std::to_string(victim_->pw_uid) + " --regid=" +
                                    std::to_string(victim_->pw_gid) + " --init-groups -- sh -c " +
                                    shell_quoted("printf x > " + shell_quoted(path.string())) + " 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::optional<KernelProtections> protections_;
    const passwd* victim_ = nullptr;
    fs::path base_, shared_, home_, important_;
};

// The attacker's link to the victim's private file stands at the name, and a plain file of the
// attacker's trades places with it over and over (RENAME_EXCHANGE), so that a program that looks
// at the name twice may see the link once and the file once. The kernel does not follow the
// attacker's link for the victim, so the shell's `>` never reaches the private file; neither may
// the chart, in any run.
TEST_F(SharedFolderAttack, a_link_traded_for_a_file_never_lets_the_chart_replace_the_file_it_names) {
    const fs::path name = shared_ / "chart.png", decoy = shared_ / "decoy";
    fs::create_symlink(important_, name);
    std::ofstream(decoy) << "the attacker's file";
    ASSERT_EQ(::lchown(name.c_str(), attacker, attacker), 0);
    ASSERT_EQ(::chown(decoy.c_str(), attacker, attacker), 0);
    EXPECT_NE(shell_redirection_as_victim(name), 0) << "the shell followed the attacker's link";

    std::atomic<bool> trading{true};
    std::thread trader([&] {
        while (trading) ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
    });
    int replaced = 0, runs = 0;
    std::string err;
    for (const auto started = std::chrono::steady_clock::now();
         runs < 60 && std::chrono::steady_clock::now() - started < std::chrono::seconds(20); ++runs) {
        const ProgramEnd end = run_as_victim(name, err);
        EXPECT_TRUE(end.status == 0 || end.status == 1) << "status " << end.status << ", signal " << end.signal << ": " << err;
        if (file_text(important_) != "the victim's notes") {
            ++replaced;
            std::ofstream(important_) << "the victim's notes";
        }
    }
    trading = false;
    trader.join();
    EXPECT_EQ(replaced, 0) << "the victim's private file replaced in " << replaced << " of " << runs << " runs";
    EXPECT_GE(runs, 20) << "too few runs to tell";
}

// The attacker's FIFO at the name, with a reader waiting on it: the shell's `>` is refused
// there (protected_fifos), and so is the chart, which the attacker would read otherwise.
TEST_F(SharedFolderAttack, another_users_fifo_is_refused_as_the_shell_refuses_it) {
    const fs::path fifo = shared_ / "chart.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), attacker, attacker), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_NE(shell_redirection_as_victim(fifo), 0) << "the shell wrote into the attacker's FIFO";
    char buffer[65536];
    while (::read(reader, buffer, sizeof buffer) > 0) {}  // what the shell may have written

    std::string err;
    const ProgramEnd end = run_as_victim(fifo, err);
    std::size_t received = 0;
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received += std::size_t(n);
    ::close(reader);
    EXPECT_EQ(end.status, 1) << err;
    EXPECT_EQ(err, "The chart was not saved: cannot write " + fifo.string() + ": Permission denied\n");
    EXPECT_EQ(received, 0u) << "the attacker read the victim's chart";
    EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
