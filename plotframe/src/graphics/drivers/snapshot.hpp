// snapshot.hpp — the chart as a person saves it while it is shown: Ctrl+S in the window, the
// "Save PNG" button of the web page. Both drivers save through here, so they save the same file.
//
// Usage:  std::string name = snapshot_name("freqchar");       // "freqchar-20260130-141502.png"
//         std::string why;  if (!write_snapshot(canvas, name, why)) report(why);
// The image is the canvas as the PNG driver writes it (png_driver.hpp).
// Errors: write_snapshot returns false with a readable reason, as write_png does.
#pragma once

#include <string>

#include "graphics/canvas.hpp"

std::string snapshot_name(const std::string& title);  // "<title>-YYYYMMDD-HHMMSS.png", local time
bool write_snapshot(const Canvas& canvas, const std::string& path, std::string& why);
