// wayland_picture.cpp — libwayland-client at run time: the compositor's globals through a
// registry on a queue of our own (so that SDL's events stay SDL's), and wl_shm buffers.
#include "graphics/drivers/window/wayland_picture.hpp"

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <cstdlib>
#include <cstring>

#include "platform/shared_library.hpp"
#include "platform/shared_memory.hpp"

namespace {

// The library's functions and the interfaces of the objects made here. The library is loaded
// once and then stays, as SDL keeps it.
struct WaylandClient {
    decltype(&wl_display_connect) display_connect;
    decltype(&wl_display_disconnect) display_disconnect;
    decltype(&wl_display_create_queue) display_create_queue;
    decltype(&wl_display_roundtrip_queue) display_roundtrip_queue;
    decltype(&wl_display_dispatch_queue_pending) display_dispatch_queue_pending;
    decltype(&wl_display_flush) display_flush;
    decltype(&wl_event_queue_destroy) event_queue_destroy;
    decltype(&wl_proxy_create_wrapper) proxy_create_wrapper;
    decltype(&wl_proxy_wrapper_destroy) proxy_wrapper_destroy;
    decltype(&wl_proxy_set_queue) proxy_set_queue;
    decltype(&wl_proxy_marshal_flags) proxy_marshal_flags;
    decltype(&wl_proxy_add_listener) proxy_add_listener;
    decltype(&wl_proxy_get_version) proxy_get_version;
    decltype(&wl_proxy_destroy) proxy_destroy;
    // These four are data symbols, not functions: the table holds their addresses, which the
    // requests below pass so that libwayland knows the type and events of each object it makes.
    const wl_interface* registry_interface;
    const wl_interface* shm_interface;
    const wl_interface* shm_pool_interface;
    const wl_interface* buffer_interface;
};
WaylandClient wayland;  // filled by load_wayland()

// The static initialiser runs once per process, and its result is kept either way: after a failure
// later calls return false without trying again. The table may then be partly filled, so nothing
// may be called through it unless this returned true.
bool load_wayland() {
    static const bool loaded = [] {
        SharedLibrary library = load_library("libwayland-client.so.0");
        if (library == nullptr) return false;
        const bool found =
            resolve(library, "wl_display_connect", wayland.display_connect) &&
            resolve(library, "wl_display_disconnect", wayland.display_disconnect) &&
            resolve(library, "wl_display_create_queue", wayland.display_create_queue) &&
            resolve(library, "wl_display_roundtrip_queue", wayland.display_roundtrip_queue) &&
            resolve(library, "wl_display_dispatch_queue_pending", wayland.display_dispatch_queue_pending) &&
            resolve(library, "wl_display_flush", wayland.display_flush) &&
            resolve(library, "wl_event_queue_destroy", wayland.event_queue_destroy) &&
            resolve(library, "wl_proxy_create_wrapper", wayland.proxy_create_wrapper) &&
            resolve(library, "wl_proxy_wrapper_destroy", wayland.proxy_wrapper_destroy) &&
            resolve(library, "wl_proxy_set_queue", wayland.proxy_set_queue) &&
            resolve(library, "wl_proxy_marshal_flags", wayland.proxy_marshal_flags) &&
            resolve(library, "wl_proxy_add_listener", wayland.proxy_add_listener) &&
            resolve(library, "wl_proxy_get_version", wayland.proxy_get_version) &&
            resolve(library, "wl_proxy_destroy", wayland.proxy_destroy) &&
            resolve(library, "wl_registry_interface", wayland.registry_interface) &&
            resolve(library, "wl_shm_interface", wayland.shm_interface) &&
            resolve(library, "wl_shm_pool_interface", wayland.shm_pool_interface) &&
            resolve(library, "wl_buffer_interface", wayland.buffer_interface);
        if (!found) unload_library(library);
        return found;
    }();
    return loaded;
}

// Each libwayland client object is a wl_proxy underneath, its public type being only an opaque
// name, so the cast changes the type and not the pointer.
wl_proxy* proxy(auto* object) { return reinterpret_cast<wl_proxy*>(object); }

// The compositor's globals, as far as they matter here.
struct Globals {
    bool seat = false;
    std::uint32_t shm_name = 0, shm_version = 0;  // 0: none
};

// Called by libwayland once for each global, from within the roundtrip that follows registry_on().
// Of a seat only its presence counts; of wl_shm the name is kept, since binding needs that number.
void note_global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, "wl_seat") == 0) globals.seat = true;
    if (std::strcmp(interface, "wl_shm") == 0) {
        globals.shm_name = name;
        globals.shm_version = version;
    }
}
// A removed global changes nothing here, but the handler has to exist: libwayland calls the
// listener's entries without checking them for null.
void forget_global(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {note_global, forget_global};

// A registry on the queue: its globals arrive, and are noted, during the next roundtrip there.
wl_registry* registry_on(wl_display* display, wl_event_queue* queue, Globals& globals) {
    // A new object takes the queue of the object it is requested from. The wrapper stands in for
    // the display with a queue of its own, so the registry is on our queue from its first event,
    // while the display's own queue, which SDL's objects use, stays as it was.
    auto* wrapper = static_cast<wl_display*>(wayland.proxy_create_wrapper(display));
    if (wrapper == nullptr) return nullptr;
    wayland.proxy_set_queue(proxy(wrapper), queue);
    auto* registry = reinterpret_cast<wl_registry*>(wayland.proxy_marshal_flags(
        proxy(wrapper), WL_DISPLAY_GET_REGISTRY, wayland.registry_interface, wayland.proxy_get_version(proxy(wrapper)), 0,
        nullptr));
    // Only the wrapper goes; the registry keeps the queue it was given. A wrapper needs this call,
    // not wl_proxy_destroy.
    wayland.proxy_wrapper_destroy(wrapper);
    // The listener is in place before anything dispatches the queue, so no global can be missed.
    if (registry != nullptr)
        wayland.proxy_add_listener(proxy(registry), reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&registry_listener)),
                                   &globals);
    return registry;
}

}  // namespace

// Asks over a short-lived connection of its own, so it needs nothing from SDL. Each failure on the
// way leaves the seat unseen and falls through to the cleanup, which goes from the inside out:
// registry, queue, display.
bool wayland_compositor_has_seat() {
    if (!load_wayland()) return false;
    wl_display* display = wayland.display_connect(nullptr);
    if (display == nullptr) return false;
    Globals globals;
    wl_event_queue* queue = wayland.display_create_queue(display);
    wl_registry* registry = queue ? registry_on(display, queue, globals) : nullptr;
    if (registry != nullptr) {
        wayland.display_roundtrip_queue(display, queue);
        wayland.proxy_destroy(proxy(registry));
    }
    if (queue != nullptr) wayland.event_queue_destroy(queue);
    wayland.display_disconnect(display);
    return globals.seat;
}

// One wl_buffer over its own shared memory, and whether the compositor may be reading it.
struct WaylandPicture::Buffer {
    SharedMemory memory;
    wl_buffer* buffer = nullptr;
    int width = 0, height = 0;
    bool busy = false;  // attached and not yet released

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    // Also runs for a buffer that make() gave up halfway, hence the null check. Once the proxy is
    // destroyed libwayland drops its remaining events, so released() is not called with the
    // address of a deleted Buffer.
    ~Buffer() {
        // A buffer the compositor still reads may go: it keeps its own mapping of the memory.
        if (buffer != nullptr) wayland.proxy_marshal_flags(proxy(buffer), WL_BUFFER_DESTROY, nullptr,
                                                           wayland.proxy_get_version(proxy(buffer)), WL_MARSHAL_FLAG_DESTROY);
        release_shared_memory(memory);
    }

    static std::unique_ptr<Buffer> make(wl_shm* shm, int width, int height);  // nullptr: none could be made
    // Runs while show() dispatches the queue. The listener holds the Buffer's address, which is
    // why a Buffer lives on the heap and cannot be copied.
    static void released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
    static constexpr wl_buffer_listener listener = {released};
};

// A buffer of the size over shared memory of its own; nullptr when none can be made.
std::unique_ptr<WaylandPicture::Buffer> WaylandPicture::Buffer::make(wl_shm* shm, int width, int height) {
    auto buffer = std::make_unique<Buffer>();
    // Four bytes a pixel with no padding between rows: 640 × 200 gives a stride of 2560 and 512000
    // bytes of memory.
    const int stride = width * 4;
    buffer->memory = make_shared_memory(std::size_t(stride) * std::size_t(height));
    if (buffer->memory.address == nullptr) return nullptr;
    const std::uint32_t version = wayland.proxy_get_version(proxy(shm));
    // The nullptr after the flags holds the place of the new object's id, which libwayland fills
    // in. It sends a duplicate of the handle, so ours still belongs to the memory and is released
    // with it.
    auto* pool = reinterpret_cast<wl_shm_pool*>(wayland.proxy_marshal_flags(
        proxy(shm), WL_SHM_CREATE_POOL, wayland.shm_pool_interface, version, 0, nullptr, buffer->memory.handle,
        std::int32_t(buffer->memory.size)));
    if (pool == nullptr) return nullptr;
    buffer->buffer = reinterpret_cast<wl_buffer*>(wayland.proxy_marshal_flags(
        proxy(pool), WL_SHM_POOL_CREATE_BUFFER, wayland.buffer_interface, version, 0, nullptr, 0, width, height, stride,
        std::uint32_t(WL_SHM_FORMAT_XRGB8888)));
    // The pool may go at once: its buffer keeps the memory for the compositor.
    wayland.proxy_marshal_flags(proxy(pool), WL_SHM_POOL_DESTROY, nullptr, version, WL_MARSHAL_FLAG_DESTROY);
    // Checked only after the pool's destroy request, so that a failure here does not leave the
    // pool behind.
    if (buffer->buffer == nullptr) return nullptr;
    wayland.proxy_add_listener(proxy(buffer->buffer),
                               reinterpret_cast<void (**)(void)>(const_cast<wl_buffer_listener*>(&listener)),
                               buffer.get());
    buffer->width = width;
    buffer->height = height;
    return buffer;
}

// Owns the queue, registry and wl_shm; the display and the surface are the caller's and are not
// destroyed here. The queue goes last because the other two are attached to it.
struct WaylandPicture::Connection {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;  // our objects' events: the registry's, the buffers' releases
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (shm != nullptr) wayland.proxy_destroy(proxy(shm));  // wl_shm has no destructor request before version 2
        if (registry != nullptr) wayland.proxy_destroy(proxy(registry));
        if (queue != nullptr) wayland.event_queue_destroy(queue);
    }
};

// An early return frees whatever was made so far through Connection's destructor. The display and
// surface must outlive the picture, which keeps using both.
std::unique_ptr<WaylandPicture> WaylandPicture::open(wl_display* display, wl_surface* surface) {
    if (!load_wayland()) return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->display = display;
    connection->surface = surface;
    connection->queue = wayland.display_create_queue(display);
    if (connection->queue == nullptr) return nullptr;
    Globals globals;
    connection->registry = registry_on(display, connection->queue, globals);
    // The roundtrip returns once the compositor has announced its globals, so a name still 0 means
    // that it offers no wl_shm.
    if (connection->registry == nullptr || wayland.display_roundtrip_queue(display, connection->queue) < 0 ||
        globals.shm_name == 0)
        return nullptr;
    // Bound at version 1, which the destructor relies on when it drops the proxy without a
    // request. The registry's bind is untyped, so the interface's name and version are sent along
    // with the global's name.
    connection->shm = reinterpret_cast<wl_shm*>(wayland.proxy_marshal_flags(
        proxy(connection->registry), WL_REGISTRY_BIND, wayland.shm_interface, 1, 0, globals.shm_name,
        wayland.shm_interface->name, 1u, nullptr));
    if (connection->shm == nullptr) return nullptr;
    std::unique_ptr<WaylandPicture> picture(new WaylandPicture);
    picture->connection_ = std::move(connection);
    return picture;
}

// Defined here, where Connection and Buffer are complete types. Members are destroyed in reverse
// order of declaration, so the buffers go before the connection whose queue they are attached to.
WaylandPicture::~WaylandPicture() = default;

bool WaylandPicture::show(const void* pixels, int width, int height, int pitch) {
    Connection& c = *connection_;
    if (width <= 0 || height <= 0) return false;
    // This reads nothing from the socket, it only runs handlers for events already queued. It has
    // to come before the search below, which goes by the busy flags those handlers clear.
    wayland.display_dispatch_queue_pending(c.display, c.queue);  // releases that came in meanwhile
    // A free buffer of the size; else a free one, or else the one not shown last, made anew.
    int slot = -1;
    for (int k : {0, 1})
        if (buffers_[k] && !buffers_[k]->busy && buffers_[k]->width == width && buffers_[k]->height == height) slot = k;
    if (slot < 0) {
        // On the first call last_shown_ is 0 and both slots are empty, so slot 1 is made; if that
        // is still busy at the next call, slot 0 is made. With both busy, the one not shown last
        // is replaced.
        slot = 1 - last_shown_;
        if (buffers_[last_shown_] && !buffers_[last_shown_]->busy) slot = last_shown_;
        // The new buffer is made before the old one is destroyed. On failure the slot is left
        // empty, which the searches above allow for.
        buffers_[slot] = Buffer::make(c.shm, width, height);
        if (!buffers_[slot]) return false;
    }
    Buffer& buffer = *buffers_[slot];
    // Row by row, because the source's pitch may exceed the width: at width 3 and pitch 16, row 1
    // is read from byte 16 and written to byte 12.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(buffer.memory.address) + std::size_t(y) * std::size_t(width) * 4,
                    static_cast<const std::uint8_t*>(pixels) + std::size_t(y) * std::size_t(pitch), std::size_t(width) * 4);

    const std::uint32_t version = wayland.proxy_get_version(proxy(c.surface));
    // Attach and damage only set pending state; the commit applies both together, so it must come
    // last.
    wayland.proxy_marshal_flags(proxy(c.surface), WL_SURFACE_ATTACH, nullptr, version, 0, buffer.buffer, 0, 0);
    wayland.proxy_marshal_flags(proxy(c.surface), WL_SURFACE_DAMAGE, nullptr, version, 0, 0, 0, width, height);
    wayland.proxy_marshal_flags(proxy(c.surface), WL_SURFACE_COMMIT, nullptr, version, 0);
    // Set until the compositor's release is dispatched; writing to the memory before that could
    // change a picture being read.
    buffer.busy = true;
    last_shown_ = slot;
    // Requests wait in libwayland's own buffer until flushed. The result is not checked, so true
    // means that the picture was handed over, not that it is on the screen.
    wayland.display_flush(c.display);
    return true;
}
