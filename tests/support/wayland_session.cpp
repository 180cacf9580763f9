#include "wayland_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* socket_name = "wayland-test";

// No panel, nothing animated (a window shows its final pixels at once), no on-screen keyboard
// started for text input, no screen blanking while a test waits.
constexpr const char* configuration = R"([core]
idle-time=0

[shell]
panel-position=none
background-color=0xff404040
animation=none
close-animation=none
startup-animation=none
focus-animation=none

[input-method]
path=
)";

bool reap_within(pid_t pid, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string text_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

WaylandSession WaylandSession::start(Kind kind, int scale) {
    WaylandSession session;
    session.scale_ = scale;
    for (const char* tool : {"weston", "weston-debug"}) {
        if (!installed(tool)) {
            session.why_ = std::string(tool) + " is not installed";
            return session;
        }
    }
    std::string display_name;
    if (kind == Kind::nested) {
        session.x_.emplace(XServer::start());
        if (!session.x_->ok()) {
            session.why_ = session.x_->why();
            return session;
        }
        display_name = session.x_->display_name();
    }

    // Its own runtime folder, short enough for a socket's path, private as weston wants it.
    char folder[] = "/tmp/wayland-session-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        session.why_ = "no runtime folder";
        return session;
    }
    session.runtime_folder_ = folder;
    const std::filesystem::path runtime = folder;
    std::ofstream(runtime / "weston.ini") << configuration;

    std::vector<std::string> words = {"weston",
                                      kind == Kind::nested ? "--backend=x11-backend.so" : "--backend=headless-backend.so",
                                      "--width=" + std::to_string(session.width()),
                                      "--height=" + std::to_string(session.height()),
                                      "--scale=" + std::to_string(scale),
                                      "--socket=" + std::string(socket_name),
                                      "--config=" + (runtime / "weston.ini").string(),
                                      "--debug"};
    if (kind == Kind::nested) words.insert(words.begin() + 2, "--use-pixman");
    std::vector<std::string> variables;  // the test's environment, its display and runtime folder replaced
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "WAYLAND_SOCKET" && name != "XDG_RUNTIME_DIR")
            variables.push_back(variable);
    }
    variables.push_back("XDG_RUNTIME_DIR=" + session.runtime_folder_);
    if (kind == Kind::nested) variables.push_back("DISPLAY=" + display_name);
    std::vector<char*> argv = pointers_to(words), envp = pointers_to(variables);

    const std::string log = (runtime / "weston.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "weston", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        session.why_ = "cannot start weston: " + std::string(std::strerror(spawned));
        return session;
    }
    session.pid_ = pid;

    // Ready once the shell has put up the background: then a window is placed and focused.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (session.run_debug_stream("scene-graph").find("background for output") == std::string::npos) {
        int status = 0;
        if (Clock::now() >= deadline || waitpid(pid, &status, WNOHANG) == pid) {
            session.why_ = "weston did not come up:\n" + text_of(log);
            session.stop();
            return session;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (kind == Kind::nested) {
        std::string output;
        if (run_x_tool(display_name, {"xdotool", "search", "--class", "^Weston Compositor$"}, output) != 0 ||
            (session.output_window_ = std::strtoul(output.c_str(), nullptr, 10)) == 0) {
            session.why_ = "no window of weston's on its X server";
            session.stop();
        }
        session.park_pointer();
    }
    return session;
}

WaylandSession::WaylandSession(WaylandSession&& other) noexcept
    : x_(std::move(other.x_)), output_window_(other.output_window_), runtime_folder_(std::move(other.runtime_folder_)),
      pid_(other.pid_), scale_(other.scale_), why_(std::move(other.why_)) {
    other.x_.reset();
    other.runtime_folder_.clear();
    other.pid_ = -1;
}

WaylandSession::~WaylandSession() {
    if (pid_ > 0) end_child(pid_, 2000);
    pid_ = -1;
    x_.reset();
    if (!runtime_folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_folder_, ignored);
    }
}

void WaylandSession::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    reap_within(pid_, 2000);
    pid_ = -1;
}

Environment WaylandSession::environment() const {
    return {{"WAYLAND_DISPLAY", socket_name}, {"XDG_RUNTIME_DIR", runtime_folder_}};
}

std::string WaylandSession::run_debug_stream(const std::string& stream) const {
    std::string output;
    run_x_tool(x_ ? x_->display_name() : "", {"weston-debug", stream}, output, 3000,
               {"WAYLAND_DISPLAY=" + std::string(socket_name), "XDG_RUNTIME_DIR=" + runtime_folder_});
    return output;
}

std::optional<WindowArea> WaylandSession::wait_for_window(const std::string& title, int timeout_ms) const {
    // "View 0 (role xdg_toplevel, PID …, top-level window 'ampphase' of ampphase, …):" and,
    // a few lines below, "position: (273, 175) -> (1553, 1135)": the window's surface; then
    // "[fully opaque]" where the surface is the picture alone, or "[opaque: (281, 215) ->
    // (1545, 1127)]" where it holds the program's own title bar and margin around the picture.
    const std::string marker = "top-level window '" + title + "' of ";
    const std::regex position(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
    const std::regex opaque(R"(\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\])");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::string graph = run_debug_stream("scene-graph");
        if (const std::size_t at = graph.find(marker); at != std::string::npos) {
            std::istringstream lines(graph.substr(at));
            std::string line;
            std::optional<WindowArea> window;
            bool first = true, picture_found = false;
            while (std::getline(lines, line)) {
                if (!first && (line.find("View ") != std::string::npos || line.find("Layer ") != std::string::npos)) break;
                first = false;
                std::smatch corners;
                if (!window && std::regex_search(line, corners, position)) {
                    const int x1 = std::stoi(corners[1]), y1 = std::stoi(corners[2]);
                    const int x2 = std::stoi(corners[3]), y2 = std::stoi(corners[4]);
                    window = WindowArea{x1, y1, x2 - x1, y2 - y1, x1, y1, x2 - x1, y2 - y1};
                } else if (window && line.find("[fully opaque]") != std::string::npos) {
                    picture_found = true;
                } else if (window && std::regex_search(line, corners, opaque)) {
                    picture_found = true;
                    window->x = std::stoi(corners[1]);
                    window->y = std::stoi(corners[2]);
                    window->width = std::stoi(corners[3]) - window->x;
                    window->height = std::stoi(corners[4]) - window->y;
                }
            }
            // The picture is opaque once its first buffer is there: until then, or the time is up,
            // the window is not yet shown.
            if (window && (picture_found || Clock::now() >= deadline)) return window;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Screenshot WaylandSession::screenshot() const {
    if (!x_) {
        Screenshot none;
        none.why = "a headless compositor shows nothing";
        return none;
    }
    return x_->screenshot(output_window_);
}

bool WaylandSession::focus() const { return x_ && x_->focus(output_window_); }

bool WaylandSession::type_keys(const std::string& keys) const { return x_ && x_->type_keys(keys); }

bool WaylandSession::click(int x, int y) const {
    // Into the output beside the point, then onto it: the window sees the pointer enter, then
    // move over what it will click (a window's decorations may mark a button hovered only on a
    // motion), then the click.
    std::string output;
    return x_ && run_x_tool(x_->display_name(),
                            {"xdotool", "mousemove", std::to_string(x - 2), std::to_string(y), "sleep", "0.1", "mousemove",
                             std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1"},
                            output) == 0;
}

bool WaylandSession::drag(int from_x, int from_y, int to_x, int to_y) const {
    // Moved there, pressed, moved on in steps (a compositor follows the motion), released.
    std::vector<std::string> words = {"xdotool", "mousemove", std::to_string(from_x), std::to_string(from_y),
                                      "sleep", "0.1", "mousedown", "1", "sleep", "0.1"};
    for (int step = 1; step <= 4; ++step)
        words.insert(words.end(), {"mousemove", std::to_string(from_x + (to_x - from_x) * step / 4),
                                   std::to_string(from_y + (to_y - from_y) * step / 4), "sleep", "0.05"});
    words.insert(words.end(), {"sleep", "0.1", "mouseup", "1"});
    std::string output;
    return x_ && run_x_tool(x_->display_name(), words, output) == 0;
}

bool WaylandSession::park_pointer() const {
    // Weston's pointer to the output's last pixel, where no window is placed (the shell keeps
    // each window's surface inside the output) and its cursor lies off the output, then the
    // server's pointer out of weston's window, which leaves weston's where it is.
    std::string output;
    return x_ && run_x_tool(x_->display_name(),
                            {"xdotool", "mousemove", std::to_string(width() * scale_ - 1),
                             std::to_string(height() * scale_ - 1), "sleep", "0.05", "mousemove", "1590", "1190"},
                            output) == 0;
}
