// kitty_image.hpp — a PNG as kitty graphics protocol commands, stretched over cells.
//
// Usage:  std::string kitty = kitty_image(encode_png(canvas, PngForm::compact), fit_kitty_cells(terminal));
// The PNG travels in base64 chunks of 4096 digits (m=1 on all but the last where there are
// several), shown at once over layout.columns × layout.rows cells; the cursor does not move
// (C=1) and the terminal sends no reply (q=2). Keys at their default values are left out. An
// image_id other than 0 names the image (i=), so that it can be taken off alone later.
// Errors: std::bad_alloc when memory runs out. Pure memory.
#pragma once

#include <string>
#include <string_view>

#include "graphics/drivers/terminal/terminal_picture.hpp"

std::string kitty_image(std::string_view png, const ImageLayout& layout, int image_id = 0);
