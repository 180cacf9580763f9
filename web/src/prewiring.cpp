// prewiring.cpp — for as long as the console and the graphics screen still call the system
// directly (read, poll, write and termios on the standard descriptors, and the Window class),
// this routes those calls to the browser's platform unit and chart driver. It goes once they
// reach the system only through platform.hpp and a chart driver.
//
// The terminal unit (terminal.cpp) is left out of this build: its mode switches are the platform
// unit's here, and its signal handling is repeated below.
#include <emscripten.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wasi/api.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "graphics/drivers/canvas_driver.hpp"
#include "graphics/drivers/window_driver.hpp"
#include "process/exit_path.hpp"
#include "process/platform.hpp"
#include "process/terminal.hpp"
#include "console/writer.hpp"

// The terminal unit's signal handling.
namespace {
volatile sig_atomic_t interrupt_arrived = 0;
void note_interrupt(int) { interrupt_arrived = 1; }
}  // namespace

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void check_interrupt() {
    if (interrupt_arrived) end_on_ctrl_c();
}

void end_on_ctrl_c() {
    interrupt_arrived = 0;
    write_ctrl_c_notice();
    exit_program(255);
}

// The system calls on the standard descriptors.
extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    if (fd == STDIN_FILENO) return read_input(static_cast<char*>(buffer), size);
    __wasi_iovec_t piece{static_cast<std::uint8_t*>(buffer), size};
    size_t n = 0;
    if (__wasi_errno_t error = __wasi_fd_read(fd, &piece, 1, &n)) {
        errno = error;
        return -1;
    }
    return ssize_t(n);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    std::string_view text(static_cast<const char*>(bytes), size);
    if (fd == STDOUT_FILENO) return write_standard_output(text) ? ssize_t(size) : -1;
    if (fd == STDERR_FILENO) return write_standard_error(text) ? ssize_t(size) : -1;
    __wasi_ciovec_t piece{static_cast<const std::uint8_t*>(bytes), size};
    size_t n = 0;
    if (__wasi_errno_t error = __wasi_fd_write(fd, &piece, 1, &n)) {
        errno = error;
        return -1;
    }
    return ssize_t(n);
}

int poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
    if (count == 0) return 0;
    fds[0].revents = 0;
    switch (wait_for_input(timeout_ms)) {
        case InputReadiness::ready: fds[0].revents = POLLIN; return 1;
        case InputReadiness::timeout: return 0;
        case InputReadiness::interrupted: errno = EINTR; return -1;
    }
    return 0;
}

int isatty(int fd) { return fd <= STDERR_FILENO ? 1 : 0; }

int tcgetattr(int, struct termios* settings) {
    std::memset(settings, 0, sizeof *settings);
    settings->c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    return 0;
}

int tcsetattr(int, int, const struct termios* settings) {
    if (!(settings->c_lflag & ISIG)) enter_key_mode();
    else if (!(settings->c_lflag & ICANON)) enter_key_test_mode();
    else leave_key_mode();
    return 0;
}

int ioctl(int fd, int request, ...) {
    if (request != TIOCGWINSZ || fd > STDERR_FILENO) {
        errno = ENOTTY;
        return -1;
    }
    va_list arguments;
    va_start(arguments, request);
    auto* size = va_arg(arguments, winsize*);
    va_end(arguments);
    TerminalSize terminal = terminal_size();
    size->ws_row = static_cast<unsigned short>(terminal.rows);
    size->ws_col = static_cast<unsigned short>(terminal.columns);
    return 0;
}

}  // extern "C"

// The program's name, which the graphics screen titles its chart with: the page gives it.
EM_JS(char*, page_program_name, (), { return allocateUTF8(Module.thisProgram); });
namespace {
const bool named = [] {
    program_invocation_short_name = page_program_name();
    return true;
}();
}  // namespace

// The window as the graphics screen knows it, on the page's chart driver.
struct Window::Sdl {
    std::unique_ptr<ChartDriver> driver;
};

std::unique_ptr<Window> Window::open(const std::string& title, const Canvas& canvas) {
    std::unique_ptr<Window> window(new Window(title, canvas));
    window->sdl_ = std::make_unique<Sdl>();
    window->sdl_->driver = open_canvas_driver({title, canvas});
    return window;
}

Window::Window(const std::string& title, const Canvas& canvas) : title_(title), canvas_(canvas) {}

Window::~Window() {
    std::string why;
    if (sdl_) sdl_->driver->close(why);
}

void Window::present() { sdl_->driver->show(); }

WaitEvent Window::wait(int watch_fd, int timeout_ms) {
    switch (sdl_->driver->wait(watch_fd, timeout_ms)) {
        case ChartEvent::input_ready: return WaitEvent::input_ready;
        case ChartEvent::enter: return WaitEvent::enter;
        case ChartEvent::timeout: break;
    }
    return WaitEvent::timeout;
}
