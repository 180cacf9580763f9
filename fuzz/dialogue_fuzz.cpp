// dialogue_fuzz — whole dialogues of freqchar and mikhailov, any bytes on standard input.
//
// The input: the lowest bit of byte 0 picks the program (0 freqchar, 1 mikhailov); the bytes
// after it are the program's standard input. The programs end by exit(), so each input runs in a
// child process: the sanitizer build of the program from this build tree, standard input from a
// memory file holding the bytes, standard output and error captured in memory files, the chart
// written to a fresh file in a private temporary folder, at most two seconds. A run must:
// - end by exit with 0, 106, 200 (freqchar), 205 or 207, within the time limit;
// - leave standard error empty (no sanitizer report, no message of the library);
// - write its dialogue lines in the order the program's dialogue allows, every line ended by
//   CR LF, and for a non-zero status end with exactly "Runtime error NNN at <prog>/main.cpp:L."
//   with NNN the status and L a line of the program that can fault that way (a read for 106, a
//   division for 200, arithmetic for 205, a rounding for 207);
// - leave a 640 x 200 PNG exactly when the screen was opened, and no temporary file beside it.
// A finding aborts, so libFuzzer keeps the input. The children's coverage is not visible here,
// so their outcome (status, lines, verdicts, error line, the chart's curve dots) is handed to
// libFuzzer as extra counters: inputs that reach new behaviour are kept.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "png_image.hpp"
#include "program_output.hpp"

extern char** environ;

namespace {

// libFuzzer reads these after every input as features of its own, bucketed by value.
__attribute__((section("__libfuzzer_extra_counters"), used, aligned(8))) std::uint8_t extra_counters[256];

void feature(std::size_t index) { extra_counters[index % sizeof extra_counters] = 1; }

struct TextBox {
    int left, top, right, bottom;
};

struct Program {
    const char* name;
    const char* path;
    const char* source;
    std::vector<std::string> source_lines;  // [0] unused: lines count from 1
    int screen_line = 0;                    // the line that opens the screen
    std::vector<TextBox> red_texts;         // the red title and captions, told apart from the curve
};

const std::string freqchar_header = console_lines(freqchar_menu);

enum LineKind { header_line, prompt_line, unstable_line, boundary_line, question_line, error_line, other_line };

std::array<Program, 2> programs = {
    Program{"freqchar", FREQCHAR_PATH, FREQCHAR_SOURCE, {}, 0,
            {{210, 5, 329, 12}, {70, 15, 213, 22}, {70, 30, 197, 37}, {450, 20, 481, 27}}},
    Program{"mikhailov", MIKHAILOV_PATH, MIKHAILOV_SOURCE, {}, 0, {{150, 15, 293, 22}}},
};

std::filesystem::path folder;  // private temporary folder for the charts
int input_file = -1, output_file = -1, error_file = -1;
std::vector<std::string> child_environment;

[[noreturn]] void finding(const Program& program, const std::string& what, const std::string& out,
                          const std::string& err) {
    std::fprintf(stderr, "dialogue_fuzz: %s: %s\n--- standard output:\n%s\n--- standard error:\n%s\n", program.name,
                 what.c_str(), out.c_str(), err.c_str());
    std::abort();
}

int memory_file(const char* name) {
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::exit(1);
    }
    return fd;
}

void reset(int fd) {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        std::perror("dialogue_fuzz: memory file");
        std::exit(1);
    }
}

std::string contents(int fd) {
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
        at += n;
    }
    return text;
}

struct Outcome {
    bool exited = false;
    int status = -1;
    bool timed_out = false;
    std::string out, err;
};

Outcome run(const Program& program, const std::string& png, const std::uint8_t* input, std::size_t size) {
    reset(input_file);
    reset(output_file);
    reset(error_file);
    if (pwrite(input_file, input, size, 0) != ssize_t(size)) {
        std::perror("dialogue_fuzz: input file");
        std::exit(1);
    }

    std::vector<std::string> texts = child_environment;
    texts.push_back("PLOTFRAME_PNG=" + png);
    std::vector<char*> envp;
    for (auto& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_file, 0);
    posix_spawn_file_actions_adddup2(&actions, output_file, 1);
    posix_spawn_file_actions_adddup2(&actions, error_file, 2);
    std::string path = program.path;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "dialogue_fuzz: cannot start %s\n", path.c_str());
        std::exit(1);
    }

    // Wait at most 2 s for the child's end. libFuzzer's own timer (SIGALRM) interrupts poll.
    Outcome outcome;
    int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int ready = -1;
    while (pidfd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ended{pidfd, POLLIN, 0};
        ready = poll(&ended, 1, int(std::max<long long>(left.count(), 0)));
        if (!(ready < 0 && errno == EINTR)) break;
    }
    if (ready <= 0) {
        kill(pid, SIGKILL);
        outcome.timed_out = true;
    }
    if (pidfd >= 0) close(pidfd);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {}
    outcome.exited = !outcome.timed_out && WIFEXITED(wait_status);
    outcome.status = outcome.exited ? WEXITSTATUS(wait_status) : -1;
    outcome.out = contents(output_file);
    outcome.err = contents(error_file);
    return outcome;
}

// Whether the program line can end the program with this run-time error.
bool can_fault(const std::string& line, int number) {
    switch (number) {
        case 106: return line.find("read_real(") != std::string::npos || line.find("read_integer(") != std::string::npos;
        case 200: return line.find(" / ") != std::string::npos;
        case 205:
            for (const char* operation : {" + ", " - ", " * ", " / "})
                if (line.find(operation) != std::string::npos) return true;
            return false;
        case 207: return line.find("round(") != std::string::npos;
        default: return false;
    }
}

void load_source(Program& program) {
    std::ifstream in(program.source);
    program.source_lines.assign(1, "");
    for (std::string line; std::getline(in, line);) {
        program.source_lines.push_back(line);
        bool opens_screen = line.find("open_chart_screen(") != std::string::npos ||
                            line.find("InitGraph(") != std::string::npos;
        if (opens_screen && program.screen_line == 0)
            program.screen_line = int(program.source_lines.size()) - 1;
    }
    if (program.screen_line == 0) {
        std::fprintf(stderr, "dialogue_fuzz: %s does not open the screen\n", program.source);
        std::exit(1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (auto& program : programs) load_source(program);
    char name[] = "/tmp/dialogue-fuzz-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    folder = name;
    input_file = memory_file("dialogue-input");
    output_file = memory_file("dialogue-output");
    error_file = memory_file("dialogue-error");
    // The children see no display and find the symbolizer for a report on the PATH.
    if (const char* path = std::getenv("PATH")) child_environment.push_back(std::string("PATH=") + path);
    child_environment.push_back("ASAN_OPTIONS=detect_leaks=1");
    child_environment.push_back("UBSAN_OPTIONS=print_stacktrace=1");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t which = data[0] & 1;
    const Program& program = programs[which];
    const std::string png = (folder / "chart.png").string();
    std::error_code ignored;
    std::filesystem::remove(png, ignored);

    Outcome outcome = run(program, png, data + 1, size - 1);
    const std::string& out = outcome.out;
    auto fail = [&](const std::string& what) { finding(program, what, out, outcome.err); };

    if (outcome.timed_out) fail("still running after 2 s");
    if (!outcome.exited) fail("ended by a signal");
    const int status = outcome.status;
    const bool allowed = status == 0 || status == 106 || status == 205 || status == 207 || (status == 200 && which == 0);
    if (!allowed) fail("exit status " + std::to_string(status));
    if (!outcome.err.empty()) fail("standard error is not empty");

    // The dialogue, line by line.
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(out.substr(at, end - at));
    if (at != out.size()) fail("output after the last line end");
    static const std::regex error_pattern("Runtime error ([0-9]{3}) at ([a-z]+)/main\\.cpp:([0-9]+)\\.");
    std::vector<LineKind> kinds;
    int unstable_count = 0, boundary_count = 0, fault_line = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        std::smatch match;
        if (which == 0 && k < 3) kinds.push_back(header_line);
        else if (line == (which == 0 ? freqchar_prompt : mikhailov_prompt)) kinds.push_back(prompt_line);
        else if (which == 1 && line == unstable_verdict) kinds.push_back(unstable_line), ++unstable_count;
        else if (which == 1 && line == boundary_verdict) kinds.push_back(boundary_line), ++boundary_count;
        else if (which == 1 && line == repeat_question) kinds.push_back(question_line);
        else if (std::regex_match(line, match, error_pattern)) {
            kinds.push_back(error_line);
            if (k + 1 != lines.size()) fail("a line after the run-time error");
            if (std::stoi(match[1]) != status) fail("run-time error " + match[1].str() + " with status " + std::to_string(status));
            if (match[2] != program.name) fail("run-time error located in " + match[2].str());
            fault_line = int(std::min<long>(std::stol(match[3].str().substr(0, 9)), 1000000));
            if (fault_line < 1 || fault_line >= int(program.source_lines.size()) ||
                !can_fault(program.source_lines[std::size_t(fault_line)], status))
                fail("run-time error " + match[1].str() + " at line " + match[3].str() + ", which cannot fault so");
        } else kinds.push_back(other_line);
    }
    if (which == 0 && out.substr(0, std::min(out.size(), freqchar_header.size())) != freqchar_header)
        fail("not the system question");
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        LineKind kind = kinds[k], before = k == 0 ? other_line : kinds[k - 1];
        bool in_order = false;
        switch (kind) {
            case header_line: in_order = true; break;
            case prompt_line: in_order = which == 0 ? k == 3 : (k == 0 || before == question_line); break;
            case unstable_line:
            case boundary_line: in_order = before == prompt_line; break;
            case question_line: in_order = before == unstable_line || before == boundary_line; break;
            case error_line: in_order = before == prompt_line || (which == 0 && k == 3); break;
            case other_line: in_order = false; break;
        }
        if (!in_order) fail("line " + std::to_string(k + 1) + " out of the dialogue's order: " + lines[k]);
    }
    const LineKind last = kinds.empty() ? other_line : kinds.back();
    if (status != 0 && last != error_line) fail("a non-zero status without a run-time error line");
    if (status == 0 && !(last == prompt_line || (which == 1 && last == question_line)))
        fail("status 0 after an unfinished dialogue");

    // The chart: there exactly when the screen was opened, alone in its folder.
    const bool screen_opened = status != 0 ? fault_line > program.screen_line : last == prompt_line;
    const bool chart_written = std::filesystem::exists(png);
    if (chart_written != screen_opened) fail(chart_written ? "a chart without the screen open" : "no chart");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path() != png) fail("a stray file beside the chart: " + entry.path().string());
    int curve_dots = 0;
    if (chart_written) {
        PngImage image = read_png(png);
        if (!image.ok || image.width != 640 || image.height != 200) fail("the chart is not a 640 x 200 image");
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (image.at(x, y) != red) continue;
                bool in_text = std::any_of(program.red_texts.begin(), program.red_texts.end(), [&](const TextBox& box) {
                    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
                });
                if (!in_text) ++curve_dots;
            }
    }

    // What this run reached, for libFuzzer to keep inputs that reach something new.
    const std::size_t status_kind = status == 0 ? 0 : status == 106 ? 1 : status == 200 ? 2 : status == 205 ? 3 : 4;
    feature(which * 8 + status_kind);
    feature(16 + which * 16 + std::min<std::size_t>(lines.size(), 15));
    feature(48 + which * 8 + std::size_t(last));
    feature(64 + which * 2 + (chart_written ? 1 : 0));
    feature(68 + which * 20 + std::size_t(std::bit_width(unsigned(curve_dots))));
    if (fault_line > 0) feature(112 + which * 64 + std::size_t(fault_line % 64));
    if (which == 1) {
        feature(240 + std::size_t(std::min(unstable_count, 7)));
        feature(248 + std::size_t(std::min(boundary_count, 7)));
    }
    return 0;
}
