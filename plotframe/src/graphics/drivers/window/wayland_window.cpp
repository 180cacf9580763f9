// wayland_window.cpp — the client: the compositor's globals and screens, the window's surfaces,
// its configures, and the wait. The protocols' requests are spoken as wayland_protocol.hpp says,
// the pictures are wayland_buffers.hpp's, the title bar and the pointer wayland_frame.hpp's, the
// keys wayland_keys.hpp's, the scale and the start-up size wayland_screens.hpp's.
//
// One surface, the toplevel's, with one buffer: the picture alone where the compositor draws the
// title bar; where the program draws it, the frame (bar and margin) with the picture drawn into
// it below the bar. So the compositor, which places the toplevel's surface inside the screen,
// places the bar there too (a bar on a subsurface above the picture could start above the
// screen), and it reads one buffer, as much as a window of the picture's size: a frame buffer
// under a picture subsurface was read whole by weston, the area the picture hides as well, and
// took its first frame 4 ms longer than the picture alone.
#include "graphics/drivers/window/wayland_window.hpp"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-client-protocol.h"
#include "xdg-output-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/drivers/window/wayland_buffers.hpp"
#include "graphics/drivers/window/wayland_frame.hpp"
#include "graphics/drivers/window/wayland_keys.hpp"
#include "graphics/drivers/window/wayland_protocol.hpp"
#include "graphics/drivers/window/wayland_screens.hpp"
#include "graphics/drivers/window/window_notice.hpp"
#include "graphics/drivers/window/window_picture.hpp"
#include "platform/wake_up.hpp"

namespace {

constexpr std::uint32_t left_button = 0x110;  // BTN_LEFT, as the compositor passes it on

// A screen's objects and what they told.
struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* logical = nullptr;
    Screen screen;
};

}  // namespace

struct WaylandWindow::Client {
    std::string title;
    const Canvas& canvas;

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    zxdg_decoration_manager_v1* decoration_manager = nullptr;
    zxdg_output_manager_v1* output_manager = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractional_manager = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<Output*> entered;  // the outputs the window is on, the latest last
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;

    wl_surface* surface = nullptr;  // the toplevel's: the picture, or the frame with the picture in it
    wp_viewport* viewport = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    Buffers buffers;

    int width = 0, height = 0;                        // the picture's, logical
    int configured_width = 0, configured_height = 0;  // the toplevel's last configure, 0: ours to choose
    int bounds_width = 0, bounds_height = 0;          // the compositor's work area, 0 where not told
    int preferred_per_120 = 0;                        // the fractional scale asked for, 0: none
    std::uint32_t configure_serial = 0;
    bool configured = false, configure_to_answer = false;
    bool server_decorations = false;
    // What the surface shows: the canvas as it was at the last present(), at this size and scale,
    // with or without the frame and with this title in its bar; a configure that changes none of
    // them is answered without drawing again.
    bool canvas_shown = false;
    FrameSize shown_size{0, 0};
    SurfaceScale shown_scale;
    bool frame_drawn = false;
    std::string frame_title;

    KeyReader keys;
    std::vector<WindowKey> keys_pressed;  // since the wait last looked
    std::unique_ptr<PointerImage> pointer_image;
    wl_surface* pointer_surface = nullptr;
    double pointer_x = 0, pointer_y = 0;

    bool close_requested = false, redraw = false;
    WindowNotice notice;  // what Ctrl+S or Ctrl+T did, in the toplevel's title and the program's own bar

    Client(const std::string& window_title, const Canvas& shown)
        : title(window_title), canvas(shown), notice(window_title) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() {
        // The client's memory of each object; the compositor forgets them with the connection.
        pointer_image.reset();
        buffers = Buffers();
        for (const auto& screen : outputs)
            for (wl_proxy* object : {proxy(screen->logical), proxy(screen->output)})
                if (object != nullptr) wayland.proxy_destroy(object);
        for (wl_proxy* object :
             {proxy(fractional), proxy(decoration),
              proxy(toplevel), proxy(shell_surface), proxy(viewport), proxy(surface), proxy(pointer), proxy(keyboard),
              proxy(fractional_manager), proxy(viewporter), proxy(output_manager), proxy(decoration_manager), proxy(seat),
              proxy(shell), proxy(shm), proxy(compositor), proxy(registry)})
            if (object != nullptr) wayland.proxy_destroy(object);
        if (display != nullptr) wayland.display_disconnect(display);
    }

    // Dispatches the events read; false once the connection is broken.
    bool dispatch() { return wayland.display_dispatch_pending(display) >= 0; }

    // Sends what is buffered, then sleeps until the compositor, the watched source or the
    // signals' wake-up has something or sleep_ms has passed, and reads what the compositor sent
    // (dispatch() hands it out). broken: the connection is.
    WaitResult sleep(WaitSource watch, WaitSource signals, int sleep_ms, bool& broken) {
        if (wayland.display_prepare_read(display) != 0) return {};  // events already queued: dispatch first
        wayland.display_flush(display);
        const WaitSource sources[] = {watch, descriptor_source(wayland.display_get_fd(display)), signals};
        const WaitResult result = wait_for_sources(sources, sleep_ms);
        if (result.ready(1)) broken = wayland.display_read_events(display) < 0;
        else wayland.display_cancel_read(display);
        return result;
    }

    // Until the compositor has answered everything asked so far; false when the connection
    // broke. Signals do not end it: the wake-up stays for the waits that look at the signals
    // (a resize of the terminal is no reason to give up the window), and an ending signal ends
    // the program after its grace should the compositor not answer.
    bool roundtrip() {
        bool done = false;
        static constexpr wl_callback_listener answered = {
            .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
        auto* callback = request<wl_callback>(display, WL_DISPLAY_SYNC, &wl_callback_interface, nullptr);
        if (callback == nullptr) return false;
        listen(callback, answered, &done);
        bool broken = false;
        while (!broken && dispatch() && !done) sleep(WaitSource::none, WaitSource::none, -1, broken);
        wayland.proxy_destroy(proxy(callback));
        return done;
    }

    // --- the scale and the size ---

    // The screen the window is on: the one it entered last, else (before it is shown) the first.
    const Screen* screen() const {
        if (!entered.empty()) return &entered.back()->screen;
        return outputs.empty() ? nullptr : &outputs.front()->screen;
    }

    // The device pixels for the window's logical ones (wayland_screens.hpp).
    SurfaceScale scale() const { return surface_scale(screen(), preferred_per_120, viewporter != nullptr); }

    bool draws_frame() const { return !server_decorations; }

    // --- the surfaces ---

    // A viewport where the buffer is shown at a fractional scale; the buffer scale back to 1,
    // which the viewport's destination takes over.
    void keep_viewport(const SurfaceScale& at) {
        if (!at.by_viewport || viewport != nullptr || viewporter == nullptr) return;
        viewport = request<wp_viewport>(viewporter, WP_VIEWPORTER_GET_VIEWPORT, &wp_viewport_interface, nullptr, surface);
        if (viewport != nullptr && wayland.proxy_get_version(proxy(surface)) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
            request(surface, WL_SURFACE_SET_BUFFER_SCALE, nullptr, std::int32_t(1));
    }

    // The picture's part of the surface is opaque: the compositor need not draw what lies below.
    void mark_opaque(int x, int y) {
        auto* area = request<wl_region>(compositor, WL_COMPOSITOR_CREATE_REGION, &wl_region_interface, nullptr);
        if (area == nullptr) return;
        request(area, WL_REGION_ADD, nullptr, std::int32_t(x), std::int32_t(y), std::int32_t(width), std::int32_t(height));
        request(surface, WL_SURFACE_SET_OPAQUE_REGION, nullptr, area);
        destroy(area, WL_REGION_DESTROY);
    }

    void present() {
        redraw = false;
        const bool frame = draws_frame();
        if (configure_to_answer) {
            // The size the compositor asks for, the title bar's part taken off; 0: ours to keep.
            const int bar = frame ? bar_height : 0;
            if (configured_width > 0) width = configured_width;
            if (configured_height > bar) height = configured_height - bar;
            request(shell_surface, XDG_SURFACE_ACK_CONFIGURE, nullptr, configure_serial);
            configure_to_answer = false;
        }
        const SurfaceScale at = scale();
        keep_viewport(at);
        // The window's geometry: the bar and the picture, not the margin around them.
        if (frame)
            request(shell_surface, XDG_SURFACE_SET_WINDOW_GEOMETRY, nullptr, std::int32_t(resize_margin),
                    std::int32_t(resize_margin), std::int32_t(width), std::int32_t(height + bar_height));
        else
            request(shell_surface, XDG_SURFACE_SET_WINDOW_GEOMETRY, nullptr, 0, 0, std::int32_t(width), std::int32_t(height));

        const FrameSize size = frame ? frame_size(width, height) : FrameSize{width, height};
        const bool unchanged = canvas_shown && shown_size.width == size.width && shown_size.height == size.height &&
                               at == shown_scale && frame_drawn == frame && (!frame || frame_title == notice.title());
        // The margin is never drawn, only left as a new buffer's zeros: a buffer of the same size
        // drawn at another scale, or with the frame where it had none, may hold picture there.
        if (!unchanged && canvas_shown && (!(at == shown_scale) || frame_drawn != frame)) buffers = Buffers();
        Buffer* buffer = nullptr;
        if (unchanged ||
            !(buffer = buffers.next(shm, at.device(size.width), at.device(size.height), WL_SHM_FORMAT_ARGB8888))) {
            request(surface, WL_SURFACE_COMMIT, nullptr);  // the configure's answer, the picture as it was
            wayland.display_flush(display);
            return;
        }
        std::uint32_t* pixels = buffer->pixels();
        if (frame) {
            draw_frame(pixels, size, at, notice.title());
            pixels += std::size_t(at.device(frame_picture_y)) * std::size_t(buffer->width) + std::size_t(at.device(frame_picture_x));
        }
        draw_window_picture(canvas, pixels, at.device(width), at.device(height), buffer->width, opaque_alpha);
        if (frame) mark_opaque(frame_picture_x, frame_picture_y);
        else mark_opaque(0, 0);
        show(surface, viewport, *buffer, at, size.width, size.height);
        wayland.display_flush(display);
        canvas_shown = true;
        shown_size = size;
        shown_scale = at;
        frame_drawn = frame;
        frame_title = notice.title();
    }

    void scale_may_have_changed() {
        if (configured && !(scale() == shown_scale)) redraw = true;
    }

    // --- the compositor's events ---

    static Client& of(void* data) { return *static_cast<Client*>(data); }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        Client& c = of(data);
        const std::string_view kind = interface;
        // Each at the newest version whose events the listeners below handle, up to what the
        // window needs (buffer scale: wl_compositor 3; the work area: xdg_wm_base 4).
        auto take = [&](auto*& object, const wl_interface& type, std::uint32_t handled) {
            using Object = std::remove_reference_t<decltype(*object)>;
            if (object == nullptr) object = bind<Object>(registry, name, type, version, handled);
        };
        if (kind == wl_compositor_interface.name) take(c.compositor, wl_compositor_interface, 4);
        else if (kind == wl_shm_interface.name) take(c.shm, wl_shm_interface, 1);
        else if (kind == xdg_wm_base_interface.name) take(c.shell, xdg_wm_base_interface, 4);
        else if (kind == wl_seat_interface.name) take(c.seat, wl_seat_interface, 3);
        else if (kind == zxdg_decoration_manager_v1_interface.name)
            take(c.decoration_manager, zxdg_decoration_manager_v1_interface, 1);
        else if (kind == zxdg_output_manager_v1_interface.name) take(c.output_manager, zxdg_output_manager_v1_interface, 3);
        else if (kind == wp_viewporter_interface.name) take(c.viewporter, wp_viewporter_interface, 1);
        else if (kind == wp_fractional_scale_manager_v1_interface.name)
            take(c.fractional_manager, wp_fractional_scale_manager_v1_interface, 1);
        else if (kind == wl_output_interface.name) {
            auto screen = std::make_unique<Output>();
            if ((screen->output = bind<wl_output>(registry, name, wl_output_interface, version, 2)) == nullptr) return;
            listen(screen->output, output_listener, screen.get());
            c.watch_logical_size(*screen);
            c.outputs.push_back(std::move(screen));
        }
    }
    static void global_remove(void* data, wl_registry*, std::uint32_t) {
        // A screen unplugged: the compositor says the window left it first (wl_surface.leave);
        // its record stays until the end, unused.
        of(data).scale_may_have_changed();
    }
    static constexpr wl_registry_listener registry_listener = {.global = global, .global_remove = global_remove};

    void watch_logical_size(Output& screen) {
        if (output_manager == nullptr || screen.logical != nullptr) return;
        screen.logical = request<zxdg_output_v1>(output_manager, ZXDG_OUTPUT_MANAGER_V1_GET_XDG_OUTPUT,
                                                 &zxdg_output_v1_interface, nullptr, screen.output);
        if (screen.logical != nullptr) listen(screen.logical, logical_output_listener, &screen);
    }

    static const wl_output_listener output_listener;
    static const zxdg_output_v1_listener logical_output_listener;
    static const wl_surface_listener surface_listener;
    static const wp_fractional_scale_v1_listener fractional_listener;

    static constexpr xdg_wm_base_listener shell_listener = {
        .ping = [](void*, xdg_wm_base* wm_base, std::uint32_t serial) { request(wm_base, XDG_WM_BASE_PONG, nullptr, serial); }};

    // A device that goes (a keyboard unplugged, a virtual one ended) is let go, and taken anew
    // when it comes back.
    static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
        Client& c = of(data);
        const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD, pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (keyboard && c.keyboard == nullptr &&
            (c.keyboard = request<wl_keyboard>(seat, WL_SEAT_GET_KEYBOARD, &wl_keyboard_interface, nullptr)))
            listen(c.keyboard, keyboard_listener, &c);
        if (!keyboard && c.keyboard != nullptr) {
            c.release(c.keyboard, WL_KEYBOARD_RELEASE, WL_KEYBOARD_RELEASE_SINCE_VERSION);
            c.keys.forget();
        }
        if (pointer && c.pointer == nullptr &&
            (c.pointer = request<wl_pointer>(seat, WL_SEAT_GET_POINTER, &wl_pointer_interface, nullptr)))
            listen(c.pointer, pointer_listener, &c);
        if (!pointer && c.pointer != nullptr) {
            c.release(c.pointer, WL_POINTER_RELEASE, WL_POINTER_RELEASE_SINCE_VERSION);
            c.pointer_surface = nullptr;
        }
    }
    // A device's object let go: told to the compositor where the seat's version can say it.
    template <typename Device>
    void release(Device*& device, std::uint32_t opcode, int since) {
        if (wayland.proxy_get_version(proxy(device)) >= std::uint32_t(since)) destroy(device, opcode);
        else wayland.proxy_destroy(proxy(device));
        device = nullptr;
    }
    static constexpr wl_seat_listener seat_listener = {
        .capabilities = capabilities, .name = [](void*, wl_seat*, const char*) {}};

    static const wl_keyboard_listener keyboard_listener;

    static void button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
                       std::uint32_t state) {
        Client& c = of(data);
        if (button != left_button || state != WL_POINTER_BUTTON_STATE_PRESSED || !c.draws_frame() ||
            c.pointer_surface != c.surface)
            return;
        switch (frame_part(c.pointer_x, c.pointer_y, c.width, c.height)) {
        case FramePart::picture: break;
        case FramePart::close_button: c.close_requested = true; break;
        case FramePart::bar: request(c.toplevel, XDG_TOPLEVEL_MOVE, nullptr, c.seat, serial); break;
        case FramePart::edge:
            request(c.toplevel, XDG_TOPLEVEL_RESIZE, nullptr, c.seat, serial, edges_at(c.pointer_x, c.pointer_y, c.width, c.height));
            break;
        }
    }
    static const wl_pointer_listener pointer_listener;

    static const xdg_surface_listener shell_surface_listener;
    static const xdg_toplevel_listener toplevel_listener;
    static const zxdg_toplevel_decoration_v1_listener decoration_listener;
};

// The listeners, defined where Client is complete, since their handlers reach into it.
constexpr wl_output_listener WaylandWindow::Client::output_listener = {
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t) {},
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t mode_width, std::int32_t mode_height, std::int32_t) {
            if (flags & WL_OUTPUT_MODE_CURRENT) {
                static_cast<Output*>(data)->screen.mode_width = mode_width;
                static_cast<Output*>(data)->screen.mode_height = mode_height;
            }
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->screen.scale = std::max(1, factor); },
    .name = nullptr,
    .description = nullptr};

constexpr zxdg_output_v1_listener WaylandWindow::Client::logical_output_listener = {
    .logical_position = [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    .logical_size =
        [](void* data, zxdg_output_v1*, std::int32_t logical_width, std::int32_t logical_height) {
            static_cast<Output*>(data)->screen.logical_width = logical_width;
            static_cast<Output*>(data)->screen.logical_height = logical_height;
        },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {}};

constexpr wl_surface_listener WaylandWindow::Client::surface_listener = {
    .enter =
        [](void* data, wl_surface*, wl_output* output) {
            Client& c = of(data);
            for (const auto& screen : c.outputs)
                if (screen->output == output) c.entered.push_back(screen.get());
            c.scale_may_have_changed();
        },
    .leave =
        [](void* data, wl_surface*, wl_output* output) {
            Client& c = of(data);
            std::erase_if(c.entered, [&](const Output* screen) { return screen->output == output; });
            c.scale_may_have_changed();
        }};

constexpr wp_fractional_scale_v1_listener WaylandWindow::Client::fractional_listener = {
    .preferred_scale =
        [](void* data, wp_fractional_scale_v1*, std::uint32_t per_120) {
            of(data).preferred_per_120 = int(per_120);
            of(data).scale_may_have_changed();
        }};

constexpr wl_keyboard_listener WaylandWindow::Client::keyboard_listener = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t handle,
                 std::uint32_t size) { of(data).keys.take_keymap(format, handle, size); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
            Client& c = of(data);
            if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
            if (const WindowKey pressed = c.keys.pressed(key); pressed != WindowKey::none) c.keys_pressed.push_back(pressed);
        },
    .modifiers = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                    std::uint32_t locked, std::uint32_t group) { of(data).keys.take_modifiers(depressed, latched, locked, group); },
    .repeat_info = nullptr};

constexpr wl_pointer_listener WaylandWindow::Client::pointer_listener = {
    .enter =
        [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* entered, wl_fixed_t x, wl_fixed_t y) {
            Client& c = of(data);
            if (!c.pointer_image) c.pointer_image = std::make_unique<PointerImage>();
            c.pointer_image->set(pointer, serial, c.compositor, c.shm, (c.shown_scale.per_120 + 119) / 120);
            c.pointer_surface = entered;
            c.pointer_x = wl_fixed_to_double(x);
            c.pointer_y = wl_fixed_to_double(y);
        },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { of(data).pointer_surface = nullptr; },
    .motion =
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            of(data).pointer_x = wl_fixed_to_double(x);
            of(data).pointer_y = wl_fixed_to_double(y);
        },
    .button = WaylandWindow::Client::button,
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = nullptr,
    .axis_source = nullptr,
    .axis_stop = nullptr,
    .axis_discrete = nullptr,
    .axis_value120 = nullptr};

constexpr xdg_surface_listener WaylandWindow::Client::shell_surface_listener = {
    .configure =
        [](void* data, xdg_surface*, std::uint32_t serial) {
            Client& c = of(data);
            c.configure_serial = serial;
            c.configured = c.configure_to_answer = c.redraw = true;
        }};

constexpr xdg_toplevel_listener WaylandWindow::Client::toplevel_listener = {
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t asked_width, std::int32_t asked_height, wl_array*) {
            of(data).configured_width = asked_width;
            of(data).configured_height = asked_height;
        },
    .close = [](void* data, xdg_toplevel*) { of(data).close_requested = true; },
    .configure_bounds =
        [](void* data, xdg_toplevel*, std::int32_t bounds_width, std::int32_t bounds_height) {
            of(data).bounds_width = bounds_width;
            of(data).bounds_height = bounds_height;
        },
    .wm_capabilities = nullptr};

constexpr zxdg_toplevel_decoration_v1_listener WaylandWindow::Client::decoration_listener = {
    .configure = [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
        of(data).server_decorations = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    }};

std::unique_ptr<WaylandWindow> WaylandWindow::open(const std::string& title, const Canvas& canvas) {
    // Only a compositor the environment names (a desktop session), the one that started the
    // program and handed it its connection, or any where SDL_VIDEODRIVER asks for Wayland
    // (libwayland then tries "wayland-0"); SDL_VIDEODRIVER naming another driver asks for that.
    const char* named_driver = std::getenv("SDL_VIDEODRIVER");
    const bool named = named_driver != nullptr && std::string_view(named_driver) == "wayland";
    const char* display_name = std::getenv("WAYLAND_DISPLAY");
    const bool session = (display_name != nullptr && *display_name != '\0') || std::getenv("WAYLAND_SOCKET") != nullptr;
    if ((named_driver != nullptr && *named_driver != '\0' && !named) || (!named && !session) || !load_wayland())
        return nullptr;
    auto client = std::make_unique<Client>(title, canvas);
    Client& c = *client;
    if ((c.display = wayland.display_connect(nullptr)) == nullptr) return nullptr;
    c.registry = request<wl_registry>(c.display, WL_DISPLAY_GET_REGISTRY, &wl_registry_interface, nullptr);
    if (c.registry == nullptr) return nullptr;
    listen(c.registry, Client::registry_listener, &c);
    if (!c.roundtrip() || c.compositor == nullptr || c.shm == nullptr || c.shell == nullptr || c.seat == nullptr)
        return nullptr;
    listen(c.shell, Client::shell_listener, &c);
    listen(c.seat, Client::seat_listener, &c);
    for (const auto& screen : c.outputs) c.watch_logical_size(*screen);  // screens announced before the manager

    // The toplevel, committed without a picture: the compositor answers with its first configure,
    // the screens' sizes and scales, and the seat's devices.
    c.surface = request<wl_surface>(c.compositor, WL_COMPOSITOR_CREATE_SURFACE, &wl_surface_interface, nullptr);
    if (c.surface == nullptr) return nullptr;
    listen(c.surface, Client::surface_listener, &c);
    if (c.fractional_manager != nullptr && c.viewporter != nullptr &&
        (c.fractional = request<wp_fractional_scale_v1>(c.fractional_manager,
                                                        WP_FRACTIONAL_SCALE_MANAGER_V1_GET_FRACTIONAL_SCALE,
                                                        &wp_fractional_scale_v1_interface, nullptr, c.surface)))
        listen(c.fractional, Client::fractional_listener, &c);
    c.shell_surface = request<xdg_surface>(c.shell, XDG_WM_BASE_GET_XDG_SURFACE, &xdg_surface_interface, nullptr, c.surface);
    if (c.shell_surface == nullptr) return nullptr;
    listen(c.shell_surface, Client::shell_surface_listener, &c);
    c.toplevel = request<xdg_toplevel>(c.shell_surface, XDG_SURFACE_GET_TOPLEVEL, &xdg_toplevel_interface, nullptr);
    if (c.toplevel == nullptr) return nullptr;
    listen(c.toplevel, Client::toplevel_listener, &c);
    request(c.toplevel, XDG_TOPLEVEL_SET_TITLE, nullptr, title.c_str());
    request(c.toplevel, XDG_TOPLEVEL_SET_APP_ID, nullptr, title.c_str());
    if (c.decoration_manager != nullptr &&
        (c.decoration = request<zxdg_toplevel_decoration_v1>(c.decoration_manager,
                                                             ZXDG_DECORATION_MANAGER_V1_GET_TOPLEVEL_DECORATION,
                                                             &zxdg_toplevel_decoration_v1_interface, nullptr, c.toplevel))) {
        listen(c.decoration, Client::decoration_listener, &c);
        request(c.decoration, ZXDG_TOPLEVEL_DECORATION_V1_SET_MODE, nullptr,
                std::uint32_t(ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE));
    }
    request(c.surface, WL_SURFACE_COMMIT, nullptr);
    if (!c.roundtrip() || !c.configured) return nullptr;
    const WindowSize size = start_size(c.screen(), c.bounds_width, c.bounds_height, c.server_decorations ? 0 : bar_height);
    c.width = size.width;
    c.height = size.height;
    return std::unique_ptr<WaylandWindow>(new WaylandWindow(std::move(client)));
}

WaylandWindow::WaylandWindow(std::unique_ptr<Client> client) : client_(std::move(client)) {}

WaylandWindow::~WaylandWindow() = default;

void WaylandWindow::present() {
    client_->canvas_shown = false;  // the canvas may have changed
    client_->present();
}

void WaylandWindow::notify(const std::string& message) {
    client_->notice.show(message);
    request(client_->toplevel, XDG_TOPLEVEL_SET_TITLE, nullptr, client_->notice.title().c_str());
    if (client_->draws_frame()) client_->redraw = true;  // the bar shows the title too
}

ChartEvent WaylandWindow::wait(WaitSource watch, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Client& c = *client_;
    for (;;) {
        // The compositor's events first: they may end the wait or ask for the picture again. A
        // compositor gone takes the window with it, as its close button does.
        if (!c.dispatch() || c.close_requested) return ChartEvent::enter;
        // What the window's keys do (wayland_keys.cpp's table says which they are).
        const std::vector<WindowKey> pressed = std::exchange(c.keys_pressed, {});
        for (const WindowKey key : pressed) {
            switch (key) {
            case WindowKey::enter: return ChartEvent::enter;
            case WindowKey::save_snapshot: notify(save_snapshot_as_seen(c.canvas, c.title)); break;
            case WindowKey::save_table: return ChartEvent::save_table;  // the driver saves it, the wait goes on
            case WindowKey::none: break;
            }
        }
        if (c.notice.ended()) {
            request(c.toplevel, XDG_TOPLEVEL_SET_TITLE, nullptr, c.notice.title().c_str());
            if (c.draws_frame()) c.redraw = true;
        }
        if (c.redraw) {
            c.present();
            continue;
        }

        int sleep_ms = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return ChartEvent::timeout;
            sleep_ms = int(left);
        }
        sleep_ms = c.notice.wait_limit(sleep_ms);  // woken once to give the title back
        bool broken = false;
        const WaitResult result = c.sleep(watch, wake_up_source(), sleep_ms, broken);
        if (broken) return ChartEvent::enter;
        if (result.ready(2) || result.broken_by_signal) return ChartEvent::signal;  // the caller looks, and clears it
        if (result.ready(0)) return ChartEvent::input_ready;
    }
}
