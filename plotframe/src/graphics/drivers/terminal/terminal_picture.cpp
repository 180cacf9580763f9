// terminal_picture.cpp — fitting the 4:3 chart into a terminal and scaling the canvas to it.
#include "graphics/drivers/terminal/terminal_picture.hpp"

#include <algorithm>
#include <array>

namespace {

constexpr int largest_width = 640;  // the canvas's own width: more would only repeat pixels

int at_least_one(int n) { return n < 1 ? 1 : n; }

// Where each picture column (or row) takes its pixels from: the source pixel nearest to its
// centre, and the source pixels whose centres fall inside it (more than one where the picture
// is smaller than the source; none where it is larger, and then the nearest alone).
struct SourceSpan {
    int nearest, first, end;  // end > first; nearest in [first, end)
};

std::vector<SourceSpan> spans(int source_size, int target_size) {
    const std::int64_t s = source_size, t_size = target_size;
    // Source pixel k's centre lies in target pixel t when 2tS <= (2k + 1)T < 2(t + 1)S.
    auto first_inside = [&](std::int64_t t) {
        const std::int64_t numerator = 2 * t * s - t_size, denominator = 2 * t_size;
        return int(std::clamp<std::int64_t>((numerator + denominator - 1) / denominator, 0, s));  // rounded up
    };
    std::vector<SourceSpan> result(static_cast<std::size_t>(target_size));
    for (int t = 0; t < target_size; ++t) {
        const int nearest = int((2 * std::int64_t(t) + 1) * s / (2 * t_size));
        int first = first_inside(t), end = first_inside(t + 1);
        if (end <= first) {
            first = nearest;
            end = nearest + 1;
        }
        result[std::size_t(t)] = {nearest, first, end};
    }
    return result;
}

// The canvas a byte per pixel, row-major, and its most common colour (the background).
struct UnpackedCanvas {
    std::vector<std::uint8_t> pixels;
    int background = 0;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * Canvas::width + std::size_t(x)]; }
};

UnpackedCanvas unpack(const Canvas& canvas) {
    UnpackedCanvas result;
    result.pixels.resize(std::size_t(Canvas::width) * Canvas::height);
    std::array<int, 256> pairs{};  // how often each byte of two pixels occurs
    const std::uint8_t* row = canvas.scanlines().data();
    std::uint8_t* out = result.pixels.data();
    for (int y = 0; y < Canvas::height; ++y, row += Canvas::row_size) {
        for (std::size_t i = 1; i < Canvas::row_size; ++i) {  // after the row's filter byte, the left pixel high
            *out++ = row[i] >> 4;
            *out++ = row[i] & 0x0F;
            ++pairs[row[i]];
        }
    }
    std::array<int, 16> counts{};
    for (int pair = 0; pair < 256; ++pair) {
        counts[std::size_t(pair >> 4)] += pairs[std::size_t(pair)];
        counts[std::size_t(pair & 0x0F)] += pairs[std::size_t(pair)];
    }
    result.background = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return result;
}

}  // namespace

ImageLayout fit_image(const TerminalGeometry& terminal) {
    const int cell_width = at_least_one(terminal.cell_width), cell_height = at_least_one(terminal.cell_height);
    const int room_width = at_least_one(terminal.columns) * cell_width;
    const int room_height = at_least_one(terminal.rows - 1) * cell_height;  // a row stays for the cursor
    int width = std::min({largest_width, room_width, room_height * 4 / 3});
    width -= width % (4 * sixel_band / 3);  // so that the height is a whole number of bands
    width = std::max(width, 4 * sixel_band / 3);
    ImageLayout layout;
    layout.width = width;
    layout.height = width * 3 / 4;
    layout.columns = (layout.width + cell_width - 1) / cell_width;
    layout.rows = (layout.height + cell_height - 1) / cell_height;
    return layout;
}

ImageLayout fit_kitty_cells(const TerminalGeometry& terminal) {
    const int cell_width = at_least_one(terminal.cell_width), cell_height = at_least_one(terminal.cell_height);
    const ImageLayout picture = fit_image(terminal);
    ImageLayout layout;
    layout.columns = std::min(picture.columns, at_least_one(terminal.columns));  // every picture column, a few more
    // The nearest whole number of rows to 3/4 of the width; fewer columns where that is too many.
    layout.rows = at_least_one((6 * layout.columns * cell_width + 4 * cell_height) / (8 * cell_height));
    const int highest = at_least_one(terminal.rows - 1);
    if (layout.rows > highest) {
        layout.rows = highest;
        layout.columns = at_least_one(4 * layout.rows * cell_height / (3 * cell_width));
    }
    layout.width = layout.columns * cell_width;
    layout.height = layout.rows * cell_height;
    return layout;
}

TextChartLayout fit_text_chart(const TerminalGeometry& terminal) {
    const int cell_width = at_least_one(terminal.cell_width), cell_height = at_least_one(terminal.cell_height);
    TextChartLayout layout;
    // A pixel is cell_width × cell_height / 2; 4:3 means columns · cell_width · 3 equals
    // 4 · 2·rows · cell_height / 2.
    layout.rows = at_least_one(terminal.rows - 1);
    layout.columns = at_least_one(4 * layout.rows * cell_height / (3 * cell_width));
    const int widest = std::min(at_least_one(terminal.columns), largest_width);
    if (layout.columns > widest) {
        layout.columns = widest;
        layout.rows = at_least_one((6 * layout.columns * cell_width + 4 * cell_height) / (8 * cell_height));
    }
    return layout;
}

ScaledChart scale_chart(const Canvas& canvas, int width, int height) {
    const std::vector<SourceSpan> columns = spans(Canvas::width, width), rows = spans(Canvas::height, height);
    const UnpackedCanvas source = unpack(canvas);
    ScaledChart picture;
    picture.width = width;
    picture.height = height;
    picture.row_of.resize(std::size_t(height));
    std::size_t distinct = 0;
    for (std::size_t t = 0; t < rows.size(); ++t) {
        const bool again = t > 0 && rows[t].first == rows[t - 1].first && rows[t].end == rows[t - 1].end;
        picture.row_of[t] = again ? picture.row_of[t - 1] : distinct++;  // scaled up: the row above again
    }
    picture.pixels.resize(distinct * std::size_t(width));
    const bool same_columns = width == Canvas::width;
    for (std::size_t t = 0; t < rows.size(); ++t) {
        if (t > 0 && picture.row_of[t] == picture.row_of[t - 1]) continue;
        const SourceSpan& row = rows[t];
        std::uint8_t* out = picture.pixels.data() + picture.row_of[t] * std::size_t(width);
        if (same_columns && row.end - row.first == 1) {  // nothing dropped: the canvas row itself
            std::copy_n(&source.pixels[std::size_t(row.nearest) * Canvas::width], width, out);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const SourceSpan& column = columns[std::size_t(x)];
            int colour = source.at(column.nearest, row.nearest);
            if (colour == source.background && (column.end - column.first > 1 || row.end - row.first > 1)) {
                // Pixels are dropped here: the most common other colour among them wins.
                std::array<int, 16> counts{};
                for (int y = row.first; y < row.end; ++y)
                    for (int cx = column.first; cx < column.end; ++cx) ++counts[source.at(cx, y)];
                counts[std::size_t(source.background)] = 0;
                const auto most = std::max_element(counts.begin(), counts.end());
                if (*most > 0) colour = int(most - counts.begin());
            }
            out[x] = std::uint8_t(colour);
        }
    }
    return picture;
}
