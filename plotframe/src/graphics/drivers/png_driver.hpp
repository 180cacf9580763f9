// png_driver.hpp — writing the canvas as an indexed PNG.
//
// Usage:  std::string why;  if (!write_png(canvas, "chart.png", why)) report(why);
// The image is 640 × 200, colour type palette, bit depth 4; the palette holds the 16 standard
// colours in colour-number order, so each pixel value is the colour number.
// Errors: returns false with a readable reason (the file cannot be created, a write fails);
// a partly written file is removed.
#pragma once

#include <string>

#include "graphics/canvas.hpp"
#include "graphics/drivers/chart_driver.hpp"

bool write_png(const Canvas& canvas, const std::string& path, std::string& why);

// The PNG file as the chart's driver, when PLOTFRAME_PNG names a file (nullptr otherwise): the
// image is written at CloseGraph, or when the program ends with the chart open.
std::unique_ptr<ChartDriver> open_png_driver(const ChartRequest& request);
