// window_driver.cpp — the SDL2 window: a 640 × 200 texture stretched over a 640 × 480 logical
// screen, and a wait that pumps window events while it watches one descriptor.
#include "graphics/drivers/window_driver.hpp"

#include <cstdlib>

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "base/palette.hpp"
#include "graphics/drivers/png_driver.hpp"

namespace {

constexpr int logical_width = 640;   // the canvas fills this 4:3 area; SDL letterboxes it
constexpr int logical_height = 480;
constexpr int event_slice_ms = 10;   // longest stretch spent in poll() between event pumps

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
};
SdlFunctions sdl;  // filled by load_sdl()

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Loads libSDL2 at the first call and looks up the functions above; false when the library or
// one of them is missing. The library then stays loaded until the process ends: the video and
// GL drivers that SDL loads in turn may leave exit handlers behind.
bool load_sdl() {
    static const bool loaded = [] {
        void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        const bool found = resolve(library, "SDL_SetHint", sdl.SetHint) &&
                           resolve(library, "SDL_Init", sdl.Init) &&
                           resolve(library, "SDL_Quit", sdl.Quit) &&
                           resolve(library, "SDL_GetCurrentVideoDriver", sdl.GetCurrentVideoDriver) &&
                           resolve(library, "SDL_GetDesktopDisplayMode", sdl.GetDesktopDisplayMode) &&
                           resolve(library, "SDL_CreateWindow", sdl.CreateWindow) &&
                           resolve(library, "SDL_DestroyWindow", sdl.DestroyWindow) &&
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
                           resolve(library, "SDL_PollEvent", sdl.PollEvent);
        if (!found) ::dlclose(library);
        return found;
    }();
    return loaded;
}

// The palette in the texture's pixel format, 0x00RRGGBB.
constexpr std::array<std::uint32_t, palette.size()> texture_colours = [] {
    std::array<std::uint32_t, palette.size()> result{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        result[i] = std::uint32_t(palette[i].r) << 16 | std::uint32_t(palette[i].g) << 8 | palette[i].b;
    return result;
}();

// The largest 4:3 start-up size that leaves a tenth of the desktop free on each axis
// (for the title bar, panels and the rest of the desktop).
void initial_size(int& width, int& height) {
    width = 640;
    height = 480;
    SDL_DisplayMode desktop;
    if (sdl.GetDesktopDisplayMode(0, &desktop) != 0) return;
    for (int w : {1280, 960}) {
        int h = w * 3 / 4;
        if (w * 10 <= desktop.w * 9 && h * 10 <= desktop.h * 9) {
            width = w;
            height = h;
            return;
        }
    }
}

// "<title>-YYYYMMDD-HHMMSS.png" at the current local time.
std::string snapshot_name(const std::string& title) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S.png", &local);
    return title + stamp;
}

}  // namespace

struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    Sdl() = default;
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;
    ~Sdl() {
        if (texture != nullptr) sdl.DestroyTexture(texture);
        if (renderer != nullptr) sdl.DestroyRenderer(renderer);
        if (window != nullptr) sdl.DestroyWindow(window);
        sdl.Quit();
    }
};

std::unique_ptr<Window> Window::open(const std::string& title, const Canvas& canvas) {
    // Only a desktop session counts as a display: without one SDL would fall back to drawing
    // on the Linux console itself (KMS/DRM), taking over the screen of a text terminal.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        return nullptr;
    if (!load_sdl()) return nullptr;
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays with the program
    sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest-neighbour scaling
    auto objects = std::make_unique<Sdl>();  // from here on, every way out ends in SDL_Quit
    if (sdl.Init(SDL_INIT_VIDEO) != 0) return nullptr;
    // A desktop that cannot be reached makes SDL fall back to the console's screen or to drawing
    // nowhere, where nobody would see the chart or press Enter in it. A driver asked for by name
    // in SDL_VIDEODRIVER is taken as it is.
    std::string_view video = sdl.GetCurrentVideoDriver() ? sdl.GetCurrentVideoDriver() : "";
    if (video != "x11" && video != "wayland" && !std::getenv("SDL_VIDEODRIVER")) return nullptr;

    int width, height;
    initial_size(width, height);
    objects->window = sdl.CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, SDL_WINDOW_RESIZABLE);
    if (objects->window == nullptr) return nullptr;
    objects->renderer = sdl.CreateRenderer(objects->window, -1, SDL_RENDERER_ACCELERATED);
    if (objects->renderer == nullptr)
        objects->renderer = sdl.CreateRenderer(objects->window, -1, SDL_RENDERER_SOFTWARE);
    if (objects->renderer == nullptr) return nullptr;
    if (sdl.RenderSetLogicalSize(objects->renderer, logical_width, logical_height) != 0) return nullptr;
    objects->texture = sdl.CreateTexture(objects->renderer, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, Canvas::width, Canvas::height);
    if (objects->texture == nullptr) return nullptr;
    sdl.SetTextureScaleMode(objects->texture, SDL_ScaleModeNearest);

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
        const std::uint8_t* source = canvas_.rows();
        for (int y = 0; y < Canvas::height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < Canvas::width; ++x) row[x] = texture_colours[*source++];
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

// Ctrl+S: a snapshot of the canvas in the current folder.
void Window::save_snapshot() {
    const std::string name = snapshot_name(title_);
    std::string why;
    if (write_png(canvas_, name, why))
        std::fprintf(stderr, "Chart saved to %s\n", name.c_str());
    else
        std::fprintf(stderr, "%s\n", why.c_str());
}

ChartEvent Window::wait(int watch_fd, int timeout_ms) {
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
                if (key.sym == SDLK_s && (key.mod & KMOD_CTRL) && !event.key.repeat) save_snapshot();
            }
        }
        if (redraw) present();

        // Then the descriptor, in short slices so the window stays responsive.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ChartEvent::timeout;
        const int slice = int(std::min<decltype(left)>(left, event_slice_ms));
        pollfd watched{watch_fd, POLLIN, 0};
        int ready = ::poll(&watched, watch_fd >= 0 ? 1 : 0, slice);
        if (ready < 0 && errno == EINTR) return ChartEvent::timeout;  // a signal: let the caller look
        if (ready > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR))) return ChartEvent::input_ready;
    }
}
