// palette_json — writes the 16 standard colours for the web page: palette.hpp's colours and the
// terminal's order of its 8 base colours, as the page's assembly (web/assemble.mjs) reads them.
//
// Usage:  palette_json > palette.json     (the browser build runs it under node)
// Output: {"palette": ["#000000", ... 16 colours by colour number], "ansi_colour_index": [8 numbers]}
// Errors: a failed write: exit status 1.
#include <cstdio>

#include "base/palette.hpp"

int main() {
    std::printf("{\"palette\": [");
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb rgb = palette[colour];
        std::printf("%s\"#%02x%02x%02x\"", colour ? ", " : "", rgb.r, rgb.g, rgb.b);
    }
    std::printf("], \"ansi_colour_index\": [");
    for (int colour = 0; colour < 8; ++colour) std::printf("%s%d", colour ? ", " : "", ansi_colour_index(colour));
    std::printf("]}\n");
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
