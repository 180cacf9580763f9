// snapshot.cpp — the saved chart: its name, its picture and the message that tells of it.
#include "graphics/drivers/snapshot.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "graphics/chart_view.hpp"
#include "graphics/png_encoder.hpp"
#include "platform/local_time.hpp"

SavedSnapshot save_snapshot(const Canvas& canvas, const std::string& title, SnapshotKeeper keep) {
    const std::tm local = local_time_now();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    const std::string stem = title + stamp;

    std::string png, name, why;
    try {
        png = encode_png(canvas, PngForm::view);
    } catch (const std::bad_alloc&) {
        return {false, "cannot write " + stem + ".png: " + std::strerror(ENOMEM)};
    }
    if (!keep(stem, png, name, why)) return {false, why};
    return {true, "Chart saved to " + name + " (" + std::to_string(view_width) + " × " + std::to_string(view_height) + ")"};
}
