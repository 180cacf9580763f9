// wayland_buffers.hpp — the window's pictures in shared memory (wl_shm) for the compositor to
// read, at the output's device pixels: two buffers for the surface, one shown while the next is
// drawn, and the scale that turns the surface's logical size into the buffer's.
//
// Usage:  Buffers buffers;
//         const SurfaceScale scale{.per_120 = 180, .by_viewport = true};   // 1.5
//         Buffer* buffer = buffers.next(shm, scale.device(width), scale.device(height), WL_SHM_FORMAT_XRGB8888);
//         draw into buffer->pixels();  show(surface, viewport, *buffer, scale, width, height);
// Errors: next() returns nullptr where no shared memory or buffer can be made.
// Limits: a buffer the compositor still holds is not drawn into; a third is never made, so a
// compositor that holds both makes the next picture wait for its release.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/drivers/window/wayland_protocol.hpp"
#include "platform/shared_memory.hpp"

struct wp_viewport;

// How a surface's logical pixels map to the device's: per_120 device pixels for 120 logical
// (the fractional-scale protocol's unit). An integer scale is the surface's buffer scale; any
// other is drawn at the device's size and shown through a viewport at the logical size.
struct SurfaceScale {
    int per_120 = 120;
    bool by_viewport = false;  // else per_120 is a multiple of 120, the buffer scale

    // The device pixels of a logical length, rounded half away from zero as compositors place them.
    int device(int logical) const { return (logical * per_120 + 60) / 120; }
    bool operator==(const SurfaceScale&) const = default;
};

// One wl_buffer over shared memory of its own, and whether the compositor may be reading it.
struct Buffer {
    SharedMemory memory;
    wl_buffer* buffer = nullptr;
    int width = 0, height = 0;  // device pixels
    bool busy = false;          // attached and not yet released

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();
    std::uint32_t* pixels() const { return static_cast<std::uint32_t*>(memory.address); }
};

// A surface's two buffers: one the compositor shows, one to draw the next picture into.
class Buffers {
public:
    // A buffer of the size the compositor is not reading (made anew when the size changed);
    // nullptr when none can be made.
    Buffer* next(wl_shm* shm, int width, int height, std::uint32_t format);

private:
    std::unique_ptr<Buffer> buffers_[2];
    int last_shown_ = 0;
};

// The buffer onto the surface at the scale, shown at logical_width × logical_height, all of it
// damaged, committed.
void show(wl_surface* surface, wp_viewport* viewport, Buffer& buffer, const SurfaceScale& scale, int logical_width,
          int logical_height);
