/*
 * Runs a private Xvfb server for tests and acts on its windows as a user would: finds them,
 * focuses, resizes and types into them, takes their picture, asks them to close. Most operations
 * spawn a command-line tool through run_x_tool, which points DISPLAY at the server, collects the
 * tool's output and kills it at a time limit; a screenshot is such output, turned into pixels by
 * decode_xwd. The close request alone speaks the X protocol itself, over a short-lived
 * XConnection. An XServer owns the server process and the clients it launched, and stop() ends the
 * clients before the server. Failures come back as false, 0, -1, an empty text or a reason in
 * words.
 */
#include "x_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait for ever". The cast cuts to whole
// milliseconds, so 0.4 ms left already counts as none.
int milliseconds_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The environment of this process with DISPLAY naming the given server, and the variables
// added ("NAME=value"), each replacing one of the same name.
std::vector<std::string> environment_for(const std::string& display_name, const std::vector<std::string>& added = {}) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) result.emplace_back(*entry);
    result.push_back("DISPLAY=" + display_name);
    for (const std::string& variable : added) {
        // The name keeps its '=', so that "XDG=" does not also match "XDG_RUNTIME_DIR=...". An
        // added entry needs its '=': without one, npos + 1 wraps to 0 and the empty name would
        // match every entry.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(result, [&](const std::string& entry) { return entry.compare(0, name.size(), name) == 0; });
        result.push_back(variable);
    }
    return result;
}

// For xdotool, which takes a window name as a regular expression: "plot (1).png" becomes "plot
// \(1\)\.png", so a title matches only as it is written.
std::string regex_quoted(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) result += '\\';
        result += c;
    }
    return result;
}

// --- XWD: the dump format of xwd, a big-endian header followed by the raw pixels -------------

std::uint32_t big_endian_32(const std::string& data, std::size_t at) {
    // Each byte goes through uint8_t first: a plain char may be signed, and 0xFF would otherwise
    // spread ones over the higher bytes. The caller makes sure that four bytes exist from `at`.
    return std::uint32_t(std::uint8_t(data[at])) << 24 | std::uint32_t(std::uint8_t(data[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(data[at + 2])) << 8 | std::uint32_t(std::uint8_t(data[at + 3]));
}

// One colour channel of a pixel value: where its mask lies, and its value scaled to 8 bits.
struct Channel {
    // top is the channel's largest value once shifted down. For an empty mask it stays 1, so that
    // of() divides by 1 and gives 0.
    std::uint32_t mask = 0, top = 1;
    int shift = 0;
    explicit Channel(std::uint32_t channel_mask) : mask(channel_mask) {
        // An empty mask has no lowest set bit, and the search below would never find one.
        if (mask == 0) return;
        while (!(mask >> shift & 1)) ++shift;
        top = mask >> shift;
    }
    std::uint8_t of(std::uint32_t pixel) const {
        // Adding top / 2 rounds to the nearest value. With a 10-bit channel (top 1023), 512
        // becomes (512 * 255 + 511) / 1023 = 128; with an 8-bit one (top 255) the value stays as
        // it is.
        return std::uint8_t((((pixel & mask) >> shift) * 255 + top / 2) / top);
    }
};

Screenshot decode_xwd(const std::string& data) {
    Screenshot shot;
    // Positions in the header counted in 32-bit words, not bytes: pixmap_height is 5, so it lies
    // at bytes 20 to 23. The jumps in the numbering pass over words that are not read here, and
    // field_count gives the header's least size, 25 * 4 = 100 bytes.
    enum Field { header_size, file_version, pixmap_format, pixmap_width = 4, pixmap_height, byte_order = 7,
                 bits_per_pixel = 11, bytes_per_line, red_mask = 14, green_mask, blue_mask,
                 colour_count = 19, field_count = 25 };
    if (data.size() < field_count * 4) {
        shot.why = "xwd gave " + std::to_string(data.size()) + " bytes, less than a header";
        return shot;
    }
    auto field = [&](int k) { return big_endian_32(data, std::size_t(k) * 4); };
    if (field(file_version) != 7 || field(pixmap_format) != 2) {
        shot.why = "not a version 7 ZPixmap dump";
        return shot;
    }
    const std::uint32_t bytes_per_pixel = field(bits_per_pixel) / 8;
    if (field(bits_per_pixel) != 24 && field(bits_per_pixel) != 32) {
        shot.why = "unsupported " + std::to_string(field(bits_per_pixel)) + " bits per pixel";
        return shot;
    }
    // The pixels follow the header and the colour table. header_size is read from the dump because
    // the header has the window's name after its fixed words: a header of 107 bytes and 256
    // colours put the first pixel at 107 + 3072 = 3179.
    const std::size_t start = field(header_size) + std::size_t(field(colour_count)) * 12;  // 12-byte colour entries
    // The distance from one row to the next, which may include padding: three pixels of 24 bits
    // fill 9 bytes, but rows padded to 32 bits are 12 bytes apart.
    const std::size_t pitch = field(bytes_per_line);
    shot.width = int(field(pixmap_width));
    shot.height = int(field(pixmap_height));
    // The pixel loop reads without checks of its own and relies on this one: all rows must be
    // there, and a row must hold its whole width. On failure width and height are already set, so
    // a caller goes by ok, not by the size.
    if (data.size() < start + pitch * std::size_t(shot.height) || pitch < bytes_per_pixel * std::size_t(shot.width)) {
        shot.why = "xwd dump cut short";
        return shot;
    }
    const bool least_first = field(byte_order) == 0;
    const Channel red(field(red_mask)), green(field(green_mask)), blue(field(blue_mask));
    shot.pixels.resize(std::size_t(shot.width) * std::size_t(shot.height));
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::size_t at = start + std::size_t(y) * pitch + std::size_t(x) * bytes_per_pixel;
            std::uint32_t pixel = 0;
            for (std::uint32_t k = 0; k < bytes_per_pixel; ++k) {
                const std::uint32_t byte = std::uint8_t(data[at + k]);
                // Puts the bytes together in the dump's own order. The bytes 10 20 30 (hex) of a
                // 24-bit pixel give 0x302010 with the least significant first, 0x102030 otherwise;
                // the masks then pick the channels out of that number.
                pixel |= least_first ? byte << (8 * k) : byte << (8 * (bytes_per_pixel - 1 - k));
            }
            shot.pixels[std::size_t(y * shot.width + x)] = {red.of(pixel), green.of(pixel), blue.of(pixel)};
        }
    }
    shot.ok = true;
    return shot;
}

// --- The X protocol, just enough to send one client message ---------------------------------
// Little-endian byte order is chosen at connection set-up; every request is a multiple of four
// bytes, every reply and error 32 bytes (replies may carry more, counted in 4-byte units).

class XConnection {
public:
    // Connects and completes the set-up exchange, so that requests can follow at once. A failure
    // at any step leaves ok_ false and the reason in why_. The set-up is not a request and does
    // not count in sequence_.
    explicit XConnection(int display) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", display);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            why_ = "cannot connect to " + std::string(address.sun_path);
            return;
        }
        // Set-up: byte order 'l', protocol 11.0, no authorisation.
        std::vector<std::uint8_t> setup = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::vector<std::uint8_t> reply;
        if (!send(setup) || !receive(reply, 8)) return;
        // The set-up reply gives the length of what follows in 4-byte units, low byte first: bytes
        // 2 and 1 mean 258 units, 1032 bytes. These are read even on a refusal, since they hold
        // its reason, and on success to clear the stream for the first reply.
        const std::size_t more = std::size_t(reply[6] | reply[7] << 8) * 4;
        std::vector<std::uint8_t> rest;
        if (!receive(rest, more)) return;
        if (reply[0] != 1) {
            why_ = "the server refused the connection: " + std::string(rest.begin(), rest.begin() + reply[1]);
            return;
        }
        ok_ = true;
    }
    ~XConnection() {
        if (fd_ >= 0) close(fd_);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

    // Returns the server's number for the name, or 0 with why_ set. As the atom is created when
    // absent, 0 is left to mean failure.
    std::uint32_t intern_atom(const std::string& name) {
        std::vector<std::uint8_t> request = {16, 0};  // InternAtom, create it if it does not exist
        // The name is padded to a multiple of four, while the request also carries its true
        // length. "WM_PROTOCOLS" has 12 characters and needs no padding: 2 + 12 / 4 = 5 units, 20
        // bytes in all.
        const std::size_t padded = (name.size() + 3) / 4 * 4;
        put16(request, std::uint16_t(2 + padded / 4));
        put16(request, std::uint16_t(name.size()));
        put16(request, 0);
        request.insert(request.end(), name.begin(), name.end());
        request.resize(8 + padded, 0);
        std::vector<std::uint8_t> reply;
        if (!request_with_reply(request, reply)) return 0;
        return get32(reply, 8);
    }

    // SendEvent with an empty event mask: the event goes to the client that created the window.
    bool send_client_message(std::uint32_t window, std::uint32_t type, std::uint32_t value) {
        std::vector<std::uint8_t> request = {25, 0};  // SendEvent, no propagation
        // The length in 4-byte units: 12 bytes of request (opcode, window, event mask) and the 32
        // bytes of the event make 44.
        put16(request, 11);
        put32(request, window);
        put32(request, 0);
        request.insert(request.end(), {33, 32, 0, 0});  // ClientMessage, 32-bit data, sequence
        put32(request, window);
        put32(request, type);
        put32(request, value);
        put32(request, 0);  // CurrentTime
        // Fills the event up to its fixed 32 bytes: of the five data words, the last three are
        // zero.
        request.resize(44, 0);
        if (!send(request)) return false;
        // The server counts this request too, though it sends no reply. Left out here, the next
        // request would wait for a number that belongs to this one.
        ++sequence_;
        // A round trip (GetInputFocus) makes sure the server has handled the event, or says why not.
        std::vector<std::uint8_t> reply;
        return request_with_reply({43, 0, 1, 0}, reply);
    }

private:
    static void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
        out.push_back(std::uint8_t(value));
        out.push_back(std::uint8_t(value >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
        put16(out, std::uint16_t(value));
        put16(out, std::uint16_t(value >> 16));
    }
    static std::uint32_t get32(const std::vector<std::uint8_t>& in, std::size_t at) {
        return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
               std::uint32_t(in[at + 3]) << 24;
    }

    bool send(const std::vector<std::uint8_t>& bytes) {
        // write may take only part of the bytes, so it goes on from where it stopped.
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                why_ = "writing to the X server failed";
                return false;
            }
            done += std::size_t(n);
        }
        return true;
    }

    // Reads exactly count bytes, which may arrive in pieces. The three seconds hold for all of
    // them together, not for each piece; a count of 0 succeeds at once.
    bool receive(std::vector<std::uint8_t>& bytes, std::size_t count) {
        bytes.resize(count);
        std::size_t done = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (done < count) {
            pollfd readable{fd_, POLLIN, 0};
            if (poll(&readable, 1, milliseconds_left(deadline)) <= 0) {
                why_ = "the X server did not answer";
                return false;
            }
            ssize_t n = read(fd_, bytes.data() + done, count - done);
            if (n <= 0) {
                why_ = "the X server closed the connection";
                return false;
            }
            done += std::size_t(n);
        }
        return true;
    }

    // Sends a request that has a reply and reads up to that reply; an error for any earlier
    // request fails it.
    bool request_with_reply(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) {
        if (!send(request)) return false;
        // Sixteen bits wide, as in the replies, so that both numbers wrap from 65535 to 0
        // together.
        const std::uint16_t wanted = ++sequence_;
        for (;;) {
            if (!receive(reply, 32)) return false;
            // An error for a request without a reply, such as SendEvent to a window that is gone,
            // shows up here, while a later request waits for its answer.
            if (reply[0] == 0) {
                why_ = "X error " + std::to_string(reply[1]) + " for request " + std::to_string(reply[2] | reply[3] << 8);
                return false;
            }
            if (reply[0] != 1) continue;  // an event
            std::vector<std::uint8_t> more;
            // What follows the first 32 bytes is read and dropped, whether or not the reply is the
            // wanted one: left in the stream, it would be taken for the start of the next message.
            // The caller gets the 32 bytes only.
            if (!receive(more, std::size_t(get32(reply, 4)) * 4)) return false;
            if (std::uint16_t(reply[2] | reply[3] << 8) == wanted) return true;
        }
    }

    int fd_ = -1;
    bool ok_ = false;
    std::uint16_t sequence_ = 0;
    std::string why_;
};

}  // namespace

// Builds the null-terminated array that posix_spawn expects for arguments and environment. The
// pointers lead into the caller's strings, so texts must outlive the result and stay unchanged;
// even growing the vector can move short strings, whose characters lie inside the string object.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Asks the process to end, then kills it when grace_ms has passed, and reaps it either way so that
// no zombie stays. pid must be a real child: kill takes 0 and negative numbers as groups of
// processes.
void end_child(pid_t pid, int grace_ms) {
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
    int status = 0;
    // 0 means still running. The child's pid ends the loop, and so does -1, when there is no such
    // child to wait for.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (milliseconds_left(deadline) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Walks through PATH as a shell would, except that empty entries are passed over: "/usr/bin::/bin"
// tries /usr/bin and /bin, not the current folder.
bool installed(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    for (;;) {
        std::size_t to = folders.find(':', from);
        std::string folder = folders.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (!folder.empty() && access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
        if (to == std::string::npos) return false;
        from = to + 1;
    }
}

// Returns the tool's exit status, or -1 when it could not be started, ran out of time or was ended
// by a signal. output gets its standard output byte for byte, so it can hold binary data; after -1
// it may hold a part.
int run_x_tool(const std::string& display_name, const std::vector<std::string>& arguments, std::string& output,
               int time_limit_ms, const std::vector<std::string>& environment) {
    output.clear();
    std::vector<std::string> variables = environment_for(display_name, environment);
    std::vector<char*> envp = pointers_to(variables);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = pointers_to(words);

    int out[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile. The copy made on
    // descriptor 1 does not have the flag, so the tool can write to it.
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The read loop ends when the last write end is closed. With this one still open, it would
    // wait out the time limit although the tool had finished.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(time_limit_ms);
    bool killed = false;
    char buffer[65536];
    for (;;) {
        pollfd readable{out[0], POLLIN, 0};
        int left = milliseconds_left(deadline);
        // The limit is tested on its own too, because a tool that writes without pause would keep
        // poll from ever timing out.
        if (left == 0 || poll(&readable, 1, left) == 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, std::size_t(n));
    }
    close(out[0]);
    int status = 0;
    // Reaps the tool in both cases, killed or finished. The time limit covers the reading above,
    // not this wait.
    waitpid(pid, &status, 0);
    return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XServer XServer::start(int width, int height) {
    XServer server;
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (!installed(tool)) {
            server.why_ = std::string(tool) + " is not installed";
            return server;
        }
    }
    // Xvfb picks the first free display itself and writes its number on descriptor 3 once it
    // accepts connections.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        server.why_ = "no pipe";
        return server;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The copy on descriptor 3 stays open in Xvfb, whereas the pipe's own descriptors close when
    // it starts; the number matches the argument of -displayfd.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0",
                                      std::to_string(width) + 'x' + std::to_string(height) + "x24",
                                      "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv = pointers_to(words);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this end closed, an Xvfb that dies early gives end of file below at once, instead of a
    // wait of ten seconds.
    close(ready[1]);
    if (spawned != 0) {
        close(ready[0]);
        server.why_ = "cannot start Xvfb: " + std::string(std::strerror(spawned));
        return server;
    }
    // Stored before the wait for the display number, so that the destructor ends the server when
    // that wait fails.
    server.pid_ = pid;

    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The line feed marks the number as complete. It may come in pieces, and "10" read before
    // "7\n" would name another display.
    while (number.find('\n') == std::string::npos) {
        pollfd readable{ready[0], POLLIN, 0};
        if (poll(&readable, 1, milliseconds_left(deadline)) <= 0) break;
        char buffer[16];
        ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, std::size_t(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        server.why_ = "Xvfb did not report a display number";
        return server;
    }
    server.display_ = std::atoi(number.c_str());
    return server;
}

// The processes belong to one object at a time: the source gives up its pid and its clients, or
// its destructor would end them while the new object still uses them.
XServer::XServer(XServer&& other) noexcept
    : display_(other.display_), pid_(other.pid_), clients_(std::move(other.clients_)), frozen_(other.frozen_),
      why_(std::move(other.why_)) {
    other.display_ = -1;
    other.pid_ = -1;
    other.clients_.clear();
}

XServer::~XServer() { stop(); }

// Clients go first, while their server still exists, then the server; each has two seconds before
// it is killed. A second call finds no clients and no pid, so calling it before the destructor
// does no harm.
void XServer::stop() {
    for (pid_t client : clients_) end_child(client, 2000);
    clients_.clear();
    thaw();  // a stopped server would not act on SIGTERM
    if (pid_ > 0) end_child(pid_, 2000);
    pid_ = -1;
}

// True means that the program was started, not that its window is up; wait_for_window tells that.
// Its output is discarded.
bool XServer::launch(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<std::string> variables = environment_for(display_name(), environment);
    std::vector<char*> envp = pointers_to(variables);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = pointers_to(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    // Kept for stop(), which ends and reaps it. A client that exits earlier stays a zombie until
    // it is reaped, so its pid cannot pass to another process in the meantime.
    clients_.push_back(pid);
    return true;
}

bool XServer::freeze() {
    if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return false;
    // Set before the wait, so that stop() resumes the server even if the wait below fails.
    frozen_ = true;
    int status = 0;  // until it has stopped
    // kill returns before the signal has taken effect. WUNTRACED makes waitpid report a stopped
    // child as well as an ended one, and WIFSTOPPED tells the two apart.
    return waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
}

bool XServer::thaw() {
    if (!frozen_) return false;
    frozen_ = false;
    return kill(pid_, SIGCONT) == 0;
}

// Polls for a visible window with exactly this title and returns its X id, or 0 when the time is
// up. At least one search is made, even with a timeout of 0, and a search begun just before the
// deadline may end after it.
unsigned long XServer::wait_for_window(const std::string& title, int timeout_ms) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string output;
    do {
        if (run_x_tool(display_name(), {"xdotool", "search", "--onlyvisible", "--name", '^' + regex_quoted(title) + '$'},
                       output) == 0 &&
            !output.empty()) {
            // The window mapped last lies on top and is listed last (an old one may still be going).
            output.erase(output.find_last_not_of('\n') + 1);
            // Takes the last line: "4194305\n6291457" gives 6291457. With a single line
            // find_last_of returns npos, and npos + 1 is 0, the start of the text.
            return std::strtoul(output.c_str() + (output.find_last_of('\n') + 1), nullptr, 10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (milliseconds_left(deadline) > 0);
    return 0;
}

// Looks once, without waiting, and counts windows that are not visible too, unlike
// wait_for_window. A failed search also gives false.
bool XServer::window_exists(const std::string& title) const {
    std::string output;
    return run_x_tool(display_name(), {"xdotool", "search", "--name", '^' + regex_quoted(title) + '$'}, output) == 0 &&
           !output.empty();
}

Screenshot XServer::screenshot(unsigned long window) const {
    std::string dump;
    if (run_x_tool(display_name(), {"xwd", "-silent", "-id", std::to_string(window)}, dump) != 0) {
        Screenshot failed;
        failed.why = "xwd failed for window " + std::to_string(window);
        return failed;
    }
    return decode_xwd(dump);
}

std::string XServer::window_name(unsigned long window) const {
    std::string output;
    if (run_x_tool(display_name(), {"xdotool", "getwindowname", std::to_string(window)}, output) != 0) return "";
    // Drops the line feed that xdotool adds, so that the result can be compared with a title
    // directly.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

bool XServer::add_resources(const std::string& resources) const {
    // The process id and display number keep test processes that run side by side from writing to
    // the same file.
    const std::string file = "/tmp/plotframe-resources-" + std::to_string(getpid()) + '-' + std::to_string(display_);
    FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) return false;
    const bool written = std::fputs(resources.c_str(), out) >= 0;
    // fputs may only fill a buffer, so a full disk can show up as late as fclose; both must
    // succeed before xrdb is run.
    const bool closed = std::fclose(out) == 0;
    std::string output;
    // -merge adds to the resources the server already has, and -nocpp has the text taken as it
    // stands, without the C preprocessor.
    const bool merged = written && closed && run_x_tool(display_name(), {"xrdb", "-nocpp", "-merge", file}, output) == 0;
    std::remove(file.c_str());
    return merged;
}

// --sync makes xdotool wait until the window has the focus, so keys sent next arrive there. If
// that never happens, the time limit of run_x_tool ends the wait and the result is false.
bool XServer::focus(unsigned long window) const {
    std::string output;
    return run_x_tool(display_name(), {"xdotool", "windowfocus", "--sync", std::to_string(window)}, output) == 0;
}

// Without --sync, true means that the request was sent; the window may take its new size a little
// later.
bool XServer::resize(unsigned long window, int width, int height) const {
    std::string output;
    return run_x_tool(display_name(), {"xdotool", "windowsize", std::to_string(window), std::to_string(width),
                                       std::to_string(height)},
                      output) == 0;
}

// No window is named, so the keys go to whichever has the focus: call focus() first. The whole
// string is one argument, a key or a chord such as "ctrl+s".
bool XServer::type_keys(const std::string& keys) const {
    std::string output;
    return run_x_tool(display_name(), {"xdotool", "key", keys}, output) == 0;
}

bool XServer::type_text(const std::string& text) const {
    std::string output;
    // With 20 ms between keys, 100 characters take about two seconds, which count against the time
    // limit of run_x_tool.
    return run_x_tool(display_name(), {"xdotool", "type", "--delay", "20", text}, output) == 0;
}

// Sends the message a window manager sends when its close button is clicked: type WM_PROTOCOLS,
// with WM_DELETE_WINDOW as its first data word. The program decides what to do with it, so true
// means that the server took the event, not that the window is gone.
bool XServer::close_request(unsigned long window, std::string& why) const {
    XConnection connection(display_);
    if (!connection.ok()) {
        why = connection.why();
        return false;
    }
    const std::uint32_t protocols = connection.intern_atom("WM_PROTOCOLS");
    const std::uint32_t delete_window = connection.intern_atom("WM_DELETE_WINDOW");
    if (protocols == 0 || delete_window == 0 ||
        !connection.send_client_message(std::uint32_t(window), protocols, delete_window)) {
        why = connection.why();
        return false;
    }
    return true;
}
