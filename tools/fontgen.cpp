// fontgen — writes the canvas's 8 × 8 code page 866 font table from a PSF console font.
//
// Usage:  fontgen <font.psf.gz> <out.inc>
// The font is read through zlib (plain or gzip-compressed), PSF1 or PSF2, and must be 8 pixels
// high and 8 wide and carry a Unicode table. The output is 256 C++ initialisers
// `{0x.., ...},  // byte name`, one Glyph (8 rows, top first, MSB = leftmost pixel) per code
// page 866 byte, in byte order. For each byte the glyph whose Unicode table entry lists the
// byte's code point is taken; bytes 0..31 and 127 are blank.
// Errors: a missing, truncated or unsuitable font, or an unwritable output, is a message on
// stderr and exit status 1. Code points the font lacks become blank glyphs and are listed on
// stderr as a note; the exit status stays 0.
#include "plotframe/cp866.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<std::uint8_t, 8>;

struct FontError {
    std::string message;
};

// The whole decompressed file.
std::vector<std::uint8_t> read_all(const char* path) {
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) throw FontError{"cannot open the font file"};
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        int got = gzread(file, chunk.data(), unsigned(chunk.size()));
        if (got < 0) {
            gzclose(file);
            throw FontError{"cannot read the font file (damaged compressed data)"};
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    gzclose(file);
    return bytes;
}

std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// The font's glyphs and, for each code point its Unicode table lists, the glyph's index.
struct Font {
    std::vector<Glyph> glyphs;
    std::map<char32_t, std::size_t> index_of;
};

void check_size(std::uint32_t height, std::uint32_t width) {
    if (height != 8 || width != 8)
        throw FontError{"the font is " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels; an 8 x 8 font is needed"};
}

// Glyph k of `count`, each 8 bytes, starting at `at`.
std::vector<Glyph> take_glyphs(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t count) {
    if (b.size() < at + 8 * count) throw FontError{"the font file is truncated in its glyphs"};
    std::vector<Glyph> glyphs(count);
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t row = 0; row < 8; ++row) glyphs[k][row] = b[at + 8 * k + row];
    return glyphs;
}

// The first glyph listing a code point keeps it.
void list(Font& font, char32_t code_point, std::size_t glyph_index) {
    font.index_of.emplace(code_point, glyph_index);
}

// PSF1: 2-byte magic 36 04, mode, bytes per glyph; 256 or 512 glyphs; Unicode table of
// little-endian 16-bit values, 0xFFFE opening the sequences and 0xFFFF ending each glyph's entry.
Font parse_psf1(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4) throw FontError{"the font file is truncated in its header"};
    const unsigned mode = b[2];
    const std::size_t count = (mode & 0x01) ? 512 : 256;
    check_size(b[3], 8);
    if (!(mode & 0x02)) throw FontError{"the font has no Unicode table"};
    Font font;
    font.glyphs = take_glyphs(b, 4, count);
    std::size_t at = 4 + 8 * count;
    for (std::size_t k = 0; k < count; ++k) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > b.size()) throw FontError{"the font file is truncated in its Unicode table"};
            const std::uint32_t value = le16(b, at);
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE) in_sequence = true;
            else if (!in_sequence) list(font, char32_t(value), k);  // sequences are combinations, not one code point
        }
    }
    return font;
}

// PSF2: 32-byte header of little-endian words (magic, version, header size, flags, glyph count,
// bytes per glyph, height, width); Unicode table in UTF-8, 0xFE opening the sequences and 0xFF
// ending each glyph's entry.
Font parse_psf2(const std::vector<std::uint8_t>& b) {
    if (b.size() < 32) throw FontError{"the font file is truncated in its header"};
    const std::uint32_t header_size = le32(b, 8), flags = le32(b, 12), count = le32(b, 16);
    const std::uint32_t glyph_bytes = le32(b, 20), height = le32(b, 24), width = le32(b, 28);
    check_size(height, width);
    if (glyph_bytes != 8) throw FontError{"the font's glyphs are not 8 bytes each"};
    if (!(flags & 0x01)) throw FontError{"the font has no Unicode table"};
    if (header_size < 32 || count > 0x10000) throw FontError{"the font header is invalid"};
    Font font;
    font.glyphs = take_glyphs(b, header_size, count);
    std::size_t at = header_size + 8 * std::size_t(count);
    for (std::size_t k = 0; k < count; ++k) {
        bool in_sequence = false;
        for (;;) {
            if (at >= b.size()) throw FontError{"the font file is truncated in its Unicode table"};
            const std::uint8_t lead = b[at];
            if (lead == 0xFF) {
                ++at;
                break;
            }
            if (lead == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (at + length > b.size()) throw FontError{"the font file is truncated in its Unicode table"};
            char32_t code_point = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
            for (std::size_t n = 1; n < length; ++n) code_point = code_point << 6 | (b[at + n] & 0x3Fu);
            at += length;
            if (!in_sequence) list(font, code_point, k);
        }
    }
    return font;
}

Font parse(const std::vector<std::uint8_t>& b) {
    if (b.size() >= 2 && b[0] == 0x36 && b[1] == 0x04) return parse_psf1(b);
    if (b.size() >= 4 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) return parse_psf2(b);
    throw FontError{"not a PSF font (unknown magic number)"};
}

// "U+0410" for a code point.
std::string code_point_name(char32_t code_point) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(code_point));
    return name;
}

// The trailing comment of a byte's line: the byte, its code point and, when printable ASCII, the character.
std::string byte_comment(unsigned byte, char32_t code_point) {
    char comment[48];
    if (byte >= 0x20 && byte < 0x7F && byte != '\\')
        std::snprintf(comment, sizeof comment, "0x%02X %s '%c'", byte, code_point_name(code_point).c_str(), char(byte));
    else
        std::snprintf(comment, sizeof comment, "0x%02X %s", byte, code_point_name(code_point).c_str());
    return comment;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen <font.psf.gz> <out.inc>\n");
        return 1;
    }
    const char* font_path = argv[1];
    const char* out_path = argv[2];

    Font font;
    try {
        font = parse(read_all(font_path));
    } catch (const FontError& error) {
        std::fprintf(stderr, "fontgen: %s: %s\n", font_path, error.message.c_str());
        return 1;
    }

    // One line per code page 866 byte; control bytes and code points the font lacks are blank.
    std::string out = "// Generated by fontgen from " + std::string(font_path) + "; do not edit.\n";
    std::string missing;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char32_t code_point = unicode_from_cp866(static_cast<unsigned char>(byte));
        Glyph g{};
        if (byte >= 32 && byte != 127) {
            auto found = font.index_of.find(code_point);
            if (found != font.index_of.end()) g = font.glyphs[found->second];
            else missing += ' ' + code_point_name(code_point);
        }
        char rows[64];
        std::snprintf(rows, sizeof rows, "{0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},", g[0],
                      g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
        out += rows + std::string("  // ") + byte_comment(byte, code_point) + "\n";
    }
    if (!missing.empty())
        std::fprintf(stderr, "fontgen: note: %s has no glyph for%s; those bytes are blank\n", font_path,
                     missing.c_str());

    std::FILE* file = std::fopen(out_path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "fontgen: %s: cannot create the output file\n", out_path);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "fontgen: %s: cannot write the output file\n", out_path);
        return 1;
    }
    return 0;
}
