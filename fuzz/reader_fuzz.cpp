// reader_fuzz — the console's reading of numbers, characters and line ends, over any bytes.
//
// The input: byte 0 tells how many operation bytes follow (1 to 8); each of them holds four
// operations of two bits (read_integer, read_real, read_char, skip_to_line_end), used in turn and
// over again; the bytes after them are the file that a Reader reads. A reference reading of the
// same bytes, written here from the reading rules alone, predicts every result, and the Reader
// must give exactly that:
// - a number only for a token of the decimal grammar (std::regex below), of at most 32
//   (integer) or 64 (real) characters, with the value strtod or from_chars gives it; a real is
//   finite, an integer fits 32 bits;
// - read_char gives the line end as CR and, once the input has ended (end of file or the
//   character 26), 26 for ever; the numbers read as 0 from then on;
// - input is UTF-8: a character code page 866 has reads as its byte, anything else as '?'
//   (one '?' for a sequence cut short, for a stray byte, and for an overlong form, a surrogate
//   or a code point beyond U+10FFFF); "\r\n" is one line end.
// Memory: the heap the Reader holds while it reads stays under a fixed bound (a few chunks of
// 4 KiB) whatever the length of the input, measured with the sanitizer's allocation hooks.
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "plotframe/cp866.hpp"
#include "console/reader.hpp"
#include "utf8.hpp"

namespace {

enum Operation { read_integer_op, read_real_op, read_char_op, skip_op };
const char* const operation_names[] = {"read_integer", "read_real", "read_char", "skip_to_line_end"};

struct Outcome {
    bool has_value = false;   // a number was returned (for the number reads)
    std::int64_t integer = 0;
    double real = 0;
    char character = 0;
};

bool same(const Outcome& a, const Outcome& b, int op) {
    switch (op) {
        case read_integer_op: return a.has_value == b.has_value && (!a.has_value || a.integer == b.integer);
        case read_real_op:    // bit for bit: -0 is not 0
            return a.has_value == b.has_value && (!a.has_value || std::memcmp(&a.real, &b.real, sizeof(double)) == 0);
        case read_char_op: return a.character == b.character;
        default: return true;
    }
}

// The code page 866 byte of a code point, or '?' when the code page lacks it.
unsigned char cp866_or_question_mark(char32_t code_point) {
    if (code_point < 0x80) return static_cast<unsigned char>(code_point);
    for (std::size_t byte = 0x80; byte < 256; ++byte)
        if (cp866_code_points[byte] == code_point) return static_cast<unsigned char>(byte);
    return '?';
}

// The characters the console should see: UTF-8 decoded into code page 866, "\r\n" taken as one
// line end, nothing from the first character 26 on.
std::vector<unsigned char> reference_characters(const std::uint8_t* bytes, std::size_t size) {
    std::vector<unsigned char> decoded;
    std::size_t at = 0;
    while (at < size) {
        std::uint8_t lead = bytes[at];
        const std::size_t length = utf8_length(lead);  // 0: never leads (C0, C1, F5..FF, a continuation byte)
        if (length == 0) {  // a continuation byte without a lead, or a byte that never leads
            decoded.push_back('?');
            ++at;
            continue;
        }
        if (length == 1) {
            decoded.push_back(lead);
            ++at;
            continue;
        }
        char32_t code_point = utf8_lead_bits(lead);
        std::size_t k = 1;
        for (; k < length && at + k < size && is_utf8_continuation(bytes[at + k]); ++k)
            code_point = (code_point << 6) | (bytes[at + k] & 0x3F);
        if (k < length) {  // cut short: one '?', and the byte that cut it starts afresh
            decoded.push_back('?');
            at += k;
            continue;
        }
        at += length;
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        bool valid = code_point >= shortest[length] && code_point <= 0x10FFFF &&
                     !(code_point >= 0xD800 && code_point <= 0xDFFF);
        decoded.push_back(valid ? cp866_or_question_mark(code_point) : '?');
    }
    std::vector<unsigned char> characters;
    for (std::size_t k = 0; k < decoded.size(); ++k) {
        if (decoded[k] == 26) break;
        if (decoded[k] == '\r' && k + 1 < decoded.size() && decoded[k + 1] == '\n') continue;
        characters.push_back(decoded[k]);
    }
    return characters;
}

const std::regex& whole_number() {
    static const std::regex pattern("[+-]?[0-9]+");
    return pattern;
}
const std::regex& decimal_number() {
    static const std::regex pattern("[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?");
    return pattern;
}

// The reading rules over the decoded characters.
class ReferenceReader {
public:
    explicit ReferenceReader(std::vector<unsigned char> characters) : characters_(std::move(characters)) {}

    bool ended() const { return at_ == characters_.size(); }

    Outcome apply(int op) {
        Outcome outcome;
        switch (op) {
            case read_integer_op: {
                auto token = take_token(32);
                if (!token) break;
                if (token->empty()) {
                    outcome.has_value = true;  // end of input reads as 0
                    break;
                }
                if (!std::regex_match(*token, whole_number())) break;
                const char* first = token->data() + (token->front() == '+' ? 1 : 0);
                std::int64_t value = 0;
                auto [end, error] = std::from_chars(first, token->data() + token->size(), value);
                if (error != std::errc() || end != token->data() + token->size()) break;
                if (value < INT32_MIN || value > INT32_MAX) break;
                outcome.has_value = true;
                outcome.integer = value;
                break;
            }
            case read_real_op: {
                auto token = take_token(64);
                if (!token) break;
                if (token->empty()) {
                    outcome.has_value = true;
                    break;
                }
                if (!std::regex_match(*token, decimal_number())) break;
                double value = std::strtod(token->c_str(), nullptr);
                if (!std::isfinite(value)) break;
                outcome.has_value = true;
                outcome.real = value;
                break;
            }
            case read_char_op:
                if (ended()) outcome.character = 26;
                else {
                    unsigned char c = characters_[at_++];
                    outcome.character = c == '\n' ? '\r' : char(c);
                }
                break;
            default:
                while (!ended() && characters_[at_++] != '\n') {}
                break;
        }
        return outcome;
    }

private:
    // Blanks (code 32 or less) skipped, then the run of characters above 32; nullopt when the
    // run is longer than the longest allowed, empty at the end of input.
    std::optional<std::string> take_token(std::size_t longest) {
        while (!ended() && characters_[at_] <= 32) ++at_;
        std::string token;
        while (!ended() && characters_[at_] > 32) token += char(characters_[at_++]);
        if (token.size() > longest) return std::nullopt;
        return token;
    }

    std::vector<unsigned char> characters_;
    std::size_t at_ = 0;
};

// Heap held by the code under test: the bytes allocated and not yet freed while tracking is on.
std::atomic<bool> tracking{false};
std::atomic<long long> held{0}, most_held{0};

void on_malloc(const volatile void*, std::size_t size) {
    if (!tracking.load(std::memory_order_relaxed)) return;
    long long now = held += static_cast<long long>(size);
    long long before = most_held.load();
    while (now > before && !most_held.compare_exchange_weak(before, now)) {}
}

void on_free(const volatile void* pointer) {
    if (pointer == nullptr || !tracking.load(std::memory_order_relaxed)) return;
    held -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
}

constexpr long long heap_bound = 16 * 1024;  // the 4 KiB chunk decoded, its growth, a token
int file = -1;

[[noreturn]] void fail(const char* what, std::size_t op_number, int op, const Outcome& got, const Outcome& expected) {
    std::fprintf(stderr,
                 "reader_fuzz: %s at operation %zu (%s): got value=%d integer=%" PRId64
                 " real=%a char=%d, expected value=%d integer=%" PRId64 " real=%a char=%d\n",
                 what, op_number, operation_names[op], got.has_value, got.integer, got.real,
                 int(static_cast<unsigned char>(got.character)), expected.has_value, expected.integer,
                 expected.real, int(static_cast<unsigned char>(expected.character)));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = memfd_create("reader-input", MFD_CLOEXEC);
    if (file < 0) {
        std::perror("memfd_create");
        std::exit(1);
    }
    // The Reader reads standard input: it becomes the file (the two share one file offset).
    if (dup2(file, STDIN_FILENO) != STDIN_FILENO) {
        std::perror("reader_fuzz: dup2");
        std::exit(1);
    }
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t op_bytes = std::min<std::size_t>(1 + data[0] % 8, size - 1);
    const std::uint8_t* ops = data + 1;
    const std::uint8_t* content = data + 1 + op_bytes;
    std::size_t content_size = size - 1 - op_bytes;
    auto op_at = [&](std::size_t k) {
        if (op_bytes == 0) return int(k % 4);
        return (ops[(k / 4) % op_bytes] >> (2 * (k % 4))) & 3;
    };

    // The expected outcomes, up to the end of input and eight operations past it.
    ReferenceReader reference(reference_characters(content, content_size));
    std::vector<Outcome> expected;
    for (std::size_t k = 0, past_end = 0; past_end < 8; ++k) {
        if (reference.ended()) ++past_end;
        expected.push_back(reference.apply(op_at(k)));
    }

    if (ftruncate(file, 0) != 0 || pwrite(file, content, content_size, 0) != ssize_t(content_size) ||
        lseek(file, 0, SEEK_SET) != 0) {
        std::perror("reader_fuzz: input file");
        std::exit(1);
    }
    std::vector<Outcome> got(expected.size());
    held = 0;
    most_held = 0;
    tracking = true;
    {
        Reader reader(false);
        for (std::size_t k = 0; k < got.size(); ++k) {
            Outcome& outcome = got[k];
            switch (op_at(k)) {
                case read_integer_op:
                    if (auto value = reader.read_integer()) {
                        outcome.has_value = true;
                        outcome.integer = *value;
                    }
                    break;
                case read_real_op:
                    if (auto value = reader.read_real()) {
                        outcome.has_value = true;
                        outcome.real = *value;
                    }
                    break;
                case read_char_op: outcome.character = reader.read_char(); break;
                default: reader.skip_to_line_end(); break;
            }
        }
    }
    tracking = false;

    for (std::size_t k = 0; k < got.size(); ++k) {
        int op = op_at(k);
        if (op == read_real_op && got[k].has_value && !std::isfinite(got[k].real))
            fail("a real that is not finite", k, op, got[k], expected[k]);
        if (!same(got[k], expected[k], op)) fail("a result unlike the reading rules", k, op, got[k], expected[k]);
    }
    if (most_held > heap_bound) {
        std::fprintf(stderr, "reader_fuzz: the Reader held %lld bytes of heap for %zu bytes of input\n",
                     most_held.load(), content_size);
        std::abort();
    }
    return 0;
}
