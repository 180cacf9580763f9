// png_file.hpp — the chart kept as a PNG file: the file PLOTFRAME_PNG names, as the chart's
// driver (a file driver, file_driver.hpp, whose form is the image).
//
// Usage:  PngForm form = png_form_from_environment();        // as the chart opens
//         std::string why;  if (!write_png(canvas, form, "chart.png", why)) report(why);
// The image is the canvas or the view (png_encoder.hpp). The file is put in place safely
// (file_publishing.hpp): a regular file is replaced in one step and keeps its permission bits, a
// symbolic link keeps pointing at the new chart, a device or FIFO is written into.
// Errors: write_png returns false with "cannot write <path>: <reason>" in `why`;
// png_form_from_environment ends the program (status 2) on a value it does not know.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "graphics/canvas.hpp"
#include "graphics/drivers/chart_driver.hpp"
#include "graphics/png_encoder.hpp"

// PLOTFRAME_PNG_VIEW: unset or empty → the canvas, "4:3" → the view. Any other value ends the
// program with a message on standard error naming the accepted values, and status 2.
PngForm png_form_from_environment();

bool write_png(const Canvas& canvas, PngForm form, const std::string& path, std::string& why);

// The PNG file as the chart's driver, when PLOTFRAME_PNG names a file (otherwise no driver,
// and the reason that it needs PLOTFRAME_PNG): the image, in the form PLOTFRAME_PNG_VIEW asks
// for, is written at CloseGraph, or when the program ends with the chart open.
ChartOpening open_png_driver(const ChartRequest& request);
