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
