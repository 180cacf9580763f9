// wayland_buffers.cpp — a buffer is a pool of its own over its own memory, the pool dropped at
// once (the buffer keeps the memory for the compositor).
#include "graphics/drivers/window/wayland_buffers.hpp"

#include "viewporter-client-protocol.h"

namespace {
// The compositor's release event is what lets next() hand this buffer out again; show() sets the
// flag.
void released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
constexpr wl_buffer_listener buffer_listener = {.release = released};

std::unique_ptr<Buffer> make_buffer(wl_shm* shm, int width, int height, std::uint32_t format) {
    auto buffer = std::make_unique<Buffer>();
    // Four bytes a pixel, rows unpadded: 1200 pixels wide gives a stride of 4800 bytes.
    const int stride = width * 4;
    buffer->memory = make_shared_memory(std::size_t(stride) * std::size_t(height));
    if (buffer->memory.address == nullptr) return nullptr;
    auto* pool = request<wl_shm_pool>(shm, WL_SHM_CREATE_POOL, &wl_shm_pool_interface, nullptr, buffer->memory.handle,
                                      std::int32_t(buffer->memory.size));
    if (pool == nullptr) return nullptr;
    buffer->buffer = request<wl_buffer>(pool, WL_SHM_POOL_CREATE_BUFFER, &wl_buffer_interface, nullptr, 0, width, height,
                                        stride, format);
    destroy(pool, WL_SHM_POOL_DESTROY);
    if (buffer->buffer == nullptr) return nullptr;
    // The listener keeps the raw Buffer address, which stays valid when the unique_ptr moves into
    // its slot.
    listen(buffer->buffer, buffer_listener, buffer.get());
    buffer->width = width;
    buffer->height = height;
    return buffer;
}
}  // namespace

Buffer::~Buffer() {
    // A buffer the compositor still reads may go: it keeps its own mapping of the memory.
    if (buffer != nullptr) destroy(buffer, WL_BUFFER_DESTROY);
    release_shared_memory(memory);
}

// A buffer that is drawn but never shown stays free, so a later call may return it again with its
// old pixels.
Buffer* Buffers::next(wl_shm* shm, int width, int height, std::uint32_t format) {
    int slot = -1;
    for (int k : {0, 1})
        if (buffers_[k] && !buffers_[k]->busy && buffers_[k]->width == width && buffers_[k]->height == height) slot = k;
    if (slot < 0) {
        // No free buffer fits, so one slot is remade: the last shown if it is released, else the
        // other. With slot 0 last shown and still busy, slot 1 is replaced.
        slot = buffers_[last_shown_] && !buffers_[last_shown_]->busy ? last_shown_ : 1 - last_shown_;
        buffers_[slot] = make_buffer(shm, width, height, format);
        if (!buffers_[slot]) return nullptr;
    }
    last_shown_ = slot;
    return buffers_[slot].get();
}

void show(wl_surface* surface, wp_viewport* viewport, Buffer& buffer, const SurfaceScale& scale, int logical_width,
          int logical_height) {
    request(surface, WL_SURFACE_ATTACH, nullptr, buffer.buffer, 0, 0);
    if (viewport != nullptr) {
        // The viewport maps device pixels back to logical ones: at per_120 = 180 a 1200-pixel-wide
        // buffer is shown 800 wide.
        request(viewport, WP_VIEWPORT_SET_DESTINATION, nullptr, std::int32_t(logical_width), std::int32_t(logical_height));
    } else if (wayland.proxy_get_version(proxy(surface)) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        request(surface, WL_SURFACE_SET_BUFFER_SCALE, nullptr, std::int32_t(scale.by_viewport ? 1 : scale.per_120 / 120));
    }
    // WL_SURFACE_DAMAGE counts in surface coordinates, hence the logical size and not the
    // buffer's.
    request(surface, WL_SURFACE_DAMAGE, nullptr, 0, 0, std::int32_t(logical_width), std::int32_t(logical_height));
    // Attachment, scale and damage are pending state until this commit applies them together.
    request(surface, WL_SURFACE_COMMIT, nullptr);
    buffer.busy = true;
}
