// floor.cpp — the benchmark's floor: a process that only writes an empty 640 × 200 indexed PNG
// with the library's own PNG writer, to the file PLOTFRAME_PNG names, and exits.
//
// Usage:  PLOTFRAME_PNG=/tmp/empty.png build-release/bench/floor
// Errors: no PLOTFRAME_PNG → a message on standard error, status 2; the file cannot be written
// → the writer's reason on standard error, status 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/canvas.hpp"
#include "graphics/drivers/png_driver.hpp"

Canvas canvas;  // every pixel colour 0, as the screen is before anything is drawn

int main() {
    const char* path = std::getenv("PLOTFRAME_PNG");
    if (path == nullptr || *path == '\0') {
        std::fputs("floor: PLOTFRAME_PNG must name the file to write\n", stderr);
        return 2;
    }
    std::string why;
    if (!write_png(canvas, path, why)) {
        std::fprintf(stderr, "floor: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
