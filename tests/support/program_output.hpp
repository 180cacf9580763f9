// program_output.hpp — what the programs show, once for every test: the lines of their
// dialogues, the run-time error line, the colour numbers of their charts, and the pieces of a
// chart drawn in a terminal.
//
// Usage:  EXPECT_EQ(run.out, console_lines(freqchar_menu) + console_line(freqchar_prompt));
//         EXPECT_EQ(without_line_numbers(run.out), console_line(mikhailov_prompt) +
//                                                  console_line(runtime_error_line("mikhailov", 106)));
//         EXPECT_EQ(image.at(40, 170), light_magenta);
//         EXPECT_EQ(kitty_payload(run.out), png_bytes);   EXPECT_EQ(count_of(out, upper_half_block), 64u * 24);
// The lines are as a terminal row shows them, without the line end; on the console each ends
// in CR LF (console_line). The line of a run-time error names the line of main.cpp that failed,
// which is the program's own business: without_line_numbers() turns every "main.cpp:<n>." into
// "main.cpp:NN.", the form runtime_error_line() gives.
#pragma once

#include <array>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

// freqchar
inline const std::vector<std::string> freqchar_menu = {"Выберите систему:", "1.Замкнутая", "2.Разомкнутая"};
inline const std::string freqchar_prompt =
    "Введите коэффициенты A0,A1,A2,A3,B1,B2,B3 - по одному коэф. на строчке";

// mikhailov
inline const std::string mikhailov_prompt = "Введите коэффициенты A0,A1,A2,A3 - по одному коэф. на строчке";
inline const std::string unstable_verdict = "Система неустойчива";
inline const std::string boundary_verdict = "Система находится на границе устойчивости";
inline const std::string repeat_question = "Будете еще вводить коэффициенты?(Y/N)";

inline std::string console_line(const std::string& text) { return text + "\r\n"; }

inline std::string console_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += console_line(line);
    return text;
}

// "Runtime error 106 at freqchar/main.cpp:NN."
inline std::string runtime_error_line(const std::string& program, int number) {
    return "Runtime error " + std::to_string(number) + " at " + program + "/main.cpp:NN.";
}

inline std::string without_line_numbers(const std::string& text) {
    static const std::regex line_number("/main\\.cpp:[0-9]+\\.");
    return std::regex_replace(text, line_number, "/main.cpp:NN.");
}

// Colour numbers of the standard palette that the charts use.
inline constexpr int green = 2, red = 4, dark_grey = 8, light_cyan = 11, light_magenta = 13;

// The standard 16-colour palette, colour number → RGB.
inline constexpr std::array<std::array<std::uint8_t, 3>, 16> standard_palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},  // black blue green cyan
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},  // red magenta brown light grey
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},  // dark grey, light blue/green/cyan
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},  // light red/magenta, yellow, white
}};

// A chart in the terminal: the text chart's cell, and the kitty image's payload.
inline const std::string upper_half_block = "\u2580";  // ▀

// A cell of the text chart as the terminal shows it: the colour numbers of its upper and lower
// pixel (-1: the terminal's default).
struct TextChartCell {
    int upper = -1, lower = -1;
    bool operator==(const TextChartCell&) const = default;
};

// How a terminal takes SGR colour codes: a terminal emulator (30–37/90–97 in front, 40–47/100–107
// behind), or the Linux console, where 90–97 is bold with 30–37 (bold shows bright, stays until
// 22 or 0), 100–107 is the dark 40–47, and blink (5, off with 25) shows as a bright background.
enum class SgrRule { emulator, linux_console };

// The text chart at the start of `chart`: rows of cells (a space, ▀, ▄ or █, SGR between them),
// each ended by "\x1b[0m\r\n", read until something else comes.
inline std::vector<std::vector<TextChartCell>> text_chart_cells(std::string_view chart, SgrRule rule) {
    constexpr int colour_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::vector<std::vector<TextChartCell>> rows(1);
    int foreground = -1, background = -1;  // 0..7, -1 the default
    bool bold = false, blink = false, light_foreground = false, light_background = false;
    auto shown_foreground = [&] {
        if (foreground < 0) return -1;
        return colour_of_ansi[foreground] + ((rule == SgrRule::linux_console ? bold : light_foreground) ? 8 : 0);
    };
    auto shown_background = [&] {
        if (background < 0) return -1;
        return colour_of_ansi[background] + ((rule == SgrRule::linux_console ? blink : light_background) ? 8 : 0);
    };
    std::size_t at = 0;
    while (at < chart.size()) {
        const std::string_view rest = chart.substr(at);
        if (rest.starts_with("\x1b[0m\r\n")) {
            foreground = background = -1;
            bold = blink = false;
            rows.emplace_back();
            at += 6;
        } else if (rest.starts_with("\x1b[")) {
            const std::size_t end = rest.find('m');
            if (end == std::string_view::npos || rest.substr(2, end - 2).find_first_not_of("0123456789;") != std::string_view::npos)
                break;
            std::string_view codes = rest.substr(2, end - 2);
            while (!codes.empty()) {
                const std::size_t semicolon = std::min(codes.find(';'), codes.size());
                const int code = std::stoi(std::string(codes.substr(0, semicolon)));
                codes.remove_prefix(std::min(semicolon + 1, codes.size()));
                if (code == 0) foreground = background = -1, bold = blink = false;
                else if (code == 1) bold = true;
                else if (code == 22) bold = false;
                else if (code == 5) blink = true;
                else if (code == 25) blink = false;
                else if (code >= 30 && code <= 37) foreground = code - 30, light_foreground = false;
                else if (code >= 90 && code <= 97) foreground = code - 90, light_foreground = bold = true;
                else if (code >= 40 && code <= 47) background = code - 40, light_background = false;
                else if (code >= 100 && code <= 107) background = code - 100, light_background = true;
            }
            at += end + 1;
        } else if (rest.starts_with(" ")) {
            rows.back().push_back({shown_background(), shown_background()});
            at += 1;
        } else if (rest.starts_with("\u2580")) {
            rows.back().push_back({shown_foreground(), shown_background()});
            at += 3;
        } else if (rest.starts_with("\u2584")) {
            rows.back().push_back({shown_background(), shown_foreground()});
            at += 3;
        } else if (rest.starts_with("\u2588")) {
            rows.back().push_back({shown_foreground(), shown_foreground()});
            at += 3;
        } else {
            break;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// The text chart a program wrote: what follows its first cursor-up (CSI n A), which takes the
// cursor back to the top of the room the chart makes below the dialogue.
inline std::string_view text_chart_in(std::string_view output) {
    for (std::size_t at = output.find("\x1b["); at != std::string_view::npos; at = output.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < output.size() && output[end] >= '0' && output[end] <= '9') ++end;
        if (end > at + 2 && end < output.size() && output[end] == 'A') return output.substr(end + 1);
    }
    return {};
}

inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

inline std::string base64_decoded(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        bits = bits << 6 | unsigned(digits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += char(bits >> count & 0xFF);
        }
    }
    return bytes;
}

// The bytes that the kitty graphics commands in the output carry (ESC _G <keys>;<base64> ESC \),
// decoded and joined; a query (a=q) carries none of the image.
inline std::string kitty_payload(const std::string& output) {
    static const std::regex command("\x1b_G([^;\x1b]*);([A-Za-z0-9+/=]*)\x1b\\\\");
    std::string payload;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), command); it != std::sregex_iterator(); ++it)
        if ((*it)[1].str().find("a=q") == std::string::npos) payload += base64_decoded((*it)[2]);
    return payload;
}
