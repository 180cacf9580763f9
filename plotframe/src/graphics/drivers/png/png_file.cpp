// png_file.cpp — encoding the chart and handing the bytes to the safe file writer.
#include "graphics/drivers/png/png_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/escaped_text.hpp"
#include "console/console.hpp"
#include "platform/file_publishing.hpp"

PngForm png_form_from_environment() {
    const char* value = std::getenv("PLOTFRAME_PNG_VIEW");
    if (value == nullptr || *value == '\0') return PngForm::canvas;
    if (std::string_view(value) == "4:3") return PngForm::view;
    end_on_bad_setting("PLOTFRAME_PNG_VIEW must be 4:3 (the chart as the window shows it, 1280 × 960) or empty "
                       "(the 640 × 200 canvas), not \"" + escaped_text(value) + "\"");
}

// Memory can run out while the image is encoded or while the file is put in place; either way
// nothing is left behind (the draft removes itself) and the chart is reported lost.
bool write_png(const Canvas& canvas, PngForm form, const std::string& path, std::string& why) {
    try {
        return write_file(path, encode_png(canvas, form), why);
    } catch (const std::bad_alloc&) {
        why = "cannot write " + escaped_text(path) + ": " + std::strerror(ENOMEM);
        return false;
    }
}

bool keep_in_current_folder(const std::string& stem, std::string_view png, std::string& name, std::string& why) {
    return create_numbered_file(stem, ".png", png, name, why);
}
