// wayland_protocol.hpp — speaking the Wayland protocols through libwayland-client loaded at run
// time: the library's functions, and requests made as the generated headers' inline functions
// make them (which would link the library), by the request numbers of those headers.
//
// Usage:  if (!load_wayland()) return nullptr;
//         wl_display* display = wayland.display_connect(nullptr);
//         auto* surface = request<wl_surface>(compositor, WL_COMPOSITOR_CREATE_SURFACE, &wl_surface_interface, nullptr);
//         request(surface, WL_SURFACE_COMMIT, nullptr);
//         listen(surface, surface_listener, this);
//         destroy(surface, WL_SURFACE_DESTROY);
//         auto* seat = bind<wl_seat>(registry, name, wl_seat_interface, offered_version, 5);
// Errors: load_wayland() is false where the library or one of its functions is missing; a
// request that makes an object returns nullptr where the library could not make its proxy.
// Limits: the library stays loaded once loaded (its objects live until the process ends where
// the window is left to the end).
#pragma once

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <algorithm>
#include <cstdint>

// The library's functions, filled by load_wayland().
struct WaylandLibrary {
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
extern WaylandLibrary wayland;

bool load_wayland();  // once; false where it cannot be loaded

inline wl_proxy* proxy(auto* object) { return reinterpret_cast<wl_proxy*>(object); }

// A request on the object; made: the interface of the object it makes (its new_id argument is
// passed as nullptr), which gets the object's version.
template <typename Made = wl_proxy, typename... Arguments>
Made* request(auto* object, std::uint32_t opcode, const wl_interface* made, Arguments... arguments) {
    return reinterpret_cast<Made*>(wayland.proxy_marshal_flags(proxy(object), opcode, made,
                                                               wayland.proxy_get_version(proxy(object)), 0, arguments...));
}

// The object's destructor request; the object is gone with it.
inline void destroy(auto* object, std::uint32_t opcode) {
    wayland.proxy_marshal_flags(proxy(object), opcode, nullptr, wayland.proxy_get_version(proxy(object)),
                                WL_MARSHAL_FLAG_DESTROY);
}

// The listener's handlers for the object's events; every handler of the version bound must be
// set (libwayland calls them unchecked).
template <typename Listener>
void listen(auto* object, const Listener& listener, void* data) {
    wayland.proxy_add_listener(proxy(object), reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

// A global of the registry, at the lower of the version offered and the newest one whose events
// the caller's listener handles.
template <typename Bound>
Bound* bind(wl_registry* registry, std::uint32_t name, const wl_interface& type, std::uint32_t offered,
            std::uint32_t handled) {
    const std::uint32_t version = std::min(offered, handled);
    return reinterpret_cast<Bound*>(wayland.proxy_marshal_flags(proxy(registry), WL_REGISTRY_BIND, &type, version, 0, name,
                                                                type.name, version, nullptr));
}
