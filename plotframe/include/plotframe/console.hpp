// console.hpp — the console dialogue: reading numbers and answers, formatted writing, the text
// window of the data report.
//
// Usage:
//     write_text(cp866("Введите коэффициенты")); write_line_end();
//     A0 = read_real(); A1 = read_real(); skip_to_line_end();
//     write_text("X1="); write_real(X1, 5, 4); write_line_end();
//
// Reading: blanks, tabs and line ends (every byte of code 32 or less) are skipped before a
// number; a number is the following run of bytes above 32, at most 32 (integer) or 64 (real)
// of them, and all of it must convert. End of input (end of file, Ctrl-Z, Ctrl-D on a terminal)
// reads as 0, or as the character 26. On a terminal a line is edited before it is taken:
// Backspace removes the last character, Escape the whole line, Enter ends it; the terminal is
// restored on every exit. Input is UTF-8 and reaches the program in code page 866.
// Writing: texts are code page 866 and come out as UTF-8; a line end is CR LF.
// Errors: a bad number ends the program with run-time error 106. Ctrl-C (or SIGINT) at a read
// or write prints "^C" and a line end and exits with status 255.
// Limits: memory stays flat however long a line is: input is taken in small chunks and skipped
// text is not kept.
#pragma once

#include <cstdint>
#include <string_view>

#include "plotframe/cp866.hpp"
#include "plotframe/real.hpp"
#include "plotframe/source_location.hpp"

// A bad number is reported at the line of the program that reads it.
std::int32_t read_integer(std::source_location where = std::source_location::current());  // a 16-bit variable keeps the low 16 bits: std::int16_t(read_integer())
Real read_real(std::source_location where = std::source_location::current());             // decimal, optional sign, point and exponent
char read_char();                          // next character of the line; the line end reads as CR (13)
void skip_to_line_end();                   // discards the rest of the line, waiting for one if none is left

void write_text(std::string_view cp866_text, int width = 0);   // right-aligned in width columns
void write_integer(std::int32_t value, int width = 0);         // shortest form, right-aligned
void write_real(Real value, int width, int decimals);          // fixed point, right-aligned, never cut
void write_line_end();                                         // CR LF

// The text console of the data report. A program whose keyboard input goes through it calls
// this first: Ctrl-Z is then a control character like the others, not the end of input.
void use_text_console();

// The text window. On a terminal the writes above then go into the window on an 80 × 25 screen
// of coloured cells; elsewhere, and on a terminal with TERM=dumb, they come out as plain text
// and these only set state.
void set_text_window(int left, int top, int right, int bottom);  // 1-based screen cells; cursor to its top-left
void set_background(int colour);           // attribute := (attribute and 143) or colour × 16, colour 0..7
void high_intensity();                     // attribute := attribute or 8
void set_attribute(int attribute);         // bits 0-3 foreground, 4-6 background, 7 blink
void clear_window();                       // blanks in the current attribute; cursor to the top-left cell
void move_cursor(int column, int row);     // 1-based, relative to the window
bool key_pressed();                        // a key is waiting; it is left unread
