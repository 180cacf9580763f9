// sdl_window.cpp — the SDL2 window on X11: a 640 × 200 texture stretched over a logical screen the
// size of the view (1280 × 960, chart_view.hpp), and a wait that pumps window events while it
// watches one source.
#include "graphics/drivers/window/sdl_window.hpp"

#include <cstdlib>

#include <SDL.h>
// SDL_syswm.h brings Xlib's headers, whose window type is named Window like the class here.
#define Window XlibWindow
#include <SDL_syswm.h>
#undef Window

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "graphics/chart_view.hpp"
#include "graphics/drivers/window/window_picture.hpp"
#include "platform/environment.hpp"
#include "platform/shared_library.hpp"
#include "platform/wait.hpp"
#include "platform/wake_up.hpp"

namespace {

constexpr int logical_width = view_width;   // the canvas fills this 4:3 area; SDL letterboxes it
constexpr int logical_height = view_height;
// Longest sleep between event pumps where the display's socket is not known (a driver named in
// SDL_VIDEODRIVER other than x11).
constexpr int event_slice_ms = 10;

// SDL is loaded when the first window opens, not linked: linked, it and the 47 libraries it
// needs (X11, Wayland, sound, D-Bus, ...) would be loaded and relocated at every start, also by
// the headless runs that never use it.
struct SdlFunctions {
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_Init) Init;
    decltype(&SDL_Quit) Quit;
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&SDL_GetDesktopDisplayMode) GetDesktopDisplayMode;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_GetWindowSize) GetWindowSize;
    decltype(&SDL_CreateRenderer) CreateRenderer;
    decltype(&SDL_DestroyRenderer) DestroyRenderer;
    decltype(&SDL_RenderSetLogicalSize) RenderSetLogicalSize;
    decltype(&SDL_CreateTexture) CreateTexture;
    decltype(&SDL_DestroyTexture) DestroyTexture;
    decltype(&SDL_SetTextureScaleMode) SetTextureScaleMode;
    decltype(&SDL_LockTexture) LockTexture;
    decltype(&SDL_UnlockTexture) UnlockTexture;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&SDL_RenderClear) RenderClear;
    decltype(&SDL_RenderCopy) RenderCopy;
    decltype(&SDL_RenderPresent) RenderPresent;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_GetWindowWMInfo) GetWindowWMInfo;
};
SdlFunctions sdl;  // filled by load_sdl()

// Loads libSDL2 at the first call and looks up the functions above; false when the library or
// one of them is missing. The library then stays loaded until the process ends: the video and
// GL drivers that SDL loads in turn may leave exit handlers behind.
bool load_sdl() {
    static const bool loaded = [] {
        SharedLibrary library = load_library("libSDL2-2.0.so.0");
        if (library == nullptr) return false;
        const bool found = resolve(library, "SDL_SetHint", sdl.SetHint) &&
                           resolve(library, "SDL_Init", sdl.Init) &&
                           resolve(library, "SDL_Quit", sdl.Quit) &&
                           resolve(library, "SDL_GetCurrentVideoDriver", sdl.GetCurrentVideoDriver) &&
                           resolve(library, "SDL_GetDesktopDisplayMode", sdl.GetDesktopDisplayMode) &&
                           resolve(library, "SDL_CreateWindow", sdl.CreateWindow) &&
                           resolve(library, "SDL_DestroyWindow", sdl.DestroyWindow) &&
                           resolve(library, "SDL_GetWindowSize", sdl.GetWindowSize) &&
                           resolve(library, "SDL_CreateRenderer", sdl.CreateRenderer) &&
                           resolve(library, "SDL_DestroyRenderer", sdl.DestroyRenderer) &&
                           resolve(library, "SDL_RenderSetLogicalSize", sdl.RenderSetLogicalSize) &&
                           resolve(library, "SDL_CreateTexture", sdl.CreateTexture) &&
                           resolve(library, "SDL_DestroyTexture", sdl.DestroyTexture) &&
                           resolve(library, "SDL_SetTextureScaleMode", sdl.SetTextureScaleMode) &&
                           resolve(library, "SDL_LockTexture", sdl.LockTexture) &&
                           resolve(library, "SDL_UnlockTexture", sdl.UnlockTexture) &&
                           resolve(library, "SDL_SetRenderDrawColor", sdl.SetRenderDrawColor) &&
                           resolve(library, "SDL_RenderClear", sdl.RenderClear) &&
                           resolve(library, "SDL_RenderCopy", sdl.RenderCopy) &&
                           resolve(library, "SDL_RenderPresent", sdl.RenderPresent) &&
                           resolve(library, "SDL_PollEvent", sdl.PollEvent) &&
                           resolve(library, "SDL_GetWindowWMInfo", sdl.GetWindowWMInfo);
        if (!found) unload_library(library);
        return found;
    }();
    return loaded;
}

// The display's connection, so that a wait can sleep on its socket until the server has
// something to say. The client library, libX11, is the one SDL uses, found among the libraries
// already loaded, never loaded by us.
struct DisplaySocket {
    WaitSource source = WaitSource::none;       // none: not known, the wait sleeps in short slices
    int longest_sleep_ms = event_slice_ms;      // -1: as long as the caller allows
    SharedLibrary library = nullptr;            // our reference to the client library
    Display* x11 = nullptr;
    decltype(&XPending) x_pending = nullptr;

    // Sends the requests still buffered; true when events came in meanwhile and wait in the
    // client library's queue, where the socket no longer shows them.
    bool events_waiting() const { return x11 != nullptr && x_pending(x11) > 0; }
};

template <typename Function>
bool resolve_loaded(SharedLibrary& library, const char* library_name, const char* name, Function& function) {
    if (library == nullptr) library = find_loaded_library(library_name);
    return library != nullptr && resolve(library, name, function);
}

// The socket of the window's display connection; no source when the video driver is not X11 or
// its client library cannot be found.
DisplaySocket display_socket(SDL_Window* window) {
    DisplaySocket result;
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (sdl.GetWindowWMInfo(window, &info) != SDL_TRUE) return result;
    if (info.subsystem == SDL_SYSWM_X11) {
        int (*connection_number)(Display*) = nullptr;
        if (resolve_loaded(result.library, "libX11.so.6", "XConnectionNumber", connection_number) &&
            resolve_loaded(result.library, "libX11.so.6", "XPending", result.x_pending)) {
            result.x11 = info.info.x11.display;
            result.source = descriptor_source(connection_number(result.x11));
            result.longest_sleep_ms = -1;
        }
    }
    return result;
}

// What SDL finds in the environment while it starts, for as long as the object lives; the
// variables are given back as they were afterwards.
// - SDL connects to the D-Bus session bus at start; without an address libdbus would fork
//   dbus-launch to start a bus. The window needs nothing from the bus: an address of an unknown
//   kind makes the connection fail at once. A bus address that is given is used.
// - On X11, Xlib's input method reads the locale's whole compose table at start (some 12 ms, a
//   quarter of the time to the first frame). Compose sequences only make text, and the window
//   reads keys, not text: the table read is an empty one. (xkbcommon, which a driver named in
//   SDL_VIDEODRIVER may read it with, takes /dev/null for a fault and says so on standard error.)
class StartEnvironment {
public:
    explicit StartEnvironment(bool x11) {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) replace(bus_, "DBUS_SESSION_BUS_ADDRESS", "disabled:");
        if (x11) replace(compose_, "XCOMPOSEFILE", "/dev/null");
    }
    ~StartEnvironment() {
        give_back(bus_, "DBUS_SESSION_BUS_ADDRESS");
        give_back(compose_, "XCOMPOSEFILE");
    }
    StartEnvironment(const StartEnvironment&) = delete;
    StartEnvironment& operator=(const StartEnvironment&) = delete;

private:
    struct Saved {
        bool replaced = false;
        std::optional<std::string> value;  // nullopt: the variable was not set
    };
    static void replace(Saved& saved, const char* name, const char* value) {
        if (const char* old = std::getenv(name)) saved.value = old;
        saved.replaced = set_environment(name, value);
    }
    static void give_back(const Saved& saved, const char* name) {
        if (!saved.replaced) return;
        if (saved.value) set_environment(name, saved.value->c_str());
        else unset_environment(name);
    }
    Saved bus_, compose_;
};

// The window's size at start, for the desktop SDL sees.
WindowSize initial_size() {
    SDL_DisplayMode desktop;
    if (sdl.GetDesktopDisplayMode(0, &desktop) != 0) return initial_window_size(0, 0);
    return initial_window_size(desktop.w, desktop.h);
}

}  // namespace

struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    DisplaySocket display;

    Sdl() = default;
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;
    ~Sdl() {
        if (texture != nullptr) sdl.DestroyTexture(texture);
        if (renderer != nullptr) sdl.DestroyRenderer(renderer);
        if (window != nullptr) sdl.DestroyWindow(window);
        sdl.Quit();
        if (display.library != nullptr) unload_library(display.library);
    }

    // The renderer's logical screen and the canvas's texture on a renderer just made.
    bool prepare_renderer() {
        if (renderer == nullptr || sdl.RenderSetLogicalSize(renderer, logical_width, logical_height) != 0) return false;
        texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, Canvas::width,
                                    Canvas::height);
        if (texture == nullptr) return false;
        sdl.SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        return true;
    }
};

namespace {

// The video driver SDL is to start: x11 where DISPLAY is set, else none. Left to itself SDL
// would try Wayland after a display that does not answer (libwayland then prints its own
// complaint about XDG_RUNTIME_DIR), and then the console's screen or drawing nowhere, where
// nobody would see the chart or press Enter in it. A driver named in SDL_VIDEODRIVER is the one
// SDL takes whatever the hint says; wayland is left to the program's own client
// (wayland_window.hpp).
std::string video_driver() {
    if (const char* named = std::getenv("SDL_VIDEODRIVER")) return std::string_view(named) == "wayland" ? "" : named;
    return std::getenv("DISPLAY") != nullptr ? "x11" : "";
}

}  // namespace

std::unique_ptr<Window> Window::open(const std::string& title, const Canvas& canvas) {
    // Only a desktop session counts as a display: without one SDL would fall back to drawing
    // on the Linux console itself (KMS/DRM), taking over the screen of a text terminal.
    const std::string driver = video_driver();
    if (driver.empty() || !load_sdl()) return nullptr;
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays with the program
    sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest-neighbour scaling

    auto objects = std::make_unique<Sdl>();  // from here on, every way out ends in SDL_Quit
    sdl.SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    {
        StartEnvironment start(driver == "x11");  // SDL starts in that environment
        if (sdl.Init(SDL_INIT_VIDEO) != 0) return nullptr;
    }
    // A 640 × 200 picture needs no GPU: the software renderer draws it at once, where an
    // accelerated one would first set up OpenGL (with a software GL, LLVM and a pool of threads)
    // and replace the window by one for OpenGL. It draws into the window's shared-memory image.
    const std::string_view video = sdl.GetCurrentVideoDriver() ? sdl.GetCurrentVideoDriver() : "";
    if (video == "x11") {
        sdl.SetHint(SDL_HINT_RENDER_DRIVER, "software");
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }

    const WindowSize size = initial_size();
    objects->window = sdl.CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       size.width, size.height, SDL_WINDOW_RESIZABLE);
    if (objects->window == nullptr) return nullptr;
    objects->display = display_socket(objects->window);
    objects->renderer = sdl.CreateRenderer(objects->window, -1, 0);  // the first that works, the hint's first
    if (!objects->prepare_renderer()) return nullptr;

    std::unique_ptr<Window> result(new Window(title, canvas));
    result->sdl_ = std::move(objects);
    return result;
}

Window::Window(const std::string& title, const Canvas& canvas) : title_(title), canvas_(canvas) {}

Window::~Window() = default;

void Window::present() {
    // Upload: each colour number becomes its palette colour.
    void* pixels;
    int pitch;
    if (sdl.LockTexture(sdl_->texture, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < Canvas::height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < Canvas::width; ++x) row[x] = window_colours[canvas_.pixel(x, y)];
        }
        sdl.UnlockTexture(sdl_->texture);
    }

    // Render: black bars around the 4:3 picture, the canvas stretched over all of it.
    const SDL_Rect screen{0, 0, logical_width, logical_height};
    sdl.SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
    sdl.RenderClear(sdl_->renderer);
    sdl.RenderCopy(sdl_->renderer, sdl_->texture, nullptr, &screen);
    sdl.RenderPresent(sdl_->renderer);
}

ChartEvent Window::wait(WaitSource watch, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);

    for (;;) {
        // Window events first: they may end the wait or ask for the picture again.
        bool redraw = false;
        SDL_Event event;
        while (sdl.PollEvent(&event)) {
            if (event.type == SDL_QUIT) return ChartEvent::enter;
            if (event.type == SDL_WINDOWEVENT) {
                switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: return ChartEvent::enter;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: redraw = true; break;
                default: break;
                }
            } else if (event.type == SDL_RENDER_TARGETS_RESET) {
                redraw = true;
            } else if (event.type == SDL_KEYDOWN) {
                const SDL_Keysym& key = event.key.keysym;
                if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) return ChartEvent::enter;
                if (key.sym == SDLK_s && (key.mod & KMOD_CTRL) && !event.key.repeat)  // Ctrl+S: the chart as seen
                    save_snapshot_as_seen(canvas_, title_);
                if (key.sym == SDLK_t && (key.mod & KMOD_CTRL) && !event.key.repeat)  // Ctrl+T: the table behind it
                    return ChartEvent::save_table;
            }
        }
        if (redraw) {
            present();
            continue;  // drawing talks to the server, which may have sent events meanwhile
        }

        // Then sleep until the display or the watched source has something, a signal comes (also
        // one that came before the sleep: the wake-up holds it), or the time is up. SDL's queue is
        // empty now; what is left in the client library's queue is pumped first, as its socket no
        // longer shows it.
        const DisplaySocket& display = sdl_->display;
        if (display.events_waiting()) continue;
        int sleep_ms = display.longest_sleep_ms;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return ChartEvent::timeout;
            sleep_ms = int(sleep_ms < 0 ? left : std::min<decltype(left)>(left, sleep_ms));
        }
        const WaitSource sources[] = {watch, display.source, wake_up_source()};  // none is skipped
        const WaitResult result = wait_for_sources(sources, sleep_ms);
        if (result.broken_by_signal || result.ready(2)) return ChartEvent::signal;  // the caller looks, and clears it
        if (result.ready(0)) return ChartEvent::input_ready;
    }
}
