// png_writer.cpp — write_png() for the browser build: the same image as the native PNG driver
// (640 × 200, palette, bit depth 4, no filter), assembled here from its chunks over deflate()
// since the browser has no libpng. Written to a temporary file beside the target and renamed
// over it, as the native driver does.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/palette.hpp"
#include "graphics/deflate.hpp"
#include "graphics/drivers/png_driver.hpp"
#include "process/write_all.hpp"

namespace {

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

void put_u32(std::string& out, std::uint32_t value) {  // most significant byte first
    for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xFF);
}

// Length, type, data, and the CRC-32 of type and data.
void put_chunk(std::string& out, const char (&type)[5], std::string_view data) {
    put_u32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t k = start; k < out.size(); ++k)
        crc = crc_table[(crc ^ static_cast<unsigned char>(out[k])) & 0xFF] ^ (crc >> 8);
    put_u32(out, crc ^ 0xFFFFFFFFu);
}

std::string png_of(const Canvas& canvas) {
    std::string header;
    put_u32(header, Canvas::width);
    put_u32(header, Canvas::height);
    header += char(4);  // bit depth
    header += char(3);  // colour type: palette
    header += char(0);  // compression: deflate
    header += char(0);  // filter method 0
    header += char(0);  // no interlace

    std::string colours;
    for (const Rgb& c : palette) colours += {char(c.r), char(c.g), char(c.b)};

    // Each row: filter type 0 (none), then two colour numbers a byte, the left one high.
    std::string rows;
    rows.reserve(std::size_t(Canvas::height * (1 + Canvas::width / 2)));
    const std::uint8_t* source = canvas.rows();
    for (int y = 0; y < Canvas::height; ++y) {
        rows += char(0);
        for (int x = 0; x < Canvas::width; x += 2, source += 2) rows += char(source[0] << 4 | source[1]);
    }

    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", colours);
    put_chunk(png, "IDAT", deflate(rows));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace

bool write_png(const Canvas& canvas, const std::string& path, std::string& why) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, png_of(canvas));
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        why = "cannot write " + path + ": " + std::strerror(error);
    }
    return ok;
}
