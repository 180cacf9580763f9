// chart_view.hpp — the chart as the window shows it at its usual size: the 640 × 200 canvas as
// a 4:3 picture of 1280 × 960 square pixels.
//
// Usage:  for (int y = 0; y < Canvas::height; ++y)
//             for (int row = view_first_row(y); row < view_first_row(y + 1); ++row) ...
// Each canvas column becomes 2 view columns; canvas row y becomes the view rows
// view_first_row(y) .. view_first_row(y + 1) - 1, which are 5, 5, 4, 5, 5 rows for five canvas
// rows in turn (24 view rows), and so on down. That is nearest-neighbour sampling at pixel
// centres, which is what the window's scaling does: its logical screen is view_width ×
// view_height, which a 1280 × 960 window draws at scale 1.
// Limits: a window of another size scales by other steps; only at 1280 × 960 does it match this
// pattern pixel for pixel.
#pragma once

#include "graphics/canvas.hpp"

inline constexpr int view_width = 2 * Canvas::width;  // 1280
inline constexpr int view_height = 960;

// The first view row that shows canvas row y (0 <= y <= Canvas::height; Canvas::height gives
// view_height): ceil(4.8 y - 0.5) in whole numbers.
constexpr int view_first_row(int canvas_row) { return (24 * canvas_row + 2) / 5; }

static_assert(view_first_row(Canvas::height) == view_height);
