// png_encoder_test.cpp — the encoded bytes taken apart chunk by chunk (CRCs checked with zlib's
// own crc32) and decoded with libpng: header, palette, aspect, and every pixel of both forms.
#include "graphics/png_encoder.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/palette.hpp"
#include "png_image.hpp"
#include "program_run.hpp"

namespace {

struct Chunk {
    std::string type, data;
    bool crc_ok;
};

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value = value << 8 | std::uint8_t(bytes[at + k]);
    return value;
}

// The chunks after the signature; empty when the signature is wrong or a chunk is cut off.
std::vector<Chunk> chunks_of(const std::string& png) {
    std::vector<Chunk> chunks;
    if (png.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) != 0) return chunks;
    for (std::size_t at = 8; at < png.size();) {
        if (png.size() - at < 12) return {};
        const std::uint32_t length = big_endian(png, at);
        if (png.size() - at - 12 < length) return {};
        const std::string typed = png.substr(at + 4, 4 + length);
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
        chunks.push_back({typed.substr(0, 4), typed.substr(4), crc == big_endian(png, at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

PngImage decoded(const std::string& png) {
    const std::string path = temporary_path("encoded.png");
    std::ofstream(path, std::ios::binary) << png;
    return read_png(path);
}

// A canvas whose every row and column differs from its neighbours, and not in a repeating way
// that a wrong row or column pattern could match by chance.
Canvas varied_canvas() {
    Canvas canvas;
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) canvas.put_pixel(x, y, (x * 7 + y * 3 + (x * y) % 5 + y * y / 7) & 15);
    return canvas;
}

struct FormCase {
    PngForm form;
    const char* name;
    int width, height;
    std::uint32_t per_unit_x, per_unit_y;  // the pixel aspect: width : height = per_unit_y : per_unit_x
};

const FormCase form_cases[] = {
    // 640 × 200 shown at 4:3: a pixel is (4 / 640) : (3 / 200) = 5 : 12, 12 per unit across, 5 down.
    {PngForm::canvas, "canvas", 640, 200, 12, 5},
    {PngForm::view, "view", 1280, 960, 1, 1},
};

TEST(PngEncoder, both_forms_are_4_bit_indexed_with_the_standard_palette_and_their_pixel_aspect) {
    const Canvas canvas = varied_canvas();
    for (const FormCase& c : form_cases) {
        SCOPED_TRACE(c.name);
        const std::string png = encode_png(canvas, c.form);

        const std::vector<Chunk> chunks = chunks_of(png);
        std::vector<std::string> types;
        for (const Chunk& chunk : chunks) {
            types.push_back(chunk.type);
            EXPECT_TRUE(chunk.crc_ok) << chunk.type << " has a wrong CRC";
        }
        ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "pHYs", "IDAT", "IEND"}));
        // Width, height, bit depth 4, palette, deflate, filter method 0, no interlace.
        EXPECT_EQ(big_endian(chunks[0].data, 0), std::uint32_t(c.width));
        EXPECT_EQ(big_endian(chunks[0].data, 4), std::uint32_t(c.height));
        EXPECT_EQ(chunks[0].data.substr(8), std::string("\x04\x03\x00\x00\x00", 5));
        EXPECT_EQ(chunks[4].data, "");

        const PngImage image = decoded(png);
        ASSERT_TRUE(image.ok) << image.why;
        ASSERT_EQ(image.palette.size(), palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i)
            EXPECT_EQ(image.palette[i], (std::array<std::uint8_t, 3>{palette[i].r, palette[i].g, palette[i].b}))
                << "palette entry " << i;
        EXPECT_TRUE(image.has_aspect);
        EXPECT_EQ(image.pixels_per_unit_x, c.per_unit_x);
        EXPECT_EQ(image.pixels_per_unit_y, c.per_unit_y);
        EXPECT_EQ(image.aspect_unit, 0) << "the aspect only, no physical size";
        // Shown with that aspect, the picture is 4:3.
        EXPECT_EQ(3 * c.width * c.per_unit_y, 4 * c.height * c.per_unit_x);
    }
}

TEST(PngEncoder, canvas_form_is_the_canvas_pixel_for_pixel) {
    const Canvas canvas = varied_canvas();
    const PngImage image = decoded(encode_png(canvas, PngForm::canvas));
    ASSERT_TRUE(image.ok) << image.why;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 200);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) differing += image.at(x, y) != canvas.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The window shows the canvas at 4:3, nearest-neighbour: view pixel (i, j) samples the canvas at
// the centre of that pixel, ((i + 0.5) · 640 / 1280, (j + 0.5) · 200 / 960).
TEST(PngEncoder, view_form_samples_the_canvas_at_each_pixel_centre) {
    const Canvas canvas = varied_canvas();
    const PngImage image = decoded(encode_png(canvas, PngForm::view));
    ASSERT_TRUE(image.ok) << image.why;
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 960);
    int differing = 0, checked = 0;
    std::vector<int> rows_per_canvas_row(200, 0);
    for (int j = 0; j < 960; ++j) {
        const int y = int(std::floor((j + 0.5) * 200.0 / 960.0));
        ++rows_per_canvas_row[std::size_t(y)];
        for (int i = 0; i < 1280; ++i, ++checked) {
            const int x = int(std::floor((i + 0.5) * 640.0 / 1280.0));
            if (image.at(i, j) != canvas.pixel(x, y) && ++differing <= 5)
                ADD_FAILURE() << "view (" << i << ", " << j << ") is " << image.at(i, j) << ", canvas (" << x << ", "
                              << y << ") is " << canvas.pixel(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(checked, 1228800);
    // 960 / 200 = 4.8: four rows of five and one of four in every five canvas rows.
    EXPECT_EQ(std::vector<int>(rows_per_canvas_row.begin(), rows_per_canvas_row.begin() + 10),
              (std::vector<int>{5, 5, 4, 5, 5, 5, 5, 4, 5, 5}));
}

// The compact form: the colours the canvas uses as its palette, in colour-number order, at the
// fewest bits that number them, and every pixel showing its colour; no aspect.
TEST(PngEncoder, compact_form_has_only_the_colours_used_at_the_fewest_bits) {
    const struct {
        std::vector<int> colours;  // painted in vertical stripes, the first also in one pixel at the end
        int bit_depth;
    } cases[] = {{{11}, 1}, {{11, 4}, 1}, {{11, 4, 13}, 2}, {{0, 4, 13, 15}, 2}, {{11, 4, 13, 14, 1}, 4},
                 {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours.size()) + " colours");
        Canvas canvas;
        for (int y = 0; y < Canvas::height; ++y)
            for (int x = 0; x < Canvas::width; ++x)
                canvas.put_pixel(x, y, c.colours[std::size_t((x / 7 + y / 3) % int(c.colours.size()))]);
        canvas.put_pixel(639, 199, c.colours[0]);
        const PngImage image = read_png_bytes(encode_png(canvas, PngForm::compact));
        ASSERT_TRUE(image.ok) << image.why;
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 200);
        EXPECT_EQ(image.bit_depth, c.bit_depth);
        EXPECT_FALSE(image.has_aspect);
        std::vector<int> sorted = c.colours;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(image.palette.size(), sorted.size());
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            const Rgb& want = palette[std::size_t(sorted[k])];
            EXPECT_EQ(image.palette[k], (std::array<std::uint8_t, 3>{want.r, want.g, want.b})) << "entry " << k;
        }
        int differing = 0;
        for (int y = 0; y < Canvas::height; ++y)
            for (int x = 0; x < Canvas::width; ++x)
                if (sorted.at(std::size_t(image.at(x, y))) != canvas.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
