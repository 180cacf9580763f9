/*
 * Starts a headless sway as a child process with its own runtime folder and lets a test find
 * windows, take pictures and type in it. start() must come first: it makes the folder, writes the
 * configuration, spawns sway and polls until sway answers, and a session that got that far holds a
 * positive pid_. The other calls run command-line tools through the shell and reach sway by the
 * folder and the socket name that start() stored. The destructor ends the process and then deletes
 * the folder, so exactly one object may own the two, which the move constructor sees to.
 */
#include "sway_session.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
constexpr const char* sway_user = "plotframe-sway";

// The output name must stay the one start() looks for in sway's answer, and mode and scale must
// agree with the size constants of the class: 1920 / 1.5 = 1280 and 1080 / 1.5 = 720.
constexpr const char* configuration = R"(output HEADLESS-1 mode 1920x1080 scale 1.5
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
)";

std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A command's standard output, its words given (no shell), with the environment added; its
// exit status, or -1.
int run_tool(const std::vector<std::string>& words, const std::vector<std::string>& environment, std::string& output) {
    // Each word goes between single quotes, so spaces and dollar signs reach the tool unchanged,
    // but no word or variable may itself contain a single quote.
    std::string command = "env";
    for (const std::string& variable : environment) command += " '" + variable + "'";
    for (const std::string& word : words) command += " '" + word + "'";
    output.clear();
    return command_output(command + " 2>/dev/null", output) ? 0 : 1;
}

}  // namespace

SwaySession SwaySession::start() {
    SwaySession session;
    for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "python3"}) {
        if (!installed(tool)) {
            session.why_ = std::string(tool) + " is not installed";
            return session;
        }
    }
    // As root, a user of its own to run sway as.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        std::string ignored;
        if (getpwnam(sway_user) == nullptr)
            command_output(std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + sway_user, ignored);
        // Looked up again rather than going by useradd's exit status: what counts is that the user
        // exists now, whoever made it.
        const passwd* user = getpwnam(sway_user);
        if (user == nullptr) {
            session.why_ = std::string("no user ") + sway_user + " to run sway as (useradd failed)";
            return session;
        }
        uid = user->pw_uid;
        gid = user->pw_gid;
    }
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char folder[] = "/tmp/sway-session-XXXXXX";
    // mkdtemp gives the folder mode 0700, so without the change of owner a sway running as the
    // other user could not enter it.
    if (mkdtemp(folder) == nullptr || chown(folder, uid, gid) != 0) {
        session.why_ = "no runtime folder";
        return session;
    }
    // From here on the destructor removes the folder, on the failing returns below as well.
    session.runtime_folder_ = folder;
    const fs::path runtime = folder;
    // The temporary stream closes at the end of this statement, so the configuration is on disk
    // before sway is spawned.
    std::ofstream(runtime / "config") << configuration;

    std::vector<std::string> words;
    if (geteuid() == 0)
        words = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups"};
    // env -i keeps the test's own display variables from sway. setpriv and env each replace
    // themselves with the next program, so the pid spawned below ends up being sway's own.
    words.insert(words.end(), {"env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + session.runtime_folder_,
                               "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                               "WLR_HEADLESS_OUTPUTS=1", "sway", "--config", (runtime / "config").string()});
    std::vector<char*> argv = pointers_to(words);
    const std::string log = (runtime / "sway.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added: standard error can join the log only after descriptor 1
    // has been opened on it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    extern char** environ;
    // posix_spawnp returns the error number itself, which is why strerror gets the result and not
    // errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        session.why_ = "cannot start sway: " + std::string(std::strerror(spawned));
        return session;
    }
    session.pid_ = pid;

    // Ready once its socket is there and it tells of its output on its IPC socket.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(runtime, ignored)) {
            const std::string name = entry.path().filename().string();
            // With wayland-1 and wayland-1.lock in the folder, wayland-1 is kept: a bare name,
            // which clients look up under XDG_RUNTIME_DIR.
            if (name.starts_with("wayland-") && !name.ends_with(".lock")) session.socket_ = name;
        }
        std::string outputs;
        if (!session.socket_.empty() && !session.ipc_socket().empty() &&
            run_tool({"swaymsg", "-s", session.ipc_socket(), "-t", "get_outputs"}, {}, outputs) == 0 &&
            outputs.find("HEADLESS-1") != std::string::npos)
            break;
        int status = 0;
        if (Clock::now() >= deadline || waitpid(pid, &status, WNOHANG) == pid) {
            // The log is copied into the reason now, since the folder goes with the session.
            session.why_ = "sway did not come up:\n" + text_of(runtime / "sway.log");
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            // Makes ok() false and keeps the destructor from ending a process that is already
            // gone.
            session.pid_ = -1;
            return session;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return session;
}

SwaySession::SwaySession(SwaySession&& other) noexcept
    : runtime_folder_(std::move(other.runtime_folder_)), socket_(std::move(other.socket_)), pid_(other.pid_),
      why_(std::move(other.why_)) {
    // A moved-from string may still hold its text, so it is cleared: otherwise the source's
    // destructor would delete the folder the new object uses.
    other.runtime_folder_.clear();
    other.pid_ = -1;
}

SwaySession::~SwaySession() {
    if (pid_ > 0) end_child(pid_, 2000);
    if (!runtime_folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(runtime_folder_, ignored);
    }
}

// Searches the folder at each call, and returns a full path where socket_ is only a name.
std::string SwaySession::ipc_socket() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(runtime_folder_, ignored))
        if (entry.path().filename().string().starts_with("sway-ipc")) return entry.path().string();
    return "";
}

Environment SwaySession::environment() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_folder_}};
}

// Polls sway's window tree until a window with this app_id has a width above 0. The deadline is
// checked after each attempt, so even a timeout of 0 gets one.
std::optional<WindowArea> SwaySession::wait_for_window(const std::string& app_id, int timeout_ms) const {
    if (socket_.empty()) return std::nullopt;
    // The window's rectangle in sway's tree, through swaymsg's JSON.
    const std::string script =
        "import json,sys\n"
        "def walk(n):\n"
        "  if n.get('app_id') == sys.argv[1]: r = n['rect']; print(r['x'], r['y'], r['width'], r['height']); sys.exit(0)\n"
        "  for c in n.get('nodes', []) + n.get('floating_nodes', []): walk(c)\n"
        "walk(json.load(sys.stdin)); sys.exit(1)\n";
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const std::string sockets = ipc_socket();
    for (;;) {
        std::string output;
        // The script stands in double quotes for the shell, so it must contain no double quote,
        // dollar sign or backquote. The pipeline's status is python3's: 1 when no window matches,
        // which leads to another attempt.
        const std::string command = "swaymsg -s '" + sockets + "' -t get_tree -r | python3 -c \"" + script + "\" '" + app_id + "'";
        if (!sockets.empty() && command_output(command + " 2>/dev/null", output)) {
            std::istringstream numbers(output);
            WindowArea area;
            if (numbers >> area.x >> area.y >> area.width >> area.height && area.width > 0) {
                // Without borders the outer rectangle is the window's own.
                area.outer_x = area.x;
                area.outer_y = area.y;
                area.outer_width = area.width;
                area.outer_height = area.height;
                return area;
            }
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Screenshot SwaySession::screenshot() const {
    Screenshot shot;
    const std::string file = (fs::path(runtime_folder_) / "shot.ppm").string();
    std::string output;
    if (run_tool({"grim", "-t", "ppm", file}, {"XDG_RUNTIME_DIR=" + runtime_folder_, "WAYLAND_DISPLAY=" + socket_}, output) !=
        0) {
        shot.why = "grim failed";
        return shot;
    }
    // P6, width, height, 255, then RGB.
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> shot.width >> shot.height >> maximum;
    // Takes exactly the one whitespace byte that ends the header; skipping more could swallow
    // pixel bytes that happen to look like blanks.
    in.get();
    if (magic != "P6" || maximum != 255 || shot.width <= 0 || shot.height <= 0) {
        shot.why = "grim's picture is not an 8-bit PPM";
        return shot;
    }
    shot.pixels.resize(std::size_t(shot.width) * std::size_t(shot.height));
    // Reads straight into the pixels, which works only while a pixel is three bytes in the order
    // red, green, blue. A full picture is 1920 × 1080 × 3 = 6,220,800 bytes; fewer set the
    // stream's fail state, which the next line turns into ok = false.
    in.read(reinterpret_cast<char*>(shot.pixels.data()), std::streamsize(shot.pixels.size() * 3));
    shot.ok = bool(in);
    if (!shot.ok) shot.why = "grim's picture is cut short";
    return shot;
}

bool SwaySession::type(const std::vector<std::string>& wtype_arguments) const {
    // A pause before the first key, as a keyboard plugged in has before anyone types on it: the
    // window takes the new keyboard when the seat tells it one came, and a key sent before that
    // reaches no one.
    std::vector<std::string> words = {"wtype", "-s", "300"};
    // wtype handles its arguments in order, so the caller's must follow the pause of 300 ms.
    words.insert(words.end(), wtype_arguments.begin(), wtype_arguments.end());
    std::string output;
    return run_tool(words, {"XDG_RUNTIME_DIR=" + runtime_folder_, "WAYLAND_DISPLAY=" + socket_}, output) == 0;
}
