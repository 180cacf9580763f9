// png_encoder.hpp — the canvas as the bytes of an indexed PNG file, in memory.
//
// Usage:  std::string png = encode_png(canvas, PngForm::view);
// The canvas and view forms are 4-bit indexed images whose palette is the 16 standard colours in
// colour-number order, so each pixel value is the colour number, and both state their pixel
// aspect (pHYs):
//   canvas   640 × 200, one pixel per canvas pixel; pixels 5 wide to 12 high, which a viewer that
//            honours the aspect shows at 4:3;
//   view     1280 × 960, the chart as the window shows it (chart_view.hpp); square pixels.
// The compact form is the fewest bytes of the canvas, for a terminal that stretches it anyway:
//   compact  640 × 200, its palette only the colours the canvas uses (in colour-number order),
//            1, 2 or 4 bits a pixel as few as they need; no pHYs.
// Chunks: IHDR, PLTE, pHYs (but compact), one IDAT, IEND. The same canvas gives the same bytes,
// run after run.
// Errors: std::bad_alloc when memory runs out. Pure memory: no I/O.
#pragma once

#include <string>

#include "graphics/canvas.hpp"

enum class PngForm {
    canvas,  // 640 × 200, pixel for pixel: the scriptable, testable form
    view,    // 1280 × 960, as seen in the window
    compact, // 640 × 200 in the colours it uses: a kitty image's payload
};

std::string encode_png(const Canvas& canvas, PngForm form);
