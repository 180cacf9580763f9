// snapshot.cpp — the saved chart and table: their names, their bytes and the message that tells of them.
#include "graphics/drivers/snapshot.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "graphics/chart_view.hpp"
#include "graphics/png_encoder.hpp"
#include "platform/local_time.hpp"

namespace {
// Memory can run out while the bytes are made or kept; the keeper then leaves nothing behind.
// The message's room is taken first, so that a kept file is never reported lost.
template <typename Bytes, typename Size>
SavedSnapshot save_named(const std::string& title, std::string_view extension, Bytes bytes, std::string_view what,
                         Size size, SnapshotKeeper keep) {
    const std::tm local = local_time_now();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    try {
        const std::string stem = title + stamp;
        std::string message;
        message.reserve(stem.size() + 64);  // the keeper's name adds at most "-10000.png"
        const std::string kept = bytes();
        std::string name, why;
        if (!keep(stem, extension, kept, name, why)) return {false, std::move(why)};
        message.append(what).append(" saved to ").append(name).append(" (");
        size(message);
        message.append(")");
        return {true, std::move(message)};
    } catch (const std::bad_alloc&) {
        return {false, "cannot write " + title + stamp + std::string(extension) + ": " + std::strerror(ENOMEM)};
    }
}
}  // namespace

SavedSnapshot save_snapshot(const Canvas& canvas, const std::string& title, SnapshotKeeper keep) {
    return save_named(
        title, ".png", [&] { return encode_png(canvas, PngForm::view); }, "Chart",
        [](std::string& message) {
            message.append(std::to_string(view_width)).append(" × ").append(std::to_string(view_height));
        },
        keep);
}

SavedSnapshot save_table_snapshot(const ChartTable& table, const std::string& title, SnapshotKeeper keep) {
    return save_named(
        title, ".csv",
        [&] { return table_text(table, TableText::csv); },
        "Table", [&](std::string& message) { message.append(std::to_string(table.rows())).append(" rows"); }, keep);
}
