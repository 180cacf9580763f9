// png_file.cpp — the PNG's form and the setting that chooses it.
#include "graphics/drivers/png/png_file.hpp"

#include <cstdlib>

#include "base/escaped_text.hpp"
#include "console/console.hpp"
#include "graphics/drivers/file/file_driver.hpp"

// Turns the view setting into an image form and writes a canvas in a given form; encoding runs
// inside write_file_form, so memory running out there comes back as false with a reason.
PngForm png_form_from_environment() {
    const char* value = std::getenv("PLOTFRAME_PNG_VIEW");
    if (value == nullptr || *value == '\0') return PngForm::canvas;
    if (std::string_view(value) == "4:3") return PngForm::view;
    // Ends the program, so no value is returned from here.
    end_on_bad_setting("PLOTFRAME_PNG_VIEW must be 4:3 (the chart as the window shows it, 1280 × 960) or empty "
                       "(the 640 × 200 canvas), not \"" + escaped_text(value) + "\"");
}

bool write_png(const Canvas& canvas, PngForm form, const std::string& path, std::string& why) {
    return write_file_form(path, [&canvas, form] { return encode_png(canvas, form); }, why);
}
