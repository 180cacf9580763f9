// snapshot.cpp — the saved chart: its name and its file.
#include "graphics/drivers/snapshot.hpp"

#include <ctime>

#include "graphics/drivers/png_driver.hpp"

std::string snapshot_name(const std::string& title) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S.png", &local);
    return title + stamp;
}

bool write_snapshot(const Canvas& canvas, const std::string& path, std::string& why) {
    return write_png(canvas, path, why);
}
