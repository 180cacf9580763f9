// The command line of each program as a user meets it: --help and --version answer on standard
// output and end the program before anything else happens; any other argument is refused with
// one line that points to --help. Without arguments the programs run as the other tests show.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "program_list.hpp"
#include "program_run.hpp"

namespace {
struct Answer {
    int status = -1;
    std::string out, err;
    bool png_written = false;
};

// Runs the program with the arguments, its input left open and PLOTFRAME_PNG set: a program
// that went on to its dialogue or chart would wait for input (and end by the time limit) or
// write the PNG.
Answer run_with(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string png = temporary_path(program + ".png");
    RunningProgram run(program, {.environment = {{"PLOTFRAME_PNG", png}}, .arguments = arguments});
    Answer answer;
    if (!run.started()) {
        answer.err = run.err();
        return answer;
    }
    ProgramEnd end = run.wait_for_exit(5000);
    run.read_to_end(5000);
    answer.status = end.ended ? end.status : -1;
    answer.out = run.out();
    answer.err = run.err();
    answer.png_written = std::filesystem::exists(png);
    return answer;
}

// Each program of the list; the words its description must hold, for the programs known here
// (any other must describe itself in a line after its usage line).
const std::map<std::string, std::string> subjects = {
    {"transient", "step response"},
    {"freqchar", "amplitude-phase characteristic"},
    {"ampphase", "amplitude and the phase frequency characteristics"},
    {"mikhailov", "Mikhailov hodograph"},
};
using Program = ListedProgram;
std::string named_by_program(const testing::TestParamInfo<Program>& test) { return test.param.name; }

class CommandLine : public testing::TestWithParam<Program> {};

TEST_P(CommandLine, help_gives_usage_description_and_options_on_standard_output) {
    const Program& p = GetParam();
    Answer a = run_with(p.name, {"--help"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, "");
    EXPECT_FALSE(a.png_written);
    EXPECT_TRUE(a.out.starts_with("Usage: " + p.name + " [--help | --version]\n")) << a.out;
    const auto subject = subjects.find(p.name);
    if (subject != subjects.end()) {
        EXPECT_NE(a.out.find(subject->second), std::string::npos) << a.out;
    }
    const std::size_t description = a.out.find('\n') + 1;
    EXPECT_GT(a.out.find('\n', description), description) << "no description after the usage line:\n" << a.out;
    EXPECT_NE(a.out.find("\n  --help "), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("\n  --version "), std::string::npos) << a.out;
    for (const char* variable : {"PLOTFRAME_PNG=", "PLOTFRAME_PNG_VIEW=4:3", "PLOTFRAME_DRIVER=", "PLOTFRAME_TABLE="})
        EXPECT_NE(a.out.find("\n  " + std::string(variable)), std::string::npos) << variable << " in\n" << a.out;
    for (const char* key : {"Ctrl+S", "Ctrl+T"}) EXPECT_NE(a.out.find("\n  " + std::string(key) + " "), std::string::npos) << key;
    EXPECT_TRUE(a.out.ends_with("Full documentation: man " + p.name + "\n")) << a.out;
    EXPECT_EQ(a.out.find('\r'), std::string::npos) << "help lines end in LF alone, as a shell's do";
}

TEST_P(CommandLine, version_names_the_program_package_and_version) {
    const Program& p = GetParam();
    Answer a = run_with(p.name, {"--version"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, p.name + " (" PACKAGE_NAME ") " PACKAGE_VERSION "\n");
    EXPECT_EQ(a.err, "");
    EXPECT_FALSE(a.png_written);
}

TEST_P(CommandLine, the_first_argument_decides) {
    const Program& p = GetParam();
    Answer help = run_with(p.name, {"--help", "--version"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: ")) << help.out;
    Answer version = run_with(p.name, {"--version", "--bogus"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, p.name + " (" PACKAGE_NAME ") " PACKAGE_VERSION "\n");
    Answer refused = run_with(p.name, {"--bogus", "--help"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
}

TEST_P(CommandLine, any_other_argument_is_refused_in_one_line_naming_help) {
    const Program& p = GetParam();
    struct Case {
        std::string argument, shown;
    };
    const std::vector<Case> cases = {
        {"--bogus", "--bogus"},
        {"-h", "-h"},            // no short options
        {"--hel", "--hel"},      // no abbreviations
        {"--help=all", "--help=all"},
        {"chart.png", "chart.png"},  // no operands
        {"", ""},
        // Escaped as the shell reads it back: a control character would break the line, a
        // right-to-left override turn the rest of it around.
        {"two\nlines", "$'two\\nlines'"},
        {"\u202E--help", "$'\\342\\200\\256--help'"},
    };
    for (const Case& c : cases) {
        Answer a = run_with(p.name, {c.argument});
        EXPECT_EQ(a.status, 2) << c.shown;
        EXPECT_EQ(a.out, "") << c.shown;
        const std::string quoted = c.shown.starts_with("$'") ? c.shown : "'" + c.shown + "'";
        EXPECT_EQ(a.err, p.name + ": unrecognized argument " + quoted + "; try '" + p.name + " --help'\n");
        EXPECT_FALSE(a.png_written) << c.shown;
    }
}

// The name the program was started under (argv[0], as `exec -a` sets it, or a link's name) is
// text from outside too: escaped in the usage line and in the refusal, never written raw.
TEST_P(CommandLine, a_name_with_control_characters_is_shown_escaped) {
    const Program& p = GetParam();
    const std::string name = "chart\x1b]0;owned\a\u202E", shown = "$'chart\\033]0;owned\\a\\342\\200\\256'";
    auto run_named = [&](const std::string& argument) {
        RunningProgram run(p.name, {.arguments = {argument}, .name = name});
        const ProgramEnd end = run.wait_for_exit(5000);
        run.read_to_end(5000);
        return Answer{end.ended ? end.status : -1, run.out(), run.err()};
    };
    const Answer help = run_named("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: " + shown + " [--help | --version]\n")) << help.out;
    EXPECT_TRUE(help.out.ends_with("Full documentation: man " + shown + "\n")) << help.out;
    const Answer refused = run_named("--bogus");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, shown + ": unrecognized argument '--bogus'; try '" + shown + " --help'\n");
    for (const Answer& a : {help, refused}) EXPECT_EQ((a.out + a.err).find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, testing::ValuesIn(listed_programs(PROGRAM_LIST)), named_by_program);
}  // namespace
