// sdl_window.cpp — the SDL2 window on X11: the picture of window_picture.hpp drawn into the
// window's own surface at its size in device pixels, the size at start following the desktop's
// scale, and a wait that pumps window events while it watches one source.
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
#include <vector>

#include "graphics/chart_view.hpp"
#include "graphics/drivers/window/window_notice.hpp"
#include "graphics/drivers/window/window_picture.hpp"
#include "platform/environment.hpp"
#include "platform/shared_library.hpp"
#include "platform/wait.hpp"
#include "platform/wake_up.hpp"

namespace {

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
    decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex;
    decltype(&SDL_SetWindowSize) SetWindowSize;
    decltype(&SDL_SetWindowPosition) SetWindowPosition;
    decltype(&SDL_SetWindowTitle) SetWindowTitle;
    decltype(&SDL_ShowWindow) ShowWindow;
    decltype(&SDL_GetWindowSurface) GetWindowSurface;
    decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface;
    decltype(&SDL_ConvertPixels) ConvertPixels;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_GetWindowWMInfo) GetWindowWMInfo;
};
SdlFunctions sdl;  // filled by load_sdl()

// Loads libSDL2 at the first call and looks up the functions above; false when the library or
// one of them is missing. The library then stays loaded until the process ends: the video and
// GL drivers that SDL loads in turn may leave exit handlers behind.
bool load_sdl() {
    static const bool loaded = load_library_with("libSDL2-2.0.so.0", [](SharedLibrary library) {
        return resolve(library, "SDL_SetHint", sdl.SetHint) &&
               resolve(library, "SDL_Init", sdl.Init) &&
               resolve(library, "SDL_Quit", sdl.Quit) &&
               resolve(library, "SDL_GetCurrentVideoDriver", sdl.GetCurrentVideoDriver) &&
               resolve(library, "SDL_GetDisplayUsableBounds", sdl.GetDisplayUsableBounds) &&
               resolve(library, "SDL_CreateWindow", sdl.CreateWindow) &&
               resolve(library, "SDL_DestroyWindow", sdl.DestroyWindow) &&
               resolve(library, "SDL_GetWindowDisplayIndex", sdl.GetWindowDisplayIndex) &&
               resolve(library, "SDL_SetWindowSize", sdl.SetWindowSize) &&
               resolve(library, "SDL_SetWindowPosition", sdl.SetWindowPosition) &&
               resolve(library, "SDL_SetWindowTitle", sdl.SetWindowTitle) &&
               resolve(library, "SDL_ShowWindow", sdl.ShowWindow) &&
               resolve(library, "SDL_GetWindowSurface", sdl.GetWindowSurface) &&
               resolve(library, "SDL_UpdateWindowSurface", sdl.UpdateWindowSurface) &&
               resolve(library, "SDL_ConvertPixels", sdl.ConvertPixels) &&
               resolve(library, "SDL_PollEvent", sdl.PollEvent) &&
               resolve(library, "SDL_GetWindowWMInfo", sdl.GetWindowWMInfo);
    }) != nullptr;
    return loaded;
}

// The display's connection, so that a wait can sleep on its socket until the server has
// something to say, and the window on it, whose title is set here. The client library, libX11,
// is the one SDL uses, found among the libraries already loaded, never loaded by us.
struct DisplaySocket {
    WaitSource source = WaitSource::none;       // none: not known, the wait sleeps in short slices
    int longest_sleep_ms = event_slice_ms;      // -1: as long as the caller allows
    SharedLibrary library = nullptr;            // our reference to the client library
    Display* x11 = nullptr;
    XlibWindow window = 0;
    decltype(&XPending) x_pending = nullptr;
    decltype(&XInternAtom) x_intern_atom = nullptr;
    decltype(&XChangeProperty) x_change_property = nullptr;
    const char* resources = nullptr;            // the X resources' text, as the server had it at connection

    // Sends the requests still buffered; true when events came in meanwhile and wait in the
    // client library's queue, where the socket no longer shows them.
    bool events_waiting() const { return x11 != nullptr && x_pending(x11) > 0; }

    // The window's title in UTF-8, as the window manager reads it (_NET_WM_NAME) and as older
    // tools read it (WM_NAME); sent with the next wait. SDL would convert it to the C library's
    // locale, which is "C" in this program, and lose every character that is not ASCII.
    // False where the connection is not known.
    bool set_title(const std::string& title) const {
        if (x11 == nullptr || x_change_property == nullptr) return false;
        const Atom utf8 = x_intern_atom(x11, "UTF8_STRING", False);
        const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
        for (const char* name : {"_NET_WM_NAME", "WM_NAME"})
            x_change_property(x11, window, x_intern_atom(x11, name, False), utf8, 8, PropModeReplace, bytes, int(title.size()));
        return true;
    }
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
            result.window = info.info.x11.window;
            result.source = descriptor_source(connection_number(result.x11));
            result.longest_sleep_ms = -1;
            char* (*resource_text)(Display*) = nullptr;
            if (resolve_loaded(result.library, "libX11.so.6", "XResourceManagerString", resource_text))
                result.resources = resource_text(result.x11);
            if (!resolve_loaded(result.library, "libX11.so.6", "XInternAtom", result.x_intern_atom) ||
                !resolve_loaded(result.library, "libX11.so.6", "XChangeProperty", result.x_change_property))
                result.x_change_property = nullptr;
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

// The window's size at start: the view at the desktop's scale, as GTK and Qt programs on the same
// desktop take it, fitted to the part of the window's screen that panels leave free.
WindowSize initial_size(SDL_Window* window, const DisplaySocket& display) {
    const int scale = desktop_scale(display.resources, std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"));
    SDL_Rect usable;
    if (sdl.GetDisplayUsableBounds(std::max(sdl.GetWindowDisplayIndex(window), 0), &usable) != 0)
        return initial_window_size(0, 0, scale);
    return initial_window_size(usable.w, usable.h, scale);
}

}  // namespace

struct Window::Sdl {
    SDL_Window* window = nullptr;
    DisplaySocket display;
    std::vector<std::uint32_t> converted;  // the picture, where the window's surface has another pixel format

    Sdl() = default;
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;
    ~Sdl() {
        if (window != nullptr) sdl.DestroyWindow(window);
        sdl.Quit();
        if (display.library != nullptr) unload_library(display.library);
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

    auto objects = std::make_unique<Sdl>();  // from here on, every way out ends in SDL_Quit
    sdl.SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    {
        StartEnvironment start(driver == "x11");  // SDL starts in that environment
        if (sdl.Init(SDL_INIT_VIDEO) != 0) return nullptr;
    }
    // A 640 × 200 picture needs no GPU: the program draws it into the window's surface, which on
    // X11 is the server's shared-memory image (an OpenGL renderer would first set up OpenGL, with
    // a software GL, LLVM and a pool of threads, and replace the window by one for OpenGL). The
    // hint keeps SDL from making that surface a texture of such a renderer.
    const std::string_view video = sdl.GetCurrentVideoDriver() ? sdl.GetCurrentVideoDriver() : "";
    if (video == "x11") sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    // Made hidden: its size depends on the display's resources, known once it is connected.
    objects->window = sdl.CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       view_width, view_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (objects->window == nullptr) return nullptr;
    objects->display = display_socket(objects->window);
    const WindowSize size = initial_size(objects->window, objects->display);
    sdl.SetWindowSize(objects->window, size.width, size.height);
    sdl.SetWindowPosition(objects->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    sdl.ShowWindow(objects->window);
    if (sdl.GetWindowSurface(objects->window) == nullptr) return nullptr;

    std::unique_ptr<Window> result(new Window(title, canvas));
    result->sdl_ = std::move(objects);
    return result;
}

Window::Window(const std::string& title, const Canvas& canvas) : title_(title), canvas_(canvas), notice_(title) {}

Window::~Window() = default;

void Window::present() {
    SDL_Surface* surface = sdl.GetWindowSurface(sdl_->window);  // made again when the size changed
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {  // 0x00RRGGBB, as the picture is drawn
        draw_window_picture(canvas_, static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                            surface->pitch / 4);
    } else {
        std::vector<std::uint32_t>& picture = sdl_->converted;
        picture.resize(std::size_t(surface->w) * std::size_t(surface->h));
        draw_window_picture(canvas_, picture.data(), surface->w, surface->h, surface->w);
        sdl.ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, picture.data(), surface->w * 4,
                          surface->format->format, surface->pixels, surface->pitch);
    }
    sdl.UpdateWindowSurface(sdl_->window);
}

void Window::notify(const std::string& message) {
    notice_.show(message);
    show_title(notice_.title());
}

void Window::show_title(const std::string& title) {
    if (!sdl_->display.set_title(title)) sdl.SetWindowTitle(sdl_->window, title.c_str());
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
                    notify(save_snapshot_as_seen(canvas_, title_));
                if (key.sym == SDLK_t && (key.mod & KMOD_CTRL) && !event.key.repeat)  // Ctrl+T: the table behind it
                    return ChartEvent::save_table;
            }
        }
        if (notice_.ended()) show_title(notice_.title());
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
        sleep_ms = notice_.wait_limit(sleep_ms);  // woken once to give the title back
        const WaitSource sources[] = {watch, display.source, wake_up_source()};  // none is skipped
        const WaitResult result = wait_for_sources(sources, sleep_ms);
        if (result.broken_by_signal || result.ready(2)) return ChartEvent::signal;  // the caller looks, and clears it
        if (result.ready(0)) return ChartEvent::input_ready;
    }
}
