// program_output.hpp — what the programs show, once for every test: the lines of their
// dialogues, the run-time error line, and the colour numbers of their charts.
//
// Usage:  EXPECT_EQ(run.out, console_lines(freqchar_menu) + console_line(freqchar_prompt));
//         EXPECT_EQ(without_line_numbers(run.out), console_line(mikhailov_prompt) +
//                                                  console_line(runtime_error_line("mikhailov", 106)));
//         EXPECT_EQ(image.at(40, 170), light_magenta);
// The lines are as a terminal row shows them, without the line end; on the console each ends
// in CR LF (console_line). The line of a run-time error names the line of main.cpp that failed,
// which is the program's own business: without_line_numbers() turns every "main.cpp:<n>." into
// "main.cpp:NN.", the form runtime_error_line() gives.
#pragma once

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
