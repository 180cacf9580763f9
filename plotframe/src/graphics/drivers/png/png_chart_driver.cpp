// png_chart_driver.cpp — the PNG file (png_file.cpp) as the chart's driver: a file driver
// (file_driver.hpp) whose form is the image.
#include <cstdlib>

#include "graphics/drivers/file/file_driver.hpp"
#include "graphics/drivers/png/png_file.hpp"

ChartOpening open_png_driver(const ChartRequest& request) {
    const char* path = std::getenv("PLOTFRAME_PNG");
    if (path == nullptr || *path == '\0') return {nullptr, "needs PLOTFRAME_PNG, the file to write the chart to"};
    // Read as the chart opens, so a value it does not know ends the program before anything is drawn.
    const PngForm form = png_form_from_environment();
    const Canvas& canvas = request.canvas;
    return {open_file_driver(path, [form, &canvas] { return encode_png(canvas, form); }), {}};
}
