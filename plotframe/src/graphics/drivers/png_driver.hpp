// png_driver.hpp — the chart kept as a PNG file: the file PLOTFRAME_PNG names, and the window's
// snapshots.
//
// Usage:  PngForm form = png_form_from_environment();        // as the chart opens
//         std::string why;  if (!write_png(canvas, form, "chart.png", why)) report(why);
//         std::fprintf(stderr, "%s\n", save_snapshot(canvas, "freqchar").c_str());  // Ctrl+S
// The image is the canvas or the view (png_encoder.hpp). The file is put in place safely
// (chart_file.hpp): a regular file is replaced in one step and keeps its permission bits, a
// symbolic link keeps pointing at the new chart, a device or FIFO is written into.
// Errors: write_png returns false with "cannot write <path>: <reason>" in `why`;
// png_form_from_environment ends the program (status 2) on a value it does not know;
// save_snapshot returns the failure as its message.
#pragma once

#include <string>

#include "graphics/canvas.hpp"
#include "graphics/png_encoder.hpp"

// PLOTFRAME_PNG_VIEW: unset or empty → the canvas, "4:3" → the view. Any other value ends the
// program with a message on standard error naming the accepted values, and status 2.
PngForm png_form_from_environment();

bool write_png(const Canvas& canvas, PngForm form, const std::string& path, std::string& why);

// The view as "<title>-YYYYMMDD-HHMMSS.png" in the current folder at the local time, or with
// -2, -3, … when that name exists (never replacing a file); the message to show:
// "Chart saved to <name> (1280 × 960)", or the failure.
std::string save_snapshot(const Canvas& canvas, const std::string& title);
