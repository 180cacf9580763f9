// The Windows build's programs under wine beside the Linux build's, on the same inputs (those of
// the Linux tests): the same chart files byte for byte, canvas and view; the same standard
// output, standard error and status for the dialogues, the run-time errors, --help (but where
// the full documentation is), --version, a bad option and the settings refused; a chart file
// through a path with Cyrillic letters, one that cannot be written, one that is replaced; Ctrl-C at a prompt; a long line piped while a
// chart waits. The .exe files need no DLL but Windows' own and carry their manifest, version and
// icon; the zip holds every program of the list (programs.tsv), README.txt for Windows, the full
// README and the licences.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <chrono>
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
#include "pe_resources.hpp"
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
    std::string name, program, input;
};

void PrintTo(const ChartCase& c, std::ostream* out) { *out << c.name; }

// Each program of the list on its sample run, named after it, and the charts of other dialogues.
std::vector<ChartCase> chart_cases() {
    std::vector<ChartCase> cases;
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST))
        cases.push_back({program.name, program.name, program.sample_input()});
    const ChartCase others[] = {
        {"freqchar_open_readme_example", "freqchar", "2\n0.5 1.5 2 1 0.3 0.7 1\n\n"},
        {"mikhailov_negative_A0", "mikhailov", "-1\n1\n1\n1\n\n"},
        {"mikhailov_after_an_unstable_set", "mikhailov", "1 1 1 2\nY\n1 2 3 1\n\n"},
        // A fault with the chart open: the chart so far is kept.
        {"freqchar_root_of_the_denominator", "freqchar", "1\n0 0 0 1.4e154 0 0 1\n\n"},
        {"mikhailov_scaled_P_beyond_32_bits", "mikhailov", "0 1 1 7.159e7\n\n"},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    return cases;
}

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

// The table behind the chart (PLOTFRAME_TABLE) is the Linux program's, also the points before a
// run-time error.
TEST_P(WindowsChart, table_is_the_linux_bytes_with_the_same_output_and_status) {
    const std::string linux_csv = temporary_path("linux.csv"), windows_csv = temporary_path("windows.csv");
    const RunResult linux = run_linux(GetParam().program, GetParam().input,
                                      {.environment = {{"PLOTFRAME_PNG", temporary_path("linux.png")}, {"PLOTFRAME_TABLE", linux_csv}}});
    const RunResult windows = run_windows(GetParam().program, GetParam().input,
                                          {.environment = {{"PLOTFRAME_PNG", temporary_path("windows.png")}, {"PLOTFRAME_TABLE", windows_csv}}});
    expect_same_run(linux, windows);
    expect_same_table(file_text(linux_csv), file_text(windows_csv));
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, WindowsChart, testing::ValuesIn(chart_cases()),
                         [](const auto& case_info) { return case_info.param.name; });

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

// The help of Linux, but that the full documentation is the README beside the program, not a
// manual page.
TEST_F(WindowsBuild, help_names_the_program_as_typed_and_points_to_the_readme) {
    const RunResult windows = run_windows("transient", "", {.arguments = {"--help"}});
    RunResult linux = run_linux("transient", "", {.arguments = {"--help"}});
    const std::string manual = "\nFull documentation: man transient\n";
    const std::size_t at = linux.out.find(manual);
    ASSERT_NE(at, std::string::npos) << linux.out;
    linux.out.replace(at, manual.size(), "\nFull documentation: README.txt beside transient.exe\n");
    expect_same_run(linux, windows);
    EXPECT_TRUE(windows.out.starts_with("Usage: transient [--help | --version]\n")) << windows.out;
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

// A pipe cannot be waited on, so its thread reads for the wait; while a chart waits for Enter,
// that read takes what the pipe holds in one call, so a long line piped then is read as fast as
// on Linux (a few milliseconds), not a byte per trip to the thread (over 30 s for this line).
TEST_F(WindowsBuild, a_long_line_piped_while_the_chart_waits_is_read_within_a_second) {
    const std::string line = std::string(120 * 1024, 'x') + "\n";  // Enter at its end closes the chart
    for (const char* driver : {"text", "sixel", "kitty"}) {
        SCOPED_TRACE(driver);
        const Environment environment = {{"PLOTFRAME_DRIVER", driver}};
        RunningProgram run(windows_runner, windows_start("ampphase", {.environment = environment}));
        ASSERT_TRUE(run.started()) << run.err();
        ASSERT_TRUE(run.wait_for_output(10000)) << "no chart shown";
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(run.write_input(line, 60000));
        const ProgramEnd end = run.wait_for_exit(60000);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(end.ended);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 1000);
        run.read_to_end(5000);
        const RunResult linux = run_linux("ampphase", line, {.environment = environment});
        EXPECT_EQ(end.status, linux.status);
        EXPECT_TRUE(run.out() == linux.out) << "the chart's output differs from Linux's";
    }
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

// A file of the zip, by its name inside the zip's one folder.
std::string zipped(const std::string& name) {
    const char* zip = std::getenv("PLOTFRAME_WINDOWS_ZIP");
    std::string bytes;
    EXPECT_TRUE(command_output("unzip -p '" + std::string(zip) + "' '" + PACKAGE_NAME "-" PACKAGE_VERSION "/" + name + "'", bytes))
        << name;
    return bytes;
}

// Runs of blanks and line ends as one blank: a text folded to a width reads as it was.
std::string unfolded(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\r' || c == '\n';
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

const char* const licence_files[] = {"licences/acsplot.txt", "licences/GPL-3.txt", "licences/gcc-mingw-w64.txt",
                                     "licences/mingw-w64.txt", "licences/libz-mingw-w64.txt"};

class WindowsZip : public WindowsBuild {
protected:
    void SetUp() override {
        WindowsBuild::SetUp();
        const char* zip = std::getenv("PLOTFRAME_WINDOWS_ZIP");
        if (zip == nullptr || *zip == '\0') GTEST_SKIP() << "PLOTFRAME_WINDOWS_ZIP does not name the zip";
    }
};

// Every program of the list, the two READMEs (the full one with its pages and pictures) and the
// licences, in one folder.
TEST_F(WindowsZip, holds_every_listed_program_the_readmes_the_example_charts_and_the_licences) {
    const std::string folder = std::string(PACKAGE_NAME "-") + PACKAGE_VERSION + "/";
    std::set<std::string> expected = {folder + "README.txt", folder + "README.md"};
    for (const char* licence : licence_files) expected.insert(folder + licence);
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST)) expected.insert(folder + program.name + ".exe");
    std::vector<fs::path> pages;  // and pictures
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md" || entry.path().extension() == ".png") pages.push_back(entry.path());
    ASSERT_FALSE(pages.empty()) << "the README has nothing in docs/";
    for (const fs::path& page : pages) expected.insert(folder + "docs/" + page.filename().string());
    std::string listing;
    ASSERT_TRUE(command_output("unzip -Z1 '" + std::string(std::getenv("PLOTFRAME_WINDOWS_ZIP")) + "'", listing));
    std::set<std::string> held;
    std::istringstream names(listing);
    for (std::string name; std::getline(names, name);) held.insert(name);
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(zipped("README.md") == file_text(fs::path(SOURCE_DIR) / "README.md")) << "README.md is not the full README";
    for (const fs::path& page : pages)
        EXPECT_TRUE(zipped("docs/" + page.filename().string()) == file_text(page)) << page.filename() << " is not the README's";
    EXPECT_TRUE(zipped("mikhailov.exe") == file_text(windows_executable("mikhailov"))) << "the zip's mikhailov.exe is not the one tested";
}

// What Notepad opens, also an old one that takes a file without a byte-order mark for the
// system's code page: UTF-8 with the mark, CR LF at every line end.
TEST_F(WindowsZip, its_texts_for_notepad_are_utf8_with_a_byte_order_mark_and_crlf) {
    std::vector<std::string> texts = {"README.txt"};
    texts.insert(texts.end(), std::begin(licence_files), std::end(licence_files));
    for (const std::string& name : texts) {
        SCOPED_TRACE(name);
        const std::string text = zipped(name);
        ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
        ASSERT_TRUE(text.ends_with("\r\n"));
        std::size_t bare = 0;
        for (std::size_t k = 0; k < text.size(); ++k) bare += text[k] == '\n' && (k == 0 || text[k - 1] != '\r');
        EXPECT_EQ(bare, 0u) << "line ends without CR";
    }
}

// A README for Windows users: each program with what it does (the program list's purpose), how
// to start it, SmartScreen's way past an unsigned program, the settings in cmd's syntax, Ctrl+S
// and Ctrl+T, and where the full README is.
TEST_F(WindowsZip, its_readme_txt_is_windows_own) {
    const std::string readme = unfolded(zipped("README.txt"));
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST)) {
        EXPECT_NE(readme.find(program.name + ".exe " + program.purpose), std::string::npos) << program.name;
    }
    for (const char* said : {"Double-click", "More info", "Run anyway", "Unblock", "set PLOTFRAME_PNG=chart.png",
                             "set PLOTFRAME_PNG_VIEW=4:3", "set PLOTFRAME_DRIVER=text",
                             "set PLOTFRAME_TABLE=chart.csv", "Ctrl+S", "Ctrl+T", "README.md in this folder",
                             PACKAGE_VERSION}) {
        EXPECT_NE(readme.find(said), std::string::npos) << said;
    }
    EXPECT_EQ(readme.find("sudo"), std::string::npos) << "Linux commands in the Windows README";
}

// The notices that must travel with what the programs carry: the project's own (the .deb's
// copyright file), GCC's with its run-time library exception (libstdc++, libgcc), mingw-w64's
// (winpthreads, the C run-time's start-up code), zlib's, and the GPL they refer to.
TEST_F(WindowsZip, its_licences_are_those_of_the_project_and_of_each_library_linked_in) {
    struct Notice {
        const char* file;
        const char* says;
    };
    const Notice notices[] = {
        {"licences/gcc-mingw-w64.txt", "GCC RUNTIME LIBRARY EXCEPTION"},
        {"licences/mingw-w64.txt", "mingw-w64-libraries/winpthreads"},
        {"licences/libz-mingw-w64.txt", "Jean-loup Gailly and Mark Adler"},
        {"licences/GPL-3.txt", "GNU GENERAL PUBLIC LICENSE\r\n                       Version 3"},
    };
    for (const Notice& notice : notices) EXPECT_NE(zipped(notice.file).find(notice.says), std::string::npos) << notice.file;
    std::string project = zipped("licences/acsplot.txt");
    project.erase(0, 3);
    std::erase(project, '\r');
    EXPECT_TRUE(project == file_text(fs::path(SOURCE_DIR) / "packaging/copyright")) << "not the project's copyright file";
}

// The UTF-16 form of an ASCII or Latin-1 text, as the version resource holds its strings.
std::string utf16(const std::string& utf8) {
    std::string out;
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        unsigned code = static_cast<unsigned char>(utf8[k]);
        if (code >= 0xC0 && k + 1 < utf8.size()) code = (code & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++k]) & 0x3F);
        out += char(code & 0xFF);
        out += char(code >> 8);
    }
    return out;
}

// Explorer's Properties and the taskbar read the resources: each program of the zip carries its
// manifest with UTF-8 as its code page, a version resource (the project's name and version, the
// program's purpose as its description, the version's numbers), and the one icon: 16, 32, 48
// and 256 pixels in 4 bits whose colour table is the charts' palette.
TEST_F(WindowsZip, each_program_carries_its_manifest_version_and_the_palette_icon) {
    constexpr std::uint32_t rt_icon = 3, rt_group_icon = 14, rt_version = 16, rt_manifest = 24;
    std::string first_icon;
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST)) {
        SCOPED_TRACE(program.name);
        const PeResources resources = read_pe_resources(zipped(program.name + ".exe"));
        ASSERT_TRUE(resources.ok) << resources.why;

        const std::string* manifest = resources.find(rt_manifest, 1);
        ASSERT_NE(manifest, nullptr) << "no manifest";
        EXPECT_NE(manifest->find(">UTF-8</activeCodePage>"), std::string::npos) << *manifest;

        const std::string* version = resources.find(rt_version, 1);
        ASSERT_NE(version, nullptr) << "no version resource";
        const auto holds = [&](const std::string& key, const std::string& value) {
            return version->find(utf16(key) + std::string(2, '\0') + utf16(value) + std::string(2, '\0')) != std::string::npos ||
                   version->find(utf16(key) + std::string(4, '\0') + utf16(value) + std::string(2, '\0')) != std::string::npos;
        };
        EXPECT_TRUE(holds("ProductName", PACKAGE_NAME));
        EXPECT_TRUE(holds("ProductVersion", PACKAGE_VERSION));
        EXPECT_TRUE(holds("FileVersion", PACKAGE_VERSION));
        EXPECT_TRUE(holds("OriginalFilename", program.name + ".exe"));
        EXPECT_TRUE(holds("FileDescription", program.purpose)) << program.purpose;
        // VS_FIXEDFILEINFO: its signature, then the file version's numbers as major << 16 | minor, patch << 16.
        const std::size_t fixed = version->find("\xBD\x04\xEF\xFE");
        ASSERT_NE(fixed, std::string::npos) << "no fixed file information";
        int major = 0, minor = 0, patch = 0;
        ASSERT_EQ(std::sscanf(PACKAGE_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
        EXPECT_EQ(little_endian(*version, fixed + 8, 4), std::uint32_t(major << 16 | minor));
        EXPECT_EQ(little_endian(*version, fixed + 12, 4), std::uint32_t(patch << 16));

        const std::string* group = resources.find(rt_group_icon, 1);
        ASSERT_NE(group, nullptr) << "no icon";
        const std::uint32_t images = little_endian(*group, 4, 2);
        std::set<int> sizes;
        std::string icon = *group;
        for (std::uint32_t k = 0; k < images; ++k) {
            const std::size_t entry = 6 + 14 * k;
            const int size = little_endian(*group, entry, 1) == 0 ? 256 : int(little_endian(*group, entry, 1));
            sizes.insert(size);
            const std::string* image = resources.find(rt_icon, little_endian(*group, entry + 12, 2));
            ASSERT_NE(image, nullptr) << "no image of " << size << " pixels";
            icon += *image;
            EXPECT_EQ(little_endian(*image, 4, 4), std::uint32_t(size));
            EXPECT_EQ(little_endian(*image, 8, 4), std::uint32_t(2 * size)) << "the height counts the mask";
            EXPECT_EQ(little_endian(*image, 14, 2), 4u) << "bits per pixel";
            for (std::size_t colour = 0; colour < 16; ++colour) {
                const std::size_t at = 40 + 4 * colour;  // blue, green, red, 0
                EXPECT_EQ((std::array<std::uint32_t, 3>{little_endian(*image, at + 2, 1), little_endian(*image, at + 1, 1),
                                                        little_endian(*image, at, 1)}),
                          (std::array<std::uint32_t, 3>{standard_palette[colour][0], standard_palette[colour][1],
                                                        standard_palette[colour][2]}))
                    << "colour " << colour;
            }
        }
        EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
        if (first_icon.empty()) first_icon = icon;
        EXPECT_TRUE(icon == first_icon) << "the programs' icons differ";
    }
}
}  // namespace
