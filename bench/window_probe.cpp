// window_probe — how soon a program's chart window shows the chart, and what the waiting chart
// costs afterwards: an X client that starts the program on the display named by DISPLAY and
// watches the screen for the chart's colours.
//
// Usage:  DISPLAY=:5 window_probe [--wait seconds] [--in-window id] program [dialogue]
// With --in-window the program's window is shown inside that X window, a nested Wayland
// compositor's output (weston's x11 backend): the probe watches it instead of the windows that
// are mapped, and starts the program without DISPLAY, so that it takes the compositor that
// WAYLAND_DISPLAY names; it starts the program only once that window no longer shows a chart
// (the previous run's).
// Prints one line:
//   mapped_ms=… first_frame_ms=… threads=… [wakeups_per_s=…] status=…
// mapped_ms is the time from fork() to the program's window being mapped (-1 with --in-window),
// first_frame_ms to the
// arrival of the first picture of that window that shows the chart's colours (light cyan
// background, light magenta frame, red curves and titles; the pictures are taken one after
// the other, each a few milliseconds, so this is at most that much late); threads is the program's thread count at that moment.
// With --wait the probe then leaves the waiting chart alone for the given seconds and counts
// its context switches (voluntary and not, every thread, /proc/<pid>/task/*/status): each one
// is the program waking up. Then it types Enter on the program's input and closes it.
// The dialogue (with C escapes \n) is written to the program's input at once, as typed ahead.
// Exit status 0, or 1 when the program did not start, show the chart within 10 s or end with
// status 0 within 5 s after Enter. The display should be a private one (Xvfb): every newly
// mapped top-level window is taken for the program's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "base/palette.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool x_error_seen = false;
int note_x_error(Display*, XErrorEvent*) {
    x_error_seen = true;  // the window went away between the map and the look: wait for the next
    return 0;
}

// The window's picture as the server has it, through shared memory where the server offers it
// (a 1280 × 960 picture then takes about a millisecond, through the socket over ten).
class Picture {
public:
    explicit Picture(Display* display) : display_(display), shared_(XShmQueryExtension(display)) {}
    ~Picture() { release(); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The window's pixels now; nullptr when the window is gone.
    XImage* take(Window window) {
        XWindowAttributes attributes;
        x_error_seen = false;
        if (!XGetWindowAttributes(display_, window, &attributes) || x_error_seen) return nullptr;
        if (!shared_) {
            release();
            image_ = XGetImage(display_, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                               AllPlanes, ZPixmap);
            return x_error_seen ? nullptr : image_;
        }
        if (image_ == nullptr || image_->width != attributes.width || image_->height != attributes.height) {
            release();
            image_ = XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                                     &segment_, unsigned(attributes.width), unsigned(attributes.height));
            if (image_ == nullptr) return nullptr;
            segment_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * unsigned(image_->height),
                                    IPC_CREAT | 0600);
            segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
            segment_.readOnly = False;
            XShmAttach(display_, &segment_);
            XSync(display_, False);
            shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        }
        if (!XShmGetImage(display_, window, image_, 0, 0, AllPlanes) || x_error_seen) return nullptr;
        return image_;
    }

private:
    void release() {
        if (image_ == nullptr) return;
        if (shared_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
            shmdt(segment_.shmaddr);
            image_->data = nullptr;
        }
        XDestroyImage(image_);
        image_ = nullptr;
    }

    Display* display_;
    bool shared_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};

// A colour of the programs' palette as the X server's 0xRRGGBB.
constexpr unsigned long rgb_of(int colour) {
    return (unsigned long)palette[colour].r << 16 | (unsigned long)palette[colour].g << 8 | palette[colour].b;
}

// Whether the window shows the chart: mostly the light cyan background (11), with some light
// magenta (13) and some red (4) in it. seen is when the server's picture of it arrived.
bool shows_the_chart(Picture& picture, Window window, Clock::time_point& seen) {
    const XImage* image = picture.take(window);
    seen = Clock::now();
    if (image == nullptr) return false;
    // A 24-bit TrueColor screen as Xvfb has it: 32 bits a pixel, 0x00RRGGBB. XGetPixel for
    // anything else.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    long cyan = 0, magenta = 0, red = 0;
    for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + long(y) * image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel =
                (direct ? row[x] : XGetPixel(const_cast<XImage*>(image), x, y)) & 0xFFFFFF;
            cyan += pixel == rgb_of(11);
            magenta += pixel == rgb_of(13);
            red += pixel == rgb_of(4);
        }
    }
    return cyan * 4 > long(image->width) * image->height && magenta > 0 && red > 0;
}

// Context switches of every thread of the process so far, and the number of threads.
void count_switches(pid_t pid, long& switches, int& threads) {
    switches = 0;
    threads = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) return;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        ++threads;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                switches += std::atol(line.c_str() + line.find(':') + 1);
    }
    closedir(folder);
}

std::string unescaped(const char* text) {
    std::string result;
    for (const char* c = text; *c; ++c) {
        if (*c == '\\' && c[1] == 'n') {
            result += '\n';
            ++c;
        } else {
            result += *c;
        }
    }
    return result;
}

// Waits up to timeout_ms for the child to end; its exit status, or -1.
int wait_for_end(pid_t pid, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int wait_seconds = 0;
    Window output = 0;  // a nested compositor's window; 0: none
    int first = 1;
    for (; first + 1 < argc; first += 2) {
        if (std::strcmp(argv[first], "--wait") == 0) wait_seconds = std::atoi(argv[first + 1]);
        else if (std::strcmp(argv[first], "--in-window") == 0) output = std::strtoul(argv[first + 1], nullptr, 0);
        else break;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: window_probe [--wait seconds] [--in-window id] program [dialogue]\n");
        return 2;
    }
    const char* program = argv[first];
    const std::string dialogue = argc > first + 1 ? unescaped(argv[first + 1]) : "";

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_probe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(note_x_error);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    signal(SIGPIPE, SIG_IGN);

    // A nested compositor's output may still show the last run's chart: the clock starts once it
    // no longer does, so that the first frame found is this run's.
    Picture picture(display);
    if (output != 0) {
        Clock::time_point seen;
        const Clock::time_point asked = Clock::now();
        while (shows_the_chart(picture, output, seen)) {
            if (milliseconds_since(asked) > 5000) {
                std::fprintf(stderr, "window_probe: the last chart is still on the output after 5 s\n");
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int input[2];
    if (pipe(input) != 0) return 2;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        close(input[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (output != 0) unsetenv("DISPLAY");
        execl(program, program, static_cast<char*>(nullptr));
        std::perror(program);
        _exit(127);
    }
    close(input[0]);
    if (pid < 0 || write(input[1], dialogue.data(), dialogue.size()) != ssize_t(dialogue.size())) {
        std::fprintf(stderr, "window_probe: cannot start %s\n", program);
        return 1;
    }

    // The program's window: the first top-level window mapped, the last one should SDL replace it.
    Window window = output;
    double mapped_ms = -1, first_frame_ms = -1;
    while (milliseconds_since(start) < 10000) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (output == 0 && event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) {
                window = event.xmap.window;
                if (mapped_ms < 0) mapped_ms = milliseconds_since(start);
            }
        }
        Clock::time_point seen;
        if (window != 0 && shows_the_chart(picture, window, seen)) {
            first_frame_ms = std::chrono::duration<double, std::milli>(seen - start).count();
            break;
        }
        if (window == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    long switches = 0;
    int threads = 0;
    count_switches(pid, switches, threads);
    if (first_frame_ms < 0) {
        std::fprintf(stderr, "window_probe: %s showed no chart within 10 s\n", program);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return 1;
    }

    double wakeups_per_second = -1;
    if (wait_seconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first frame's aftermath
        long before = 0, after = 0;
        int ignored = 0;
        count_switches(pid, before, ignored);
        const Clock::time_point wait_start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(wait_seconds));
        count_switches(pid, after, ignored);
        wakeups_per_second = double(after - before) / (milliseconds_since(wait_start) / 1000);
    }

    // Enter closes the chart; the end of the input answers whatever comes after it.
    (void)!write(input[1], "\n", 1);
    close(input[1]);
    const int status = wait_for_end(pid, 5000);

    std::printf("mapped_ms=%.1f first_frame_ms=%.1f threads=%d", mapped_ms, first_frame_ms, threads);
    if (wakeups_per_second >= 0) std::printf(" wakeups_per_s=%.1f", wakeups_per_second);
    std::printf(" status=%d\n", status);
    return status == 0 ? 0 : 1;
}
