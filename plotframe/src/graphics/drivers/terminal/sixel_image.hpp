// sixel_image.hpp — the chart as a sixel image, the library's own encoding of its 16 colours.
//
// Usage:  std::string sixel = sixel_image(canvas, fit_image(terminal));
// The image (DCS q … ST) states its size and square pixels, then a colour register for each
// standard colour the picture uses (register k for colour k, in RGB percent), then bands of six
// rows: each filled with its commonest colour, its other colours drawn over that, a colour each
// pass; runs of one sixel as repeats. Every pixel is its colour exactly.
// Errors: std::bad_alloc when memory runs out. Pure memory.
// Limits: the layout's size as fit_image gives it (its height a whole number of bands, or the
// last band cut short).
#pragma once

#include <string>

#include "graphics/canvas.hpp"
#include "graphics/drivers/terminal/terminal_picture.hpp"

std::string sixel_image(const Canvas& canvas, const ImageLayout& layout);
