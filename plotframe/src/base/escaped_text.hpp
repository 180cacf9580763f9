// escaped_text.hpp — a text from outside (a setting, a file name) as a message may show it on a
// terminal: as `ls` shows a file name.
//
// Usage:  why = "cannot write " + escaped_text(path) + ": " + reason;
// A text whose characters are all printable (valid UTF-8, no control character, none of the
// invisible characters that reorder or break what follows: U+061C, U+200E, U+200F, U+2028 to
// U+202E, U+2066 to U+2069) is given as it stands. Any other is given in the shell's $'...'
// form, which a shell reads back as the same bytes: \a \b \t \n \v \f \r for those controls,
// \' and \\ for the quote and the backslash, \ooo (three octal digits) for every other byte of
// a control character (ESC is \033, C1 and DEL too), for each byte of those invisible
// characters, and for every byte that is not valid UTF-8; printable characters stay as they are.
// Errors: none. Limits: pure; no I/O.
#pragma once

#include <string>
#include <string_view>

std::string escaped_text(std::string_view text);
