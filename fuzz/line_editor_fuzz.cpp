// line_editor_fuzz — the terminal's line editor over any keys.
//
// The input: byte 0 tells whether Ctrl-Z ends the input (its lowest bit, as in freqchar and
// mikhailov) or is a control key like the others (transient); the bytes after it are the keys,
// typed all at once, so that every byte of a key's escape sequence is there when the editor
// looks for it. Ctrl-C (byte 3), which ends the program, is typed as NUL instead. A Reader that
// edits lines reads them all, character by character, and must give:
// - one line end for every Enter (CR or LF) before the first Ctrl-D (or Ctrl-Z where it ends the
//   input), and the end of input at that key or at the end of the keys: whatever comes before
//   them, an escape sequence cut short or a character cut short, never swallows them;
// - exactly the lines a reference editor, written here from the editing rules alone, makes of
//   the keys: Backspace (DEL or BS) removes the last character, Escape alone the whole line; an
//   escape sequence (ESC [ or ESC O, parameter bytes 0x20..0x3F, a final byte 0x40..0x7E) is
//   ignored and ends early at any other byte, which then counts as a key; other control keys
//   but Tab are ignored; UTF-8 is decoded, a character code page 866 lacks or that is not valid
//   UTF-8 is ignored, and one cut short by a byte that is not a continuation byte is dropped,
//   that byte counting as a key; a line holds at most 126 characters, keys past them are not
//   taken.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/reader.hpp"
#include "plotframe/cp866.hpp"
#include "utf8.hpp"

namespace {

constexpr int enter_cr = '\r', enter_lf = '\n', ctrl_d = 4, backspace = 0x7F, ctrl_h = 8, escape = 0x1B, tab = '\t';

bool is_valid_code_point(char32_t code_point, std::size_t length) {
    const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return code_point >= shortest[length] && code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
}

// What the console reads of the keys: each line with its line end, then the line that the end
// of input cut (read_char gives a line end as CR).
class ReferenceEditor {
public:
    ReferenceEditor(const std::vector<unsigned char>& keys, bool ctrl_z_ends_input)
        : keys_(keys), ctrl_z_ends_input_(ctrl_z_ends_input) {}

    std::string characters() {
        while (at_ < keys_.size()) {
            const unsigned char key = keys_[at_];
            if (key == enter_cr || key == enter_lf) {
                ++at_;
                result_ += line_ + '\r';
                line_.clear();
            } else if (ends_input(key)) {
                break;
            } else if (key == backspace || key == ctrl_h) {
                ++at_;
                if (!line_.empty()) line_.pop_back();
            } else if (key == escape) {
                ++at_;
                take_escape();
            } else if (key < 32 && key != tab) {
                ++at_;
            } else {
                take_character();
            }
        }
        return result_ + line_;
    }

    bool ends_input(unsigned char key) const { return key == ctrl_d || (key == 26 && ctrl_z_ends_input_); }

private:
    void take_escape() {
        if (at_ < keys_.size() && (keys_[at_] == '[' || keys_[at_] == 'O')) {
            ++at_;
            while (at_ < keys_.size() && keys_[at_] >= 0x20 && keys_[at_] <= 0x3F) ++at_;  // parameters
            if (at_ < keys_.size() && keys_[at_] >= 0x40 && keys_[at_] <= 0x7E) ++at_;   // the final byte
            return;  // anything else is a key of its own
        }
        line_.clear();  // Escape alone; the key after it is a key of its own
    }

    void take_character() {
        const unsigned char lead = keys_[at_++];
        const std::size_t length = utf8_length(lead);
        if (length == 0) return;  // never leads
        char32_t code_point = utf8_lead_bits(lead);
        for (std::size_t k = 1; k < length; ++k) {
            if (at_ == keys_.size() || !is_utf8_continuation(keys_[at_])) return;  // cut short
            code_point = (code_point << 6) | (keys_[at_++] & 0x3F);
        }
        if (!is_valid_code_point(code_point, length)) return;
        int character = -1;
        for (int byte = 0; byte < 256 && character < 0; ++byte)
            if (cp866_code_points[std::size_t(byte)] == code_point) character = byte;
        if (character >= 0 && line_.size() < 126) line_ += char(character);
    }

    const std::vector<unsigned char>& keys_;
    bool ctrl_z_ends_input_;
    std::size_t at_ = 0;
    std::string line_, result_;
};

int file = -1;

[[noreturn]] void fail(const char* what, const std::string& got, const std::string& expected) {
    auto shown = [](const std::string& text) {
        std::string out;
        char hex[8];
        for (unsigned char c : text) {
            std::snprintf(hex, sizeof hex, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
            out += hex;
        }
        return out;
    };
    std::fprintf(stderr, "line_editor_fuzz: %s: got \"%s\", expected \"%s\"\n", what, shown(got).c_str(),
                 shown(expected).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = memfd_create("typed-keys", MFD_CLOEXEC);
    if (file < 0) {
        std::perror("line_editor_fuzz: memfd_create");
        std::exit(1);
    }
    // Standard input reads the keys through a descriptor of its own that cannot be written: the
    // editor's echo, which goes to the keyboard's terminal, fails there instead of landing
    // among the keys; standard output, the other place the echo may go, is /dev/null.
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", file);
    const int keys = ::open(path, O_RDONLY | O_CLOEXEC);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (keys < 0 || null < 0 || dup2(keys, STDIN_FILENO) != STDIN_FILENO || dup2(null, STDOUT_FILENO) != STDOUT_FILENO) {
        std::perror("line_editor_fuzz: standard input and output");
        std::exit(1);
    }
    ::close(keys);
    ::close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool ctrl_z_ends_input = (data[0] & 1) != 0;
    std::vector<unsigned char> keys(data + 1, data + size);
    for (unsigned char& key : keys)
        if (key == 3) key = 0;  // Ctrl-C would end the fuzzer

    ReferenceEditor reference(keys, ctrl_z_ends_input);
    const std::string expected = reference.characters();
    std::size_t enters = 0;
    for (unsigned char key : keys) {
        if (reference.ends_input(key)) break;
        if (key == enter_cr || key == enter_lf) ++enters;
    }

    if (ftruncate(file, 0) != 0 || pwrite(file, keys.data(), keys.size(), 0) != ssize_t(keys.size()) ||
        lseek(STDIN_FILENO, 0, SEEK_SET) != 0) {
        std::perror("line_editor_fuzz: the keys' file");
        std::exit(1);
    }
    std::string got;
    {
        Reader reader(true);
        reader.set_ctrl_z_ends_input(ctrl_z_ends_input);
        for (char c; (c = reader.read_char()) != Reader::ctrl_z;) {
            got += c;
            if (got.size() > keys.size()) fail("more characters than keys", got, expected);
        }
        if (reader.read_char() != Reader::ctrl_z) fail("input after its end", got, expected);
    }
    std::size_t line_ends = 0;
    for (char c : got) line_ends += c == '\r';
    if (line_ends != enters) fail("a line end for every Enter before the end of input", got, expected);
    if (got != expected) fail("lines unlike the editing rules", got, expected);
    return 0;
}
