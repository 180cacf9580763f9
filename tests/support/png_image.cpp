/*
 * Decodes a PNG with libpng into one byte per pixel plus its palette, and compares two such images
 * by the colours they show. The reader of a path and the reader of bytes in memory each make a
 * FILE* of their source and hand it to one shared decoder. A failure to open or decode comes back
 * as ok = false with the reason in why, so callers look at ok before the pixels.
 */
#include "png_image.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

int PngImage::count(int colour) const {
    return int(std::count(pixels.begin(), pixels.end(), std::uint8_t(colour)));
}

namespace {
PngImage read_png_from(FILE* file, const std::string& path) {
    PngImage image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given above, libpng reports an error by jumping back to this point,
    // where setjmp then returns non-zero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image = PngImage{};
        image.why = "not a readable PNG: " + path;
        return image;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    image.bit_depth = png_get_bit_depth(png, info);
    image.colour_type = png_get_color_type(png, info);
    if (image.colour_type != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.why = "not an indexed PNG (colour type " + std::to_string(image.colour_type) + "): " + path;
        return image;
    }
    png_colorp entries = nullptr;
    int entry_count = 0;
    png_get_PLTE(png, info, &entries, &entry_count);
    for (int k = 0; k < entry_count; ++k)
        image.palette.push_back({entries[k].red, entries[k].green, entries[k].blue});
    png_uint_32 across = 0, down = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &across, &down, &unit) != 0) {
        image.has_aspect = true;
        image.pixels_per_unit_x = across;
        image.pixels_per_unit_y = down;
        image.aspect_unit = unit;
    }
    png_set_packing(png);  // one byte per pixel whatever the bit depth
    // Puts the unpacking into effect, so it has to come before the rows are read: 640 pixels of 4
    // bits then fill 640 bytes, not 320.
    png_read_update_info(png, info);
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    std::vector<png_bytep> rows(std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) rows[std::size_t(y)] = image.pixels.data() + std::size_t(y * image.width);
    png_read_image(png, rows.data());
    // Reads on to the end of the PNG, so one cut off after its pixels still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image.ok = true;
    return image;
}
}  // namespace

PngImage read_png(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        PngImage image;
        image.why = "cannot open " + path;
        return image;
    }
    return read_png_from(file.get(), path);
}

PngImage read_png_bytes(std::string bytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(fmemopen(bytes.data(), bytes.size(), "rb"), std::fclose);
    if (!file) {
        PngImage image;
        image.why = "cannot read the bytes as a file";
        return image;
    }
    return read_png_from(file.get(), "the PNG in memory");
}

int differing_colours(const PngImage& a, const PngImage& b) {
    // Two images of 0 by 0, as failed opens give, pass this check and differ in 0 pixels.
    if (a.width != b.width || a.height != b.height) return -1;
    int differing = 0;
    // An index beyond its palette makes palette.at() throw std::out_of_range.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.palette.at(std::size_t(a.at(x, y))) != b.palette.at(std::size_t(b.at(x, y)))) ++differing;
    return differing;
}
