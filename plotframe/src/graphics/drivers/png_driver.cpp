// png_driver.cpp — the canvas as a 4-bit palette PNG, written to a temporary file beside the
// target and renamed over it, so the target is either the old file or the whole new image.
#include "graphics/drivers/png_driver.hpp"

#include <fcntl.h>
#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "process/write_all.hpp"
#include "base/palette.hpp"

namespace {

constexpr int row_bytes = Canvas::width / 2;  // two 4-bit pixels per byte, left one in the high nibble

// Where the encoder writes (a file, or memory when memory is set), and what stopped it: an OS
// error number, or else libpng's message.
struct Sink {
    int fd;
    int os_error;
    char message[128];
    std::string* memory = nullptr;
};

// The encoder's output: every byte to the file, or stop the encoder with the OS error kept.
void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->memory != nullptr) {
        sink->memory->append(reinterpret_cast<const char*>(data), length);
        return;
    }
    if (!write_all(sink->fd, {reinterpret_cast<const char*>(data), length})) {
        sink->os_error = errno;
        png_error(png, "write failed");  // does not return
    }
}

void flush_nothing(png_structp) {}  // write() leaves nothing buffered in this process

// libpng's error handler: keep its message (unless an OS error says more) and leave encode().
[[noreturn]] void keep_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    if (sink->os_error == 0) std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Runs the encoder over the packed image; false when libpng reported an error. Only trivially
// destructible objects live in this frame, because libpng leaves it by longjmp on an error.
bool encode(Sink& sink, png_bytep* row_pointers) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, keep_error, ignore_warning);
    if (png == nullptr) {
        sink.os_error = ENOMEM;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        sink.os_error = ENOMEM;
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }

    png_set_write_fn(png, &sink, write_bytes, flush_nothing);
    // A chart is long runs of one colour: run-length matching at the fastest level shrinks it to
    // some 2 KB for a fraction of the encoder's usual work.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);  // filters do not help 4-bit indices
    png_set_IHDR(png, info, Canvas::width, Canvas::height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    std::array<png_color, palette.size()> plte;
    for (std::size_t i = 0; i < palette.size(); ++i) plte[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, plte.data(), int(plte.size()));

    png_write_info(png, info);
    png_write_image(png, row_pointers);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The colour numbers (0..15, as the canvas keeps them), two to a byte.
struct PackedImage {
    std::array<png_byte, row_bytes * Canvas::height> packed;
    std::array<png_bytep, Canvas::height> row_pointers;

    explicit PackedImage(const Canvas& canvas) {
        const std::uint8_t* source = canvas.rows();
        for (int y = 0; y < Canvas::height; ++y) {
            png_bytep row = packed.data() + y * row_bytes;
            row_pointers[std::size_t(y)] = row;
            for (int i = 0; i < row_bytes; ++i, source += 2)
                row[i] = png_byte(source[0] << 4 | source[1]);
        }
    }
};

}  // namespace

bool encode_png(const Canvas& canvas, std::string& png, std::string& why) {
    PackedImage image(canvas);
    png.clear();
    Sink sink{-1, 0, {}, &png};
    if (encode(sink, image.row_pointers.data())) return true;
    why = std::string("cannot encode the chart as PNG: ") + (sink.os_error != 0 ? std::strerror(sink.os_error) : sink.message);
    return false;
}

bool write_png(const Canvas& canvas, const std::string& path, std::string& why) {
    auto fail = [&](const char* reason) {
        why = "cannot write " + path + ": " + reason;
        return false;
    };

    PackedImage image(canvas);

    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(std::strerror(errno));

    Sink sink{fd, 0, {}};
    bool ok = encode(sink, image.row_pointers.data());
    // Errors of delayed writes (a full disk on some file systems) surface at close.
    if (::close(fd) != 0 && ok) {
        sink.os_error = errno;
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        sink.os_error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(sink.os_error != 0 ? std::strerror(sink.os_error) : sink.message);
    }
    return true;
}
