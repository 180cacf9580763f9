#include "plotframe/command_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "process/exit_path.hpp"
#include "process/signals.hpp"
#include "process/write_all.hpp"

// PLOTFRAME_PACKAGE and PLOTFRAME_VERSION come from the build: the project's name and version.

namespace {
std::string program_name(const char* invoked_as) {
    std::string_view path = invoked_as ? invoked_as : "";
    std::string_view name = path.substr(path.find_last_of('/') + 1);  // npos + 1 is 0: the whole path
    return std::string(name.empty() ? PLOTFRAME_PACKAGE : name);
}

std::string help_text(const std::string& name, std::string_view about) {
    std::string text = "Usage: " + name + " [--help | --version]\n";
    text += about;
    if (!about.empty() && about.back() != '\n') text += '\n';
    text += "\n"
            "Options:\n"
            "  --help     show this help and exit\n"
            "  --version  show the version and exit\n"
            "\n"
            "Environment:\n"
            "  PLOTFRAME_PNG=FILE      write the chart to FILE, a 640 x 200 PNG, instead of\n"
            "                          showing it; the end of the input then closes it\n"
            "  PLOTFRAME_PNG_VIEW=4:3  make that file the 1280 x 960 view, the chart as the\n"
            "                          window shows it (Ctrl+S in the window saves the same)\n"
            "  PLOTFRAME_DRIVER=NAME   show the chart this way only: window, kitty, sixel, text\n"
            "                          (in the terminal) or png (the PLOTFRAME_PNG file)\n"
            "\n"
            "Full documentation: man " +
            name + "\n";
    return text;
}

[[noreturn]] void answer(const std::string& name, int fd, const std::string& text, int status) {
    install_signal_handlers();  // from here a closed output pipe is a failed write, not a signal
    if (!write_all(fd, text)) {
        const std::string reason = std::strerror(errno);
        (void)write_all(STDERR_FILENO, name + ": write error: " + reason + "\n");
        exit_program(1);
    }
    exit_program(status);
}
}  // namespace

void handle_command_line(int argc, char* argv[], std::string_view about) {
    if (argc < 2) return;
    const std::string name = program_name(argv[0]);
    const std::string_view argument = argv[1];
    if (argument == "--help") answer(name, STDOUT_FILENO, help_text(name, about), 0);
    if (argument == "--version")
        answer(name, STDOUT_FILENO, name + " (" PLOTFRAME_PACKAGE ") " PLOTFRAME_VERSION "\n", 0);
    std::string shown(argument);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32) c = '?';  // the message stays one line
    answer(name, STDERR_FILENO, name + ": unrecognized argument '" + shown + "'; try '" + name + " --help'\n", 2);
}
