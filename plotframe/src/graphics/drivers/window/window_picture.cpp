// window_picture.cpp — the window's picture, drawn row by row: a canvas row's pixels looked up
// once per window row, the columns through a table made once per size.
#include "graphics/drivers/window/window_picture.hpp"

#include <algorithm>
#include <vector>

#include "graphics/chart_view.hpp"
#include "graphics/drivers/file/file_driver.hpp"
#include "graphics/drivers/snapshot.hpp"
#include "platform/console_io.hpp"

WindowSize initial_window_size(int desktop_width, int desktop_height) {
    for (int width : {view_width, view_width * 3 / 4}) {
        const int height = width * 3 / 4;
        if (width * 10 <= desktop_width * 9 && height * 10 <= desktop_height * 9) return {width, height};
    }
    return {640, 480};
}

void draw_window_picture(const Canvas& canvas, std::uint32_t* pixels, int width, int height, int pitch) {
    // The 4:3 area, as SDL's logical screen places it.
    int area_x = 0, area_y = 0, area_width = width, area_height = height;
    if (width * 3 <= height * 4) {
        area_height = width * 3 / 4;
        area_y = (height - area_height) / 2;
    } else {
        area_width = height * 4 / 3;
        area_x = (width - area_width) / 2;
    }
    // The canvas column under each window column's centre: floor((2 x + 1) · 640 / (2 · area width)).
    std::vector<int> column(static_cast<std::size_t>(area_width));
    for (int x = 0; x < area_width; ++x)
        column[std::size_t(x)] = int((2 * long(x) + 1) * Canvas::width / (2 * long(area_width)));
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + std::size_t(y) * std::size_t(pitch);
        if (y < area_y || y >= area_y + area_height) {
            std::fill(row, row + width, 0u);
            continue;
        }
        const int canvas_y = int((2 * long(y - area_y) + 1) * Canvas::height / (2 * long(area_height)));
        std::fill(row, row + area_x, 0u);
        for (int x = 0; x < area_width; ++x) row[area_x + x] = window_colours[canvas.pixel(column[std::size_t(x)], canvas_y)];
        std::fill(row + area_x + area_width, row + width, 0u);
    }
}

void save_snapshot_as_seen(const Canvas& canvas, const std::string& title) {
    write_standard_error(save_snapshot(canvas, title, keep_in_current_folder).message + "\n");
}

void save_table_beside_snapshots(const ChartTable& table, const std::string& title) {
    write_standard_error(save_table_snapshot(table, title, keep_in_current_folder).message + "\n");
}
