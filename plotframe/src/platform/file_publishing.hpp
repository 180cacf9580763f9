// file_publishing.hpp — putting a finished file (a chart) on disk without harming anything else.
//
// Usage:  std::string why;
//         if (!write_file("chart.png", bytes, why)) report(why);              // replace or create
//         std::string name;                                                  // a new name only
//         if (!create_numbered_file("freqchar-20261230-070047", ".png", bytes, name, why)) report(why);
//
// write_file opens the path as the kernel reaches it, in one step: every symbolic link on the
// way followed by the kernel itself, with its checks (a link it refuses to follow, as another
// user's in a sticky folder under protected_symlinks, is refused here), and works on what it
// reached; then, by what that is:
//   - a regular file, or nothing yet: the bytes go into a new file created exclusively in the
//     folder the file was reached in (that very folder, held open), unnamed (O_TMPFILE) where
//     the file system has unnamed files, else under a random name, mode 0600, that nothing else
//     had. Complete, it gets the old file's permission bits, owner and group where the system
//     allows (the group's bits become the others' bits when the group cannot be kept), or 0666
//     less the umask for a new file; only then does it take the file's name, replacing the old
//     file in one step. A link stays a link. Where the folder cannot be had (no /proc, or the
//     file moved meanwhile), the file is written in place, as below.
//   - a link to nothing yet: the file it names is made, by following it, and written in place.
//   - anything else but a folder (a character device such as /dev/null, a terminal, a FIFO, a
//     pipe or socket of the program's own named as /dev/stdout or /dev/fd/N): the bytes are
//     written into it, as the shell's `>` writes (the path opened with O_CREAT, so that the
//     kernel's checks of a FIFO in a sticky folder under protected_fifos apply; a regular file
//     met so is cut to nothing first); it is never replaced. A FIFO waits for its reader.
// create_numbered_file creates <stem><extension>, or where that name exists <stem>-2<extension>,
// -3, … (the draft is linked under each in turn, which fails on an existing name), and tells the
// name it used; nothing that exists is touched.
// Errors: false with "cannot write <path>: <reason>" in `why` ("Is a directory" for a folder);
// what was created is removed again and nothing else is touched.
// Limits: no name holds a process id. With unnamed files a new file leaves nothing behind
// whenever the process is killed, and a replacement leaves its draft only when killed between
// the two calls that name it and rename it over the old file; under a random name (no unnamed
// files) a kill at any time after its creation leaves it.
#pragma once

#include <string>
#include <string_view>

enum class DraftKind {
    unnamed_where_possible,  // what the programs use
    named,                   // the way taken where there are no unnamed files; tests ask for it
};

bool write_file(const std::string& path, std::string_view bytes, std::string& why,
                DraftKind drafts = DraftKind::unnamed_where_possible);
bool create_numbered_file(const std::string& stem, const std::string& extension, std::string_view bytes,
                          std::string& created, std::string& why,
                          DraftKind drafts = DraftKind::unnamed_where_possible);
