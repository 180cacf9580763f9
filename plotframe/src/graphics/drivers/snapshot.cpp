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
    // Memory can run out while the picture is encoded or kept; the keeper then leaves nothing
    // behind. The message's room is taken first, so that a kept picture is never reported lost.
    try {
        const std::string stem = title + stamp;
        std::string message;
        message.reserve(stem.size() + 64);  // the keeper's name adds at most "-10000.png"
        const std::string png = encode_png(canvas, PngForm::view);
        std::string name, why;
        if (!keep(stem, png, name, why)) return {false, std::move(why)};
        message.append("Chart saved to ").append(name).append(" (").append(std::to_string(view_width));
        message.append(" × ").append(std::to_string(view_height)).append(")");
        return {true, std::move(message)};
    } catch (const std::bad_alloc&) {
        return {false, "cannot write " + title + stamp + ".png: " + std::strerror(ENOMEM)};
    }
}
