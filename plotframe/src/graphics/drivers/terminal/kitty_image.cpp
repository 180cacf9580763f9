// kitty_image.cpp — a PNG as kitty graphics commands: base64 in chunks of the protocol's size.
#include "graphics/drivers/terminal/kitty_image.hpp"

#include <cstdint>

namespace {

std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    result.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        const unsigned group = unsigned(std::uint8_t(bytes[k])) << 16 | unsigned(std::uint8_t(bytes[k + 1])) << 8 |
                               unsigned(std::uint8_t(bytes[k + 2]));
        for (int shift : {18, 12, 6, 0}) result += digits[group >> shift & 63];
    }
    if (k < bytes.size()) {
        const bool two = k + 1 < bytes.size();
        const unsigned group = unsigned(std::uint8_t(bytes[k])) << 16 | (two ? unsigned(std::uint8_t(bytes[k + 1])) << 8 : 0u);
        result += digits[group >> 18 & 63];
        result += digits[group >> 12 & 63];
        result += two ? digits[group >> 6 & 63] : '=';
        result += '=';
    }
    return result;
}

}  // namespace

std::string kitty_image(std::string_view png, const ImageLayout& layout, int image_id) {
    constexpr std::size_t chunk = 4096;  // the protocol's largest piece of payload per escape code
    const std::string payload = base64(png);
    const bool one_chunk = payload.size() <= chunk;
    std::string result;
    for (std::size_t at = 0; at < payload.size() || at == 0; at += chunk) {
        const bool last = at + chunk >= payload.size();
        result += "\x1b_G";  // APC G: a graphics command (the payload is direct, t=d, by default)
        if (at == 0) {
            result += "a=T,f=100,q=2,C=1,c=";  // show a PNG, no reply, the cursor left where it is
            result += std::to_string(layout.columns);
            result += ",r=";
            result += std::to_string(layout.rows);
            if (image_id != 0) result += ",i=" + std::to_string(image_id);
            if (!one_chunk) result += ',';
        }
        if (!one_chunk) result += last ? "m=0" : "m=1";  // more chunks follow, or not (m=0 by default)
        result += ';';
        result += payload.substr(at, chunk);
        result += "\x1b\\";  // ST
    }
    return result;
}
