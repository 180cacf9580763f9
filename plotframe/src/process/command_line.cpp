#include "plotframe/command_line.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/escaped_text.hpp"
#include "platform/console_io.hpp"
#include "platform/program_name.hpp"
#include "process/exit_path.hpp"
#include "process/signals.hpp"

// PLOTFRAME_PACKAGE and PLOTFRAME_VERSION come from the build: the project's name and version;
// PLOTFRAME_DOCUMENTATION too: where the full documentation is, {} standing for the program's name.

namespace {
// The name the program was started under is text from outside (argv[0], a link's name): shown
// escaped, as a setting is.
std::string name_to_show() {
    const std::string name = program_name();
    return name.empty() ? PLOTFRAME_PACKAGE : escaped_text(name);
}

std::string documentation(const std::string& name) {
    std::string text = PLOTFRAME_DOCUMENTATION;
    if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, name);
    return text;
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
            "  PLOTFRAME_TABLE=FILE    also write the numbers the chart is drawn from to FILE,\n"
            "                          as CSV, however the chart is shown (/dev/stdout: into\n"
            "                          standard output)\n"
            "\n"
            "Keys in the chart's window:\n"
            "  Enter      close the chart\n"
            "  Ctrl+S     save the chart as seen, <program>-<date>-<time>.png\n"
            "  Ctrl+T     save the table behind it beside that, <program>-<date>-<time>.csv\n"
            "\n"
            "Full documentation: " +
            documentation(name) + "\n";
    return text;
}

[[noreturn]] void answer(const std::string& name, StandardStream stream, const std::string& text, int status) {
    install_signal_handlers();  // from here a closed output pipe is a failed write, not a signal
    if (!write_unreported(stream, text)) {
        const std::string reason = std::strerror(errno);
        (void)write_unreported(StandardStream::error, name + ": write error: " + reason + "\n");
        exit_program(1);
    }
    exit_program(status);
}
}  // namespace

void handle_command_line(int argc, char* argv[], std::string_view about) {
    if (argc < 2) return;
    const std::string name = name_to_show();
    const std::string_view argument = argv[1];
    if (argument == "--help") answer(name, StandardStream::output, help_text(name, about), 0);
    if (argument == "--version")
        answer(name, StandardStream::output, name + " (" PLOTFRAME_PACKAGE ") " PLOTFRAME_VERSION "\n", 0);
    // Quoted as the shell would take it back: a printable argument in '…', any other in the
    // $'…' form, so that the message stays one line and reads in its order.
    const std::string escaped = escaped_text(argument);
    const std::string shown = escaped == argument ? "'" + escaped + "'" : escaped;
    answer(name, StandardStream::error, name + ": unrecognized argument " + shown + "; try '" + name + " --help'\n", 2);
}
