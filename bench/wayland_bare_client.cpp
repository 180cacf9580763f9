// wayland_bare_client — the least a Wayland client does to show a picture, for bench/window-run
// to time beside the programs' window: the registry's round trip, an xdg-shell toplevel
// committed empty, its first configure waited for, one wl_shm buffer of 1280 × 960 device pixels
// (at the screen's integer scale) filled with the chart's colours and committed.
//
// Usage:  WAYLAND_DISPLAY=wayland-bench wayland_bare_client   (window_probe starts it)
// Ends at a newline or the end of standard input, or when the compositor goes; exit status 0,
// 1 where the compositor lacks what it needs or the buffer cannot be made.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* shell = nullptr;
int scale = 1;
bool configured = false;

void output_scale(void*, wl_output*, std::int32_t factor) { scale = std::max(1, int(factor)); }
const wl_output_listener output_listener = {
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                   const char*, std::int32_t) {},
    .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .done = [](void*, wl_output*) {},
    .scale = output_scale,
    .name = nullptr,
    .description = nullptr};

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 3));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2)
        wl_output_add_listener(static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2)),
                               &output_listener, nullptr);
}
const wl_registry_listener registry_listener = {.global = global, .global_remove = [](void*, wl_registry*, std::uint32_t) {}};
const xdg_wm_base_listener shell_listener = {.ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};
const xdg_surface_listener surface_listener = {.configure = [](void*, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    configured = true;
}};
const xdg_toplevel_listener toplevel_listener = {
    .configure = [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    .close = [](void*, xdg_toplevel*) {},
    .configure_bounds = nullptr,
    .wm_capabilities = nullptr};
}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return 1;
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (compositor == nullptr || shm == nullptr || shell == nullptr) return 1;
    xdg_wm_base_add_listener(shell, &shell_listener, nullptr);
    wl_surface* surface = wl_compositor_create_surface(compositor);
    xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(shell, surface);
    xdg_surface_add_listener(shell_surface, &surface_listener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, nullptr);
    xdg_toplevel_set_title(toplevel, "bare");
    wl_surface_commit(surface);
    while (!configured && wl_display_dispatch(display) >= 0) {}

    // The probe's chart: mostly light cyan, a row of light magenta, a row of red.
    constexpr int width = 1280, height = 960, stride = width * 4;
    const int file = memfd_create("bare", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, stride * height) != 0) return 1;
    auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, stride * height, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0));
    if (pixels == MAP_FAILED) return 1;
    std::fill(pixels, pixels + width * height, 0x55FFFFu);
    std::fill(pixels + width * 10, pixels + width * 11, 0xFF55FFu);
    std::fill(pixels + width * 20, pixels + width * 21, 0xAA0000u);
    wl_shm_pool* pool = wl_shm_create_pool(shm, file, stride * height);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_set_buffer_scale(surface, scale);
    wl_surface_damage(surface, 0, 0, width / scale, height / scale);
    wl_surface_commit(surface);
    wl_display_flush(display);

    // Until a newline or the end of the input, answering the compositor meanwhile.
    for (;;) {
        pollfd watched[] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) return 1;
        if (watched[0].revents) {
            char c = 0;
            if (read(STDIN_FILENO, &c, 1) <= 0 || c == '\n') break;
        }
        if (watched[1].revents && (wl_display_dispatch(display) < 0)) break;
        wl_display_flush(display);
    }
    wl_display_disconnect(display);
    return 0;
}
