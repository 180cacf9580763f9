// file_publishing.hpp — putting a finished file (a chart) on disk without harming anything else.
//
// Usage:  std::string why;
//         if (!write_file("chart.png", bytes, why)) report(why);              // replace or create
//         std::string name;                                                  // a new name only
//         if (!create_numbered_file("freqchar-20261230-070047", ".png", bytes, name, why)) report(why);
//
// write_file opens the path for writing once, as the shell's `>` opens it (every symbolic link
// on the way followed by the kernel itself, with all its checks, O_CREAT included), so that the
// file is refused exactly where `>` refuses it and for the same reason (a read-only file,
// another user's file, another user's file in a sticky folder under protected_regular, a link
// the kernel will not follow); then, by what it opened:
//   - a regular file: the bytes go into a new file created exclusively in the folder the file is
//     in (that very folder, held open, found from the path's last name and the links there, each
//     read relative to the folder it stands in, so at any depth), unnamed (O_TMPFILE) where the
//     file system has unnamed files, else under a random name that nothing else had. It gets the
//     old file's owner, group and permission bits where the system allows; only if it then
//     carries everything the old file carries (owner, group, mode, ACL and every other extended
//     attribute) and the old file has no other name (hard link) nor a set-ID bit, does it take
//     the file's name once complete, replacing the old file in one step. Anywhere else the bytes
//     are written into the old file, cut to nothing first, as `>` writes them. A link stays a link.
//   - nothing yet at the name: the complete draft gets the name, unless something has taken it
//     meanwhile (then all is looked at again); it is created as open(O_CREAT) creates a file,
//     so it has 0666 less the umask, or what the folder's default ACL gives.
//   - anything else but a folder (a character device such as /dev/null, a terminal, a FIFO, a
//     pipe or socket of the program's own named as /dev/stdout or /dev/fd/N): the bytes are
//     written into it; it is never replaced. A FIFO waits for its reader.
// current_folder names the folder a relative name such as create_numbered_file's lands in, as a
// person would look for it (UTF-8), or "" where it cannot be told.
// create_numbered_file creates <stem><extension>, or where that name exists <stem>-2<extension>,
// -3, … (the draft is linked under each in turn, which fails on an existing name), and tells the
// name it used; nothing that exists is touched.
// Errors: false with "cannot write <path>: <reason>" in `why`, the reason as the shell's `>`
// gives it ("Permission denied", "Is a directory"); what was created is removed again and
// nothing else is touched.
// Limits: no name holds a process id. A replacement in one step leaves the old file whole
// whenever the process is killed (with unnamed files a new file leaves nothing behind, and a
// replacement leaves its draft only when killed between the two calls that name it and rename
// it over the old file; a named draft is left by a kill at any time after its creation). A file
// written into, as `>` writes it, is left cut short by a kill, as `>` leaves it. Extended
// attributes that the user cannot list (trusted.*, for others than root) are not compared.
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
std::string current_folder();
