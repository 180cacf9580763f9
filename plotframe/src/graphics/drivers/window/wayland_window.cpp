// wayland_window.cpp — the client: libwayland-client's functions looked up at run time, the
// protocols' requests made through wl_proxy_marshal_flags with the request numbers of their
// generated headers (as the headers' inline functions do, which would link the library), the
// interfaces those made at build time, and two shared-memory buffers for each surface.
#include "graphics/drivers/window/wayland_window.hpp"

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>
#include <wayland-cursor.h>

#include "xdg-decoration-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "graphics/drivers/window/window_picture.hpp"
#include "graphics/font.hpp"
#include "platform/shared_library.hpp"
#include "platform/shared_memory.hpp"
#include "platform/wake_up.hpp"

namespace {

// The library's functions. It is loaded once and then stays: its objects live until the
// process ends where the window is left to the end.
struct WaylandClient {
    decltype(&wl_display_connect) display_connect;
    decltype(&wl_display_disconnect) display_disconnect;
    decltype(&wl_display_get_fd) display_get_fd;
    decltype(&wl_display_flush) display_flush;
    decltype(&wl_display_dispatch_pending) display_dispatch_pending;
    decltype(&wl_display_prepare_read) display_prepare_read;
    decltype(&wl_display_read_events) display_read_events;
    decltype(&wl_display_cancel_read) display_cancel_read;
    decltype(&wl_proxy_marshal_flags) proxy_marshal_flags;
    decltype(&wl_proxy_add_listener) proxy_add_listener;
    decltype(&wl_proxy_get_version) proxy_get_version;
    decltype(&wl_proxy_destroy) proxy_destroy;
};
WaylandClient wayland;  // filled by load_wayland()

bool load_wayland() {
    static const bool loaded = [] {
        SharedLibrary library = load_library("libwayland-client.so.0");
        if (library == nullptr) return false;
        const bool found = resolve(library, "wl_display_connect", wayland.display_connect) &&
                           resolve(library, "wl_display_disconnect", wayland.display_disconnect) &&
                           resolve(library, "wl_display_get_fd", wayland.display_get_fd) &&
                           resolve(library, "wl_display_flush", wayland.display_flush) &&
                           resolve(library, "wl_display_dispatch_pending", wayland.display_dispatch_pending) &&
                           resolve(library, "wl_display_prepare_read", wayland.display_prepare_read) &&
                           resolve(library, "wl_display_read_events", wayland.display_read_events) &&
                           resolve(library, "wl_display_cancel_read", wayland.display_cancel_read) &&
                           resolve(library, "wl_proxy_marshal_flags", wayland.proxy_marshal_flags) &&
                           resolve(library, "wl_proxy_add_listener", wayland.proxy_add_listener) &&
                           resolve(library, "wl_proxy_get_version", wayland.proxy_get_version) &&
                           resolve(library, "wl_proxy_destroy", wayland.proxy_destroy);
        if (!found) unload_library(library);
        return found;
    }();
    return loaded;
}

// libwayland-cursor, for the pointer's image over the window (a compositor shows none where the
// client sets none): loaded when the pointer first comes in, never before the first frame.
struct CursorLibrary {
    decltype(&wl_cursor_theme_load) theme_load;
    decltype(&wl_cursor_theme_destroy) theme_destroy;
    decltype(&wl_cursor_theme_get_cursor) theme_get_cursor;
    decltype(&wl_cursor_image_get_buffer) image_get_buffer;
};
CursorLibrary cursors;  // filled by load_cursors()

bool load_cursors() {
    static const bool loaded = [] {
        SharedLibrary library = load_library("libwayland-cursor.so.0");
        if (library == nullptr) return false;
        const bool found = resolve(library, "wl_cursor_theme_load", cursors.theme_load) &&
                           resolve(library, "wl_cursor_theme_destroy", cursors.theme_destroy) &&
                           resolve(library, "wl_cursor_theme_get_cursor", cursors.theme_get_cursor) &&
                           resolve(library, "wl_cursor_image_get_buffer", cursors.image_get_buffer);
        if (!found) unload_library(library);
        return found;
    }();
    return loaded;
}

// The pointer image's size in pixels, as desktops make it by default.
constexpr int cursor_size = 24;

wl_proxy* proxy(auto* object) { return reinterpret_cast<wl_proxy*>(object); }

// A request on the object; made: the interface of the object it makes (its new_id argument is
// passed as nullptr), which gets the object's version.
template <typename Made = wl_proxy, typename... Arguments>
Made* request(auto* object, std::uint32_t opcode, const wl_interface* made, Arguments... arguments) {
    return reinterpret_cast<Made*>(wayland.proxy_marshal_flags(proxy(object), opcode, made,
                                                               wayland.proxy_get_version(proxy(object)), 0, arguments...));
}
// The object's destructor request; the object is gone with it.
void destroy(auto* object, std::uint32_t opcode) {
    wayland.proxy_marshal_flags(proxy(object), opcode, nullptr, wayland.proxy_get_version(proxy(object)),
                                WL_MARSHAL_FLAG_DESTROY);
}
template <typename Listener>
void listen(auto* object, const Listener& listener, void* data) {
    wayland.proxy_add_listener(proxy(object), reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

// The kernel's input event codes, as the compositor passes them on (linux/input-event-codes.h).
constexpr std::uint32_t key_enter = 28, key_keypad_enter = 96, key_s = 31, key_letter_t = 20, left_button = 0x110;
// The Control modifier's bit in the compositor's modifier masks: xkb's real modifiers come in
// a fixed order (Shift, Lock, Control, Mod1 … Mod5), whatever the keymap.
constexpr std::uint32_t control_mask = 1u << 2;

// The title bar the program draws where the compositor draws none: its height above the
// picture, and the margin around both that takes the pointer for resizing (drawn transparent).
constexpr int bar_height = 32, resize_margin = 8;
constexpr std::uint32_t bar_colour = 0xFF303030, bar_ink = 0xFFE6E6E6;  // ARGB
constexpr int title_scale = 2;  // the canvas font's 8 × 8 glyphs drawn 16 × 16

// One wl_buffer over shared memory of its own, and whether the compositor may be reading it.
struct Buffer {
    SharedMemory memory;
    wl_buffer* buffer = nullptr;
    int width = 0, height = 0;
    bool busy = false;  // attached and not yet released

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        // A buffer the compositor still reads may go: it keeps its own mapping of the memory.
        if (buffer != nullptr) destroy(buffer, WL_BUFFER_DESTROY);
        release_shared_memory(memory);
    }
    std::uint32_t* pixels() const { return static_cast<std::uint32_t*>(memory.address); }

    static void released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
    static constexpr wl_buffer_listener listener = {.release = released};
};

// A buffer of the size and format over shared memory of its own; nullptr when none can be made.
std::unique_ptr<Buffer> make_buffer(wl_shm* shm, int width, int height, std::uint32_t format) {
    auto buffer = std::make_unique<Buffer>();
    const int stride = width * 4;
    buffer->memory = make_shared_memory(std::size_t(stride) * std::size_t(height));
    if (buffer->memory.address == nullptr) return nullptr;
    auto* pool = request<wl_shm_pool>(shm, WL_SHM_CREATE_POOL, &wl_shm_pool_interface, nullptr, buffer->memory.handle,
                                      std::int32_t(buffer->memory.size));
    if (pool == nullptr) return nullptr;
    buffer->buffer = request<wl_buffer>(pool, WL_SHM_POOL_CREATE_BUFFER, &wl_buffer_interface, nullptr, 0, width, height,
                                        stride, format);
    destroy(pool, WL_SHM_POOL_DESTROY);  // the buffer keeps the memory for the compositor
    if (buffer->buffer == nullptr) return nullptr;
    listen(buffer->buffer, Buffer::listener, buffer.get());
    buffer->width = width;
    buffer->height = height;
    return buffer;
}

// A surface's two buffers: one the compositor shows, one to draw the next picture into.
class Buffers {
public:
    // A buffer of the size the compositor is not reading (made anew when the size changed);
    // nullptr when none can be made.
    Buffer* next(wl_shm* shm, int width, int height, std::uint32_t format) {
        int slot = -1;
        for (int k : {0, 1})
            if (buffers_[k] && !buffers_[k]->busy && buffers_[k]->width == width && buffers_[k]->height == height) slot = k;
        if (slot < 0) {
            slot = buffers_[last_shown_] && !buffers_[last_shown_]->busy ? last_shown_ : 1 - last_shown_;
            buffers_[slot] = make_buffer(shm, width, height, format);
            if (!buffers_[slot]) return nullptr;
        }
        last_shown_ = slot;
        return buffers_[slot].get();
    }

private:
    std::unique_ptr<Buffer> buffers_[2];
    int last_shown_ = 0;
};

// The buffer onto the surface, all of it damaged, committed.
void show(wl_surface* surface, Buffer& buffer) {
    request(surface, WL_SURFACE_ATTACH, nullptr, buffer.buffer, 0, 0);
    request(surface, WL_SURFACE_DAMAGE, nullptr, 0, 0, buffer.width, buffer.height);
    request(surface, WL_SURFACE_COMMIT, nullptr);
    buffer.busy = true;
}

// What the pointer is over in the program's title bar and margin.
enum class FramePart { bar, close_button, edge };

}  // namespace

struct WaylandWindow::Client {
    std::string title;
    const Canvas& canvas;

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;  // the first, for the desktop's size
    zxdg_decoration_manager_v1* decoration_manager = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;

    wl_surface* surface = nullptr;  // the picture's
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    wl_surface* frame_surface = nullptr;  // the program's title bar and margin, below the picture's
    wl_subsurface* frame = nullptr;
    Buffers picture_buffers, frame_buffers;

    int desktop_width = 0, desktop_height = 0;  // the output's mode, 0 while not known
    int width = 0, height = 0;                  // the picture's
    int configured_width = 0, configured_height = 0;  // the toplevel's last configure, 0: ours to choose
    std::uint32_t configure_serial = 0;
    bool configured = false, configure_to_answer = false;
    bool server_decorations = false;
    int frame_width = 0, frame_height = 0;  // the frame drawn last

    std::uint32_t modifiers = 0;
    wl_surface* pointer_surface = nullptr;
    bool cursor_loaded = false;  // tried once: the three below, or nullptr where that failed
    wl_cursor_theme* cursor_theme = nullptr;
    wl_surface* cursor_surface = nullptr;
    wl_cursor_image* cursor_image = nullptr;
    double pointer_x = 0, pointer_y = 0;

    bool enter_pressed = false, close_requested = false, snapshot_asked = false, table_asked = false, redraw = false;

    Client(const std::string& window_title, const Canvas& shown) : title(window_title), canvas(shown) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() {
        // The client's memory of each object; the compositor forgets them with the connection.
        if (cursor_theme != nullptr) cursors.theme_destroy(cursor_theme);
        for (wl_proxy* object : {proxy(cursor_surface), proxy(frame), proxy(frame_surface), proxy(decoration),
                                 proxy(toplevel), proxy(shell_surface), proxy(surface), proxy(pointer), proxy(keyboard),
                                 proxy(decoration_manager), proxy(output), proxy(seat), proxy(shell), proxy(shm),
                                 proxy(subcompositor), proxy(compositor), proxy(registry)})
            if (object != nullptr) wayland.proxy_destroy(object);
        picture_buffers = Buffers();
        frame_buffers = Buffers();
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

    // The program's title bar and margin where the compositor draws no title bar (also when it
    // stops or starts drawing one), on a surface of their own below the picture's.
    void keep_frame() {
        if (server_decorations && frame != nullptr) {
            destroy(frame, WL_SUBSURFACE_DESTROY);
            destroy(frame_surface, WL_SURFACE_DESTROY);
            frame = nullptr;
            frame_surface = pointer_surface = nullptr;
            frame_width = frame_height = 0;
        }
        if (server_decorations || frame != nullptr || subcompositor == nullptr) return;
        frame_surface = request<wl_surface>(compositor, WL_COMPOSITOR_CREATE_SURFACE, &wl_surface_interface, nullptr);
        if (frame_surface == nullptr) return;
        frame = request<wl_subsurface>(subcompositor, WL_SUBCOMPOSITOR_GET_SUBSURFACE, &wl_subsurface_interface, nullptr,
                                       frame_surface, surface);
        if (frame == nullptr) {
            destroy(frame_surface, WL_SURFACE_DESTROY);
            frame_surface = nullptr;
            return;
        }
        request(frame, WL_SUBSURFACE_SET_POSITION, nullptr, -resize_margin, -(resize_margin + bar_height));
        request(frame, WL_SUBSURFACE_PLACE_BELOW, nullptr, surface);
    }

    // The title bar and margin for the picture's size.
    bool draw_frame() {
        frame_width = width + 2 * resize_margin;
        frame_height = height + bar_height + 2 * resize_margin;
        Buffer* buffer = frame_buffers.next(shm, frame_width, frame_height, WL_SHM_FORMAT_ARGB8888);
        if (buffer == nullptr) return false;
        std::uint32_t* pixels = buffer->pixels();
        std::fill(pixels, pixels + std::size_t(frame_width) * std::size_t(frame_height), 0u);  // transparent
        auto set = [&](int x, int y, std::uint32_t colour) {
            if (x >= resize_margin && x < resize_margin + width && y >= resize_margin && y < resize_margin + bar_height)
                pixels[std::size_t(y) * std::size_t(frame_width) + std::size_t(x)] = colour;
        };
        for (int y = resize_margin; y < resize_margin + bar_height; ++y)
            for (int x = resize_margin; x < resize_margin + width; ++x) set(x, y, bar_colour);
        // The title in the middle, where it leaves the close button free.
        const int title_width = int(title.size()) * 8 * title_scale;
        if (title_width <= width - 2 * bar_height) {
            const int left = resize_margin + (width - title_width) / 2;
            const int top = resize_margin + (bar_height - 8 * title_scale) / 2;
            for (std::size_t i = 0; i < title.size(); ++i) {
                const Glyph& letter = glyph(static_cast<unsigned char>(title[i]));
                for (int y = 0; y < 8 * title_scale; ++y)
                    for (int x = 0; x < 8 * title_scale; ++x)
                        if (letter[std::size_t(y / title_scale)] & (0x80 >> (x / title_scale)))
                            set(left + int(i) * 8 * title_scale + x, top + y, bar_ink);
            }
        }
        // The close button: a cross, two pixels thick, in the bar's last square.
        const int centre_x = resize_margin + width - bar_height / 2, centre_y = resize_margin + bar_height / 2;
        for (int d = -6; d <= 6; ++d)
            for (int t : {0, 1}) {
                set(centre_x + d, centre_y + d + t, bar_ink);
                set(centre_x + d, centre_y - d + t, bar_ink);
            }
        show(frame_surface, *buffer);
        return true;
    }

    // The pointer's image: the desktop's arrow (XCURSOR_THEME's where it is set), where it can
    // be had; made when the pointer first comes in.
    void set_cursor(std::uint32_t serial) {
        if (!cursor_loaded) {
            cursor_loaded = true;
            if (!load_cursors() || !(cursor_theme = cursors.theme_load(std::getenv("XCURSOR_THEME"), cursor_size, shm)))
                return;
            wl_cursor* arrow = cursors.theme_get_cursor(cursor_theme, "left_ptr");
            wl_buffer* image = nullptr;
            if (arrow == nullptr || arrow->image_count == 0 || !(image = cursors.image_get_buffer(arrow->images[0])) ||
                !(cursor_surface = request<wl_surface>(compositor, WL_COMPOSITOR_CREATE_SURFACE, &wl_surface_interface,
                                                       nullptr)))
                return;
            cursor_image = arrow->images[0];
            request(cursor_surface, WL_SURFACE_ATTACH, nullptr, image, 0, 0);
            request(cursor_surface, WL_SURFACE_DAMAGE, nullptr, 0, 0, std::int32_t(cursor_image->width),
                    std::int32_t(cursor_image->height));
            request(cursor_surface, WL_SURFACE_COMMIT, nullptr);
        }
        if (cursor_image != nullptr)
            request(pointer, WL_POINTER_SET_CURSOR, nullptr, serial, cursor_surface, std::int32_t(cursor_image->hotspot_x),
                    std::int32_t(cursor_image->hotspot_y));
    }

    FramePart frame_part(double x, double y) const {
        if (x < resize_margin || x >= resize_margin + width || y < resize_margin || y >= resize_margin + bar_height)
            return FramePart::edge;
        return x >= resize_margin + width - bar_height ? FramePart::close_button : FramePart::bar;
    }
    // The edges of the window that the point of the margin lies beyond.
    std::uint32_t edges_at(double x, double y) const {
        std::uint32_t edges = XDG_TOPLEVEL_RESIZE_EDGE_NONE;
        if (x < resize_margin) edges |= XDG_TOPLEVEL_RESIZE_EDGE_LEFT;
        if (x >= resize_margin + width) edges |= XDG_TOPLEVEL_RESIZE_EDGE_RIGHT;
        if (y < resize_margin) edges |= XDG_TOPLEVEL_RESIZE_EDGE_TOP;
        if (y >= resize_margin + bar_height + height) edges |= XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM;
        return edges;
    }

    // --- the compositor's events ---

    static Client& of(void* data) { return *static_cast<Client*>(data); }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
        Client& c = of(data);
        const std::string_view kind = interface;
        // Version 1 of each: all the window needs.
        auto bind = [&](auto*& object, const wl_interface& type) {
            if (object == nullptr)
                object = reinterpret_cast<std::remove_reference_t<decltype(object)>>(wayland.proxy_marshal_flags(
                    proxy(registry), WL_REGISTRY_BIND, &type, 1, 0, name, type.name, 1u, nullptr));
        };
        if (kind == wl_compositor_interface.name) bind(c.compositor, wl_compositor_interface);
        else if (kind == wl_subcompositor_interface.name) bind(c.subcompositor, wl_subcompositor_interface);
        else if (kind == wl_shm_interface.name) bind(c.shm, wl_shm_interface);
        else if (kind == xdg_wm_base_interface.name) bind(c.shell, xdg_wm_base_interface);
        else if (kind == wl_seat_interface.name) bind(c.seat, wl_seat_interface);
        else if (kind == wl_output_interface.name) bind(c.output, wl_output_interface);
        else if (kind == zxdg_decoration_manager_v1_interface.name)
            bind(c.decoration_manager, zxdg_decoration_manager_v1_interface);
    }
    static constexpr wl_registry_listener registry_listener = {
        .global = global, .global_remove = [](void*, wl_registry*, std::uint32_t) {}};

    static constexpr xdg_wm_base_listener shell_listener = {
        .ping = [](void*, xdg_wm_base* wm_base, std::uint32_t serial) { request(wm_base, XDG_WM_BASE_PONG, nullptr, serial); }};

    static const wl_output_listener output_listener;

    static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
        Client& c = of(data);
        if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && c.keyboard == nullptr &&
            (c.keyboard = request<wl_keyboard>(seat, WL_SEAT_GET_KEYBOARD, &wl_keyboard_interface, nullptr)))
            listen(c.keyboard, keyboard_listener, &c);
        if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && c.pointer == nullptr &&
            (c.pointer = request<wl_pointer>(seat, WL_SEAT_GET_POINTER, &wl_pointer_interface, nullptr)))
            listen(c.pointer, pointer_listener, &c);
    }
    static constexpr wl_seat_listener seat_listener = {.capabilities = capabilities, .name = nullptr};

    static const wl_keyboard_listener keyboard_listener;

    static void button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
                       std::uint32_t state) {
        Client& c = of(data);
        if (button != left_button || state != WL_POINTER_BUTTON_STATE_PRESSED || c.pointer_surface != c.frame_surface ||
            c.frame_surface == nullptr)
            return;
        switch (c.frame_part(c.pointer_x, c.pointer_y)) {
        case FramePart::close_button: c.close_requested = true; break;
        case FramePart::bar: request(c.toplevel, XDG_TOPLEVEL_MOVE, nullptr, c.seat, serial); break;
        case FramePart::edge:
            request(c.toplevel, XDG_TOPLEVEL_RESIZE, nullptr, c.seat, serial, c.edges_at(c.pointer_x, c.pointer_y));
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
                of(data).desktop_width = mode_width;
                of(data).desktop_height = mode_height;
            }
        },
    .done = nullptr,
    .scale = nullptr,
    .name = nullptr,
    .description = nullptr};

constexpr wl_keyboard_listener WaylandWindow::Client::keyboard_listener = {
    // The keymap is not needed: the keys are known by their codes.
    .keymap = [](void*, wl_keyboard*, std::uint32_t, std::int32_t handle,
                 std::uint32_t) { release_received_shared_memory(handle); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
            Client& c = of(data);
            if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
            if (key == key_enter || key == key_keypad_enter) c.enter_pressed = true;
            if (key == key_s && (c.modifiers & control_mask)) c.snapshot_asked = true;
            if (key == key_letter_t && (c.modifiers & control_mask)) c.table_asked = true;
        },
    .modifiers = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                    std::uint32_t locked, std::uint32_t) { of(data).modifiers = depressed | latched | locked; },
    .repeat_info = nullptr};

constexpr wl_pointer_listener WaylandWindow::Client::pointer_listener = {
    .enter =
        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* entered, wl_fixed_t x, wl_fixed_t y) {
            of(data).set_cursor(serial);
            of(data).pointer_surface = entered;
            of(data).pointer_x = wl_fixed_to_double(x);
            of(data).pointer_y = wl_fixed_to_double(y);
        },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { of(data).pointer_surface = nullptr; },
    .motion =
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            of(data).pointer_x = wl_fixed_to_double(x);
            of(data).pointer_y = wl_fixed_to_double(y);
        },
    .button = button,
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
    .configure_bounds = nullptr,
    .wm_capabilities = nullptr};

constexpr zxdg_toplevel_decoration_v1_listener WaylandWindow::Client::decoration_listener = {
    .configure = [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
        of(data).server_decorations = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    }};

std::unique_ptr<WaylandWindow> WaylandWindow::open(const std::string& title, const Canvas& canvas) {
    // Only a compositor the environment names (a desktop session), the one that started the
    // program and handed it its connection, or any where SDL_VIDEODRIVER asks for Wayland
    // (libwayland then tries "wayland-0").
    const char* named_driver = std::getenv("SDL_VIDEODRIVER");
    const bool named = named_driver != nullptr && std::string_view(named_driver) == "wayland";
    if ((named_driver != nullptr && !named) ||
        (!named && std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("WAYLAND_SOCKET") == nullptr) ||
        !load_wayland())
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
    if (c.output != nullptr) listen(c.output, Client::output_listener, &c);

    // The toplevel, committed without a picture: the compositor answers with its first configure.
    c.surface = request<wl_surface>(c.compositor, WL_COMPOSITOR_CREATE_SURFACE, &wl_surface_interface, nullptr);
    if (c.surface == nullptr) return nullptr;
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
    // The configure, the output's size and the seat's devices come in answer.
    if (!c.roundtrip() || !c.configured || (!c.server_decorations && c.subcompositor == nullptr)) return nullptr;
    const WindowSize size = initial_window_size(c.desktop_width, c.desktop_height);
    c.width = size.width;
    c.height = size.height;
    return std::unique_ptr<WaylandWindow>(new WaylandWindow(std::move(client)));
}

WaylandWindow::WaylandWindow(std::unique_ptr<Client> client) : client_(std::move(client)) {}

WaylandWindow::~WaylandWindow() = default;

void WaylandWindow::present() {
    Client& c = *client_;
    c.redraw = false;
    c.keep_frame();
    const int bar = c.frame != nullptr ? bar_height : 0;
    if (c.configure_to_answer) {
        // The size the compositor asks for, the title bar's part taken off; 0: ours to keep.
        if (c.configured_width > 0) c.width = c.configured_width;
        if (c.configured_height > bar) c.height = c.configured_height - bar;
        request(c.shell_surface, XDG_SURFACE_ACK_CONFIGURE, nullptr, c.configure_serial);
        c.configure_to_answer = false;
    }
    if (c.frame != nullptr &&
        (c.frame_width != c.width + 2 * resize_margin || c.frame_height != c.height + bar_height + 2 * resize_margin))
        c.draw_frame();
    // The window's geometry: the picture and the program's title bar, not the margin around them.
    request(c.shell_surface, XDG_SURFACE_SET_WINDOW_GEOMETRY, nullptr, 0, -bar, c.width, c.height + bar);
    Buffer* buffer = c.picture_buffers.next(c.shm, c.width, c.height, WL_SHM_FORMAT_XRGB8888);
    if (buffer == nullptr) return;
    draw_window_picture(c.canvas, buffer->pixels(), c.width, c.height, c.width);
    show(c.surface, *buffer);
    wayland.display_flush(c.display);
}

ChartEvent WaylandWindow::wait(WaitSource watch, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Client& c = *client_;
    for (;;) {
        // The compositor's events first: they may end the wait or ask for the picture again. A
        // compositor gone takes the window with it, as its close button does.
        if (!c.dispatch() || c.close_requested) return ChartEvent::enter;
        if (c.enter_pressed) {
            c.enter_pressed = false;
            return ChartEvent::enter;
        }
        if (c.snapshot_asked) {
            c.snapshot_asked = false;
            save_snapshot_as_seen(c.canvas, c.title);
        }
        if (c.table_asked) {
            c.table_asked = false;
            return ChartEvent::save_table;
        }
        if (c.redraw) {
            present();
            continue;
        }

        int sleep_ms = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return ChartEvent::timeout;
            sleep_ms = int(left);
        }
        bool broken = false;
        const WaitResult result = c.sleep(watch, wake_up_source(), sleep_ms, broken);
        if (broken) return ChartEvent::enter;
        if (result.broken_by_signal || result.ready(2)) return ChartEvent::signal;  // the caller looks, and clears it
        if (result.ready(0)) return ChartEvent::input_ready;
    }
}
