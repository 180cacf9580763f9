// png_driver.cpp — encoding the chart and handing the bytes to the safe file writer.
#include "graphics/drivers/png_driver.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

#include "console/writer.hpp"
#include "graphics/chart_view.hpp"
#include "graphics/drivers/chart_file.hpp"
#include "process/exit_path.hpp"

// Encodes the canvas wholly in memory before passing the bytes to a file writer, so a failed
// encoding never touches the file. write_png takes its form from the caller, while snapshots use
// the view form and a time-stamped name.
PngForm png_form_from_environment() {
    const char* value = std::getenv("PLOTFRAME_PNG_VIEW");
    if (value == nullptr || *value == '\0') return PngForm::canvas;
    if (std::string_view(value) == "4:3") return PngForm::view;
    // Buffered output goes first, so the message follows what the program already wrote.
    flush_output();
    std::fprintf(stderr,
                 "PLOTFRAME_PNG_VIEW must be 4:3 (the chart as the window shows it, 1280 × 960) or empty "
                 "(the 640 × 200 canvas), not \"%s\"\n",
                 value);
    exit_program(2);
}

bool write_png(const Canvas& canvas, PngForm form, const std::string& path, std::string& why) {
    std::string png;
    try {
        png = encode_png(canvas, form);
    } catch (const std::bad_alloc&) {
        why = "cannot write " + path + ": " + std::strerror(ENOMEM);
        return false;
    }
    return write_file(path, png, why);
}

// The returned text is either the saved name and size or the reason nothing was saved.
std::string save_snapshot(const Canvas& canvas, const std::string& title) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The stamp is 16 characters, "-YYYYMMDD-HHMMSS", plus the ending null, so 32 bytes hold it.
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    const std::string stem = title + stamp;

    std::string png, name, why;
    try {
        png = encode_png(canvas, PngForm::view);
    } catch (const std::bad_alloc&) {
        return "cannot write " + stem + ".png: " + std::strerror(ENOMEM);
    }
    // The writer settles the final name, so the message reports name rather than the stem.
    if (!create_numbered_file(stem, ".png", png, name, why)) return why;
    return "Chart saved to " + name + " (" + std::to_string(view_width) + " × " + std::to_string(view_height) + ")";
}
