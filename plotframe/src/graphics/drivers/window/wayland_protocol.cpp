// wayland_protocol.cpp — libwayland-client's functions, looked up once.
#include "graphics/drivers/window/wayland_protocol.hpp"

#include "platform/shared_library.hpp"

// One table for the whole program, declared extern in the header. As a global it starts zeroed, so
// each pointer is null until load_wayland() has looked it up.
WaylandLibrary wayland;

// The lookup runs at the first call and its outcome is kept, a failure included, so later calls
// are cheap and never retry. The chain stops at the first missing function and leaves the later
// pointers null, so callers must see true before they use the table.
bool load_wayland() {
    static const bool loaded = load_library_with("libwayland-client.so.0", [](SharedLibrary library) {
        return resolve(library, "wl_display_connect", wayland.display_connect) &&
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
    }) != nullptr;
    return loaded;
}
