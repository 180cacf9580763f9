// wayland_frame.cpp — the title bar drawn pixel by pixel at the device's scale, and
// libwayland-cursor's functions looked up once.
#include "graphics/drivers/window/wayland_frame.hpp"

#include <wayland-cursor.h>

#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/font.hpp"
#include "plotframe/cp866.hpp"
#include "platform/shared_library.hpp"

namespace {
constexpr std::uint32_t bar_colour = 0xFF303030, bar_ink = 0xFFE6E6E6;  // ARGB
constexpr int title_scale = 2;  // the canvas font's 8 × 8 glyphs drawn 16 × 16 logical pixels
// The pointer image's size in logical pixels, as desktops make it by default.
constexpr int cursor_size = 24;

struct CursorLibrary {
    decltype(&wl_cursor_theme_load) theme_load;
    decltype(&wl_cursor_theme_destroy) theme_destroy;
    decltype(&wl_cursor_theme_get_cursor) theme_get_cursor;
    decltype(&wl_cursor_image_get_buffer) image_get_buffer;
};
CursorLibrary cursors;

bool load_cursors() {
    static const bool loaded = load_library_with("libwayland-cursor.so.0", [](SharedLibrary library) {
        return resolve(library, "wl_cursor_theme_load", cursors.theme_load) &&
               resolve(library, "wl_cursor_theme_destroy", cursors.theme_destroy) &&
               resolve(library, "wl_cursor_theme_get_cursor", cursors.theme_get_cursor) &&
               resolve(library, "wl_cursor_image_get_buffer", cursors.image_get_buffer);
    }) != nullptr;
    return loaded;
}
}  // namespace

void draw_frame(std::uint32_t* pixels, FrameSize size, const SurfaceScale& scale, const std::string& title) {
    const int width = scale.device(size.width);
    // The bar's device pixels: from the margin to where the picture begins.
    const int left = scale.device(resize_margin), right = width - left;
    const int top = left, bottom = scale.device(frame_picture_y);
    const int bar = bottom - top;
    // Only the bar: the margin is the new buffer's zeros, transparent; the picture is drawn below.
    for (int y = top; y < bottom; ++y)
        std::fill(pixels + std::size_t(y) * std::size_t(width) + std::size_t(left),
                  pixels + std::size_t(y) * std::size_t(width) + std::size_t(right), bar_colour);
    auto set = [&](int x, int y, std::uint32_t colour) {
        if (x >= left && x < right && y >= top && y < bottom) pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
    };
    // The title in the middle between the bar's first and last squares, so that it leaves the
    // close button free; cut with "..." where it is longer (a notice with a file path in it).
    // Each font pixel a block of whole device pixels.
    const int glyph_scale = std::max(1, bar * title_scale / bar_height), cell = 8 * glyph_scale;
    const std::size_t room = std::size_t(std::max(0, right - left - 2 * bar) / cell);
    std::string text = cp866_from_utf8(title);
    if (text.size() > room) text = room < 3 ? std::string() : text.substr(0, room - 3) + "...";
    const int title_left = left + (right - left - int(text.size()) * cell) / 2, title_top = top + (bar - cell) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& letter = glyph(static_cast<unsigned char>(text[i]));
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                if (letter[std::size_t(y / glyph_scale)] & (0x80 >> (x / glyph_scale)))
                    set(title_left + int(i) * cell + x, title_top + y, bar_ink);
    }
    // The close button: a cross in the bar's last square, two logical pixels thick.
    const int centre_x = right - bar / 2, centre_y = top + bar / 2;
    const int reach = bar * 6 / bar_height, thickness = std::max(2, bar * 2 / bar_height);
    for (int d = -reach; d <= reach; ++d)
        for (int t = 0; t < thickness; ++t) {
            set(centre_x + d, centre_y + d + t, bar_ink);
            set(centre_x + d, centre_y - d + t, bar_ink);
        }
}

FramePart frame_part(double x, double y, int picture_width, int picture_height) {
    if (x < resize_margin || x >= resize_margin + picture_width || y < resize_margin || y >= frame_picture_y + picture_height)
        return FramePart::edge;
    if (y >= frame_picture_y) return FramePart::picture;
    return x >= resize_margin + picture_width - bar_height ? FramePart::close_button : FramePart::bar;
}

std::uint32_t edges_at(double x, double y, int picture_width, int picture_height) {
    std::uint32_t edges = XDG_TOPLEVEL_RESIZE_EDGE_NONE;
    if (x < resize_margin) edges |= XDG_TOPLEVEL_RESIZE_EDGE_LEFT;
    if (x >= resize_margin + picture_width) edges |= XDG_TOPLEVEL_RESIZE_EDGE_RIGHT;
    if (y < resize_margin) edges |= XDG_TOPLEVEL_RESIZE_EDGE_TOP;
    if (y >= frame_picture_y + picture_height) edges |= XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM;
    return edges;
}

PointerImage::~PointerImage() {
    // Before the connection closes: the theme's buffers are destroyed through it.
    if (theme_ != nullptr) cursors.theme_destroy(theme_);
    if (surface_ != nullptr) wayland.proxy_destroy(proxy(surface_));
}

void PointerImage::set(wl_pointer* pointer, std::uint32_t serial, wl_compositor* compositor, wl_shm* shm, int scale) {
    if (loaded_scale_ != scale) {
        // The theme at the output's scale, drawn at the surface's buffer scale: as sharp as the
        // picture (a new scale loads the theme anew).
        loaded_scale_ = scale;
        if (theme_ != nullptr) cursors.theme_destroy(theme_);
        theme_ = nullptr;
        image_ = nullptr;
        if (!load_cursors() || !(theme_ = cursors.theme_load(std::getenv("XCURSOR_THEME"), cursor_size * scale, shm))) return;
        wl_cursor* arrow = cursors.theme_get_cursor(theme_, "left_ptr");
        wl_buffer* image = nullptr;
        if (arrow == nullptr || arrow->image_count == 0 || !(image = cursors.image_get_buffer(arrow->images[0])) ||
            (surface_ == nullptr &&
             !(surface_ = request<wl_surface>(compositor, WL_COMPOSITOR_CREATE_SURFACE, &wl_surface_interface, nullptr))))
            return;
        image_ = arrow->images[0];
        request(surface_, WL_SURFACE_ATTACH, nullptr, image, 0, 0);
        if (wayland.proxy_get_version(proxy(surface_)) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
            request(surface_, WL_SURFACE_SET_BUFFER_SCALE, nullptr, std::int32_t(scale));
        request(surface_, WL_SURFACE_DAMAGE, nullptr, 0, 0, std::int32_t(image_->width), std::int32_t(image_->height));
        request(surface_, WL_SURFACE_COMMIT, nullptr);
    }
    if (image_ != nullptr)
        request(pointer, WL_POINTER_SET_CURSOR, nullptr, serial, surface_, std::int32_t(image_->hotspot_x) / scale,
                std::int32_t(image_->hotspot_y) / scale);
}
