// The Windows build's programs under wine beside the Linux build's, on the same inputs (those of
// the Linux tests): the same chart files byte for byte, canvas and view; the same standard
// output, standard error and status for the dialogues, the run-time errors, --help, --version,
// a bad option and the settings refused; a chart file through a path with Cyrillic letters, one
// that cannot be written, one that is replaced; Ctrl-C at a prompt. The .exe files need no DLL
// but Windows' own, and the zip holds every program of the list (programs.tsv).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.hpp"
#include "program_list.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "windows_run.hpp"

namespace fs = std::filesystem;

namespace {
class WindowsBuild : public testing::Test {
protected:
    void SetUp() override {
        if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
    }
};

void expect_same_run(const RunResult& linux, const RunResult& windows) {
    EXPECT_EQ(windows.status, linux.status);
    EXPECT_EQ(windows.out, linux.out);
    EXPECT_EQ(windows.err, linux.err);
}

struct ChartCase {
    const char* name;
    const char* program;
    const char* input;
};

void PrintTo(const ChartCase& c, std::ostream* out) { *out << c.name; }

const ChartCase chart_cases[] = {
    {"transient", "transient", ""},
    {"freqchar_closed", "freqchar", "1\n0 0 1 1 0 0 1\n\n"},
    {"freqchar_open_readme_example", "freqchar", "2\n0.5 1.5 2 1 0.3 0.7 1\n\n"},
    {"ampphase", "ampphase", "\n"},
    {"mikhailov", "mikhailov", "1 2 3 1\n\n"},
    {"mikhailov_negative_A0", "mikhailov", "-1\n1\n1\n1\n\n"},
    {"mikhailov_after_an_unstable_set", "mikhailov", "1 1 1 2\nY\n1 2 3 1\n\n"},
    // A fault with the chart open: the chart so far is kept.
    {"freqchar_root_of_the_denominator", "freqchar", "1\n0 0 0 1.4e154 0 0 1\n\n"},
    {"mikhailov_scaled_P_beyond_32_bits", "mikhailov", "0 1 1 7.159e7\n\n"},
};

class WindowsChart : public WindowsBuild, public testing::WithParamInterface<ChartCase> {};

TEST_P(WindowsChart, canvas_and_view_are_the_linux_bytes_with_the_same_output_and_status) {
    for (const char* view : {"", "4:3"}) {
        SCOPED_TRACE(std::string("PLOTFRAME_PNG_VIEW=") + view);
        const std::string linux_png = temporary_path(std::string("linux") + (*view ? "-view" : "") + ".png");
        const std::string windows_png = temporary_path(std::string("windows") + (*view ? "-view" : "") + ".png");
        const RunResult linux = run_linux(GetParam().program, GetParam().input,
                                          {.environment = {{"PLOTFRAME_PNG", linux_png}, {"PLOTFRAME_PNG_VIEW", view}}});
        const RunResult windows = run_windows(GetParam().program, GetParam().input,
                                              {.environment = {{"PLOTFRAME_PNG", windows_png}, {"PLOTFRAME_PNG_VIEW", view}}});
        expect_same_run(linux, windows);
        const std::string chart = file_text(linux_png);
        ASSERT_GT(chart.size(), 100u) << "no Linux chart";
        EXPECT_TRUE(file_text(windows_png) == chart) << "the Windows chart differs from the Linux chart";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, WindowsChart, testing::ValuesIn(chart_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

struct DialogueCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    const char* input;
    Environment environment;
};

void PrintTo(const DialogueCase& c, std::ostream* out) { *out << c.name; }

const DialogueCase dialogue_cases[] = {
    {"mikhailov_unstable_then_no", "mikhailov", {}, "1\n1\n1\n2\nN\n", {}},
    {"mikhailov_boundary_asked_again", "mikhailov", {}, "1 1 1 2\nYes\n1 2 3 6\nn\n", {}},
    {"mikhailov_reply_in_cyrillic", "mikhailov", {}, "1 1 1 2\nДа\n1 2 3 1\n\n", {}},
    {"mikhailov_end_of_input_reads_zeros", "mikhailov", {}, "", {}},
    {"freqchar_not_a_number", "freqchar", {}, "1\n0 0 x\n", {}},
    {"freqchar_no_input_at_all_divides_by_zero", "freqchar", {}, "", {}},
    {"freqchar_squared_modulus_beyond_the_double_range", "freqchar", {}, "1\n0 0 0 1.4e154 0 0 1\n\n", {}},
    {"freqchar_CR_LF_line_ends", "freqchar", {}, "1\r\n0 0 1 1 0 0 1\r\n\r\n", {}},
    {"freqchar_ctrl_z_ends_the_input", "freqchar", {}, "1\n0 0 1\x1a 1 0 0 1\n", {}},
    {"mikhailov_not_utf8", "mikhailov", {}, "1 1 1 2\n\xff\n", {}},
    {"transient_help", "transient", {"--help"}, "", {}},
    {"freqchar_version", "freqchar", {"--version"}, "", {}},
    {"ampphase_bad_option", "ampphase", {"--bogus"}, "", {}},
    {"mikhailov_control_character_in_an_option", "mikhailov", {"-\x01x"}, "", {}},
    {"ampphase_unknown_driver", "ampphase", {}, "", {{"PLOTFRAME_DRIVER", "sixle"}}},
    {"freqchar_png_driver_without_a_file", "freqchar", {}, "1\n0 0 1 1 0 0 1\n", {{"PLOTFRAME_DRIVER", "png"}}},
    {"transient_unknown_view", "transient", {}, "", {{"PLOTFRAME_PNG", "unused.png"}, {"PLOTFRAME_PNG_VIEW", "16:9"}}},
    // The pictures for a terminal, written to standard output also when it is a pipe.
    {"ampphase_text_chart_piped", "ampphase", {}, "\n", {{"PLOTFRAME_DRIVER", "text"}}},
    {"mikhailov_kitty_image_piped", "mikhailov", {}, "1 2 3 1\n\n", {{"PLOTFRAME_DRIVER", "kitty"}}},
    {"freqchar_sixel_image_piped", "freqchar", {}, "1\n0 0 1 1 0 0 1\n\n", {{"PLOTFRAME_DRIVER", "sixel"}}},
    // No desktop (wine without DISPLAY) and no terminal: no chart.
    {"mikhailov_no_graphics_hardware", "mikhailov", {}, "1 2 3 1\n\n", {}},
};

class WindowsDialogue : public WindowsBuild, public testing::WithParamInterface<DialogueCase> {};

TEST_P(WindowsDialogue, standard_output_error_and_status_are_those_of_linux) {
    const DialogueCase& c = GetParam();
    const RunResult linux = run_linux(c.program, c.input, {.environment = c.environment, .arguments = c.arguments});
    const RunResult windows = run_windows(c.program, c.input, {.environment = c.environment, .arguments = c.arguments});
    expect_same_run(linux, windows);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, WindowsDialogue, testing::ValuesIn(dialogue_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(WindowsBuild, help_names_the_program_as_typed_not_the_path_of_the_exe) {
    const RunResult windows = run_windows("transient", "", {.arguments = {"--help"}});
    EXPECT_EQ(windows.status, 0);
    EXPECT_TRUE(windows.out.starts_with("Usage: transient [--help | --version]\n")) << windows.out;
    EXPECT_NE(windows.out.find("\nFull documentation: man transient\n"), std::string::npos) << windows.out;
    EXPECT_EQ(windows.out.find('\r'), std::string::npos) << "LF line ends, as on Linux";
}

TEST_F(WindowsBuild, a_chart_path_with_cyrillic_letters_gets_the_chart) {
    const fs::path folder = fs::path(temporary_path("каталог")) ;
    fs::create_directories(folder);
    const std::string linux_png = temporary_path("linux.png");
    const std::string windows_png = (folder / "годограф.png").string();
    const RunResult linux = run_linux("mikhailov", "1 2 3 1\n\n", {.environment = {{"PLOTFRAME_PNG", linux_png}}});
    const RunResult windows = run_windows("mikhailov", "1 2 3 1\n\n", {.environment = {{"PLOTFRAME_PNG", windows_png}}});
    expect_same_run(linux, windows);
    EXPECT_TRUE(file_text(windows_png) == file_text(linux_png)) << "no chart, or another, at " << windows_png;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a draft was left";
}

TEST_F(WindowsBuild, a_chart_that_cannot_be_written_is_said_with_status_1_and_leaves_nothing) {
    const fs::path folder = temporary_path("a-folder");
    fs::create_directories(folder);
    const fs::path missing_folder = temporary_path("missing") + "/chart.png";
    for (const fs::path& path : {folder, missing_folder}) {
        SCOPED_TRACE(path.string());
        const RunResult linux = run_linux("ampphase", "\n", {.environment = {{"PLOTFRAME_PNG", path.string()}}});
        const RunResult windows = run_windows("ampphase", "\n", {.environment = {{"PLOTFRAME_PNG", path.string()}}});
        EXPECT_EQ(linux.status, 1);
        expect_same_run(linux, windows);
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "a draft was left in the folder";
}

TEST_F(WindowsBuild, a_device_gets_the_chart_written_into_it_and_is_not_replaced) {
    const fs::path folder = temporary_path("current-folder");
    fs::create_directories(folder);
    const RunResult windows = run_windows("transient", "", {.environment = {{"PLOTFRAME_PNG", "NUL"}}, .folder = folder.string()});
    EXPECT_EQ(windows.status, 0) << windows.err;
    EXPECT_EQ(windows.err, "");
    EXPECT_TRUE(fs::is_empty(folder)) << "a file was made in place of the null device";
}

TEST_F(WindowsBuild, an_existing_chart_is_replaced_whole_and_nothing_else_is_left) {
    const fs::path folder = temporary_path("charts");
    fs::create_directories(folder);
    const std::string png = (folder / "chart.png").string();
    { std::ofstream(png, std::ios::binary) << std::string(100000, 'x'); }  // longer than the chart
    const std::string linux_png = temporary_path("linux.png");
    run_linux("transient", "", {.environment = {{"PLOTFRAME_PNG", linux_png}}});
    const RunResult windows = run_windows("transient", "", {.environment = {{"PLOTFRAME_PNG", png}}});
    EXPECT_EQ(windows.status, 0) << windows.err;
    EXPECT_TRUE(file_text(png) == file_text(linux_png));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a draft was left";
}

// A pipe cannot be waited on, so the wait for a key asks the pipe's thread for one byte: of the
// keys that end transient's report, that one is taken, the rest stay for whatever reads next
// (on Linux all stay: the wait reads nothing).
TEST_F(WindowsBuild, the_key_that_ends_the_report_takes_at_most_one_byte_of_a_pipe) {
    RunningProgram run(windows_runner, windows_start("transient", {.environment = {{"PLOTFRAME_PNG", temporary_path("t.png")}},
                                                                   .input_readable = true}));
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("\n"));  // Enter closes the chart
    ASSERT_TRUE(run.read_until("   eps=0.092891\r\n", 10000)) << run.out();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run.running()) << "the report must wait while no key is there";
    ASSERT_TRUE(run.write_input("kl"));
    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_TRUE(end.ended) << "a key must end the wait";
    EXPECT_EQ(end.status, 0) << run.err();
    EXPECT_EQ(run.unread_input(), "l");
}

// Ctrl-C comes to a console program as a control event (wine turns SIGINT into one): "^C",
// status 255, as on Linux, also while the program waits for its input.
TEST_F(WindowsBuild, ctrl_c_at_a_prompt_prints_the_notice_and_ends_with_255) {
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "Windows" : "Linux");
        std::optional<RunningProgram> started;
        if (windows) started.emplace(windows_runner, windows_start("mikhailov", {}));
        else started.emplace("mikhailov");
        RunningProgram& run = *started;
        ASSERT_TRUE(run.started()) << run.err();
        ASSERT_TRUE(run.read_until(console_line(mikhailov_prompt), 10000)) << run.out();
        run.send(SIGINT);
        const ProgramEnd end = run.wait_for_exit(5000);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.status, 255);
        run.read_to_end(2000);
        EXPECT_EQ(run.out(), console_line(mikhailov_prompt) + "^C\r\n");
    }
}

// What the zip ships needs no DLL beside it: only those every Windows has.
TEST_F(WindowsBuild, the_programs_import_only_windows_own_dlls) {
    const std::vector<std::string> system_dlls = {"bcrypt.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll"};
    for (const ListedProgram& listed : listed_programs(PROGRAM_LIST)) {
        const std::string& program = listed.name;
        std::string dump;
        ASSERT_TRUE(command_output("x86_64-w64-mingw32-objdump -p '" + windows_executable(program) + "'", dump)) << program;
        std::istringstream imports(dump);
        int named = 0;
        for (std::string line; std::getline(imports, line);) {
            const auto at = line.find("DLL Name: ");
            if (at == std::string::npos) continue;
            std::string dll = line.substr(at + 10);
            for (char& c : dll) c = char(std::tolower(static_cast<unsigned char>(c)));
            ++named;
            EXPECT_NE(std::find(system_dlls.begin(), system_dlls.end(), dll), system_dlls.end()) << program << " needs " << dll;
        }
        EXPECT_GT(named, 0) << program;
    }
}

// Every program of the list, the README as text, its pages and the two example charts, in one folder.
TEST_F(WindowsBuild, the_zip_holds_every_listed_program_the_readme_and_the_example_charts) {
    const char* zip = std::getenv("PLOTFRAME_WINDOWS_ZIP");
    if (zip == nullptr || *zip == '\0') GTEST_SKIP() << "PLOTFRAME_WINDOWS_ZIP does not name the zip";
    const std::string folder = std::string(PACKAGE_NAME "-") + PACKAGE_VERSION + "/";
    std::set<std::string> expected = {folder + "README.txt", folder + "docs/freqchar-example.png",
                                      folder + "docs/freqchar-example-view.png"};
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST)) expected.insert(folder + program.name + ".exe");
    std::vector<fs::path> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    ASSERT_FALSE(pages.empty()) << "the README has no pages in docs/";
    for (const fs::path& page : pages) expected.insert(folder + "docs/" + page.filename().string());
    std::string listing;
    ASSERT_TRUE(command_output("unzip -Z1 '" + std::string(zip) + "'", listing));
    std::set<std::string> held;
    std::istringstream names(listing);
    for (std::string name; std::getline(names, name);) held.insert(name);
    EXPECT_EQ(held, expected);
    std::string readme;
    ASSERT_TRUE(command_output("unzip -p '" + std::string(zip) + "' '" + folder + "README.txt'", readme));
    EXPECT_TRUE(readme == file_text(fs::path(SOURCE_DIR) / "README.md")) << "README.txt is not the README";
    for (const fs::path& page : pages) {
        std::string held_page;
        ASSERT_TRUE(command_output("unzip -p '" + std::string(zip) + "' '" + folder + "docs/" + page.filename().string() + "'", held_page));
        EXPECT_TRUE(held_page == file_text(page)) << page.filename() << " is not the README's page";
    }
    std::string program;
    ASSERT_TRUE(command_output("unzip -p '" + std::string(zip) + "' '" + folder + "mikhailov.exe'", program));
    EXPECT_TRUE(program == file_text(windows_executable("mikhailov"))) << "the zip's mikhailov.exe is not the one tested";
}
}  // namespace
