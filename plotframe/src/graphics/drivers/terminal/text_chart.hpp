// text_chart.hpp — the chart as text: cells of two pixels in the terminal's 16 colours.
//
// Usage:  std::string text = text_chart(canvas, fit_text_chart(terminal), TextColours::sgr16);
// Rows of cells: a space (both pixels the background colour), "▀" or "▄" (the foreground above or
// below), "█" (both the foreground), with SGR where the colours change, chosen to change them
// least; each row ended by an SGR reset and CR LF.
// Errors: std::bad_alloc when memory runs out. Pure memory.
#pragma once

#include <string>

#include "graphics/canvas.hpp"
#include "graphics/drivers/terminal/terminal_picture.hpp"

// How the terminal shows colours: SGR 30–37/90–97 in front and 40–47/100–107 behind, as every
// terminal emulator does; or as the Linux console does, which takes 90–97 as bold, shows
// 100–107 dark and a bright colour behind a cell only for its blink attribute. There a bright
// colour is in front wherever the cell's other colour is dark.
enum class TextColours { sgr16, linux_console };

std::string text_chart(const Canvas& canvas, const TextChartLayout& layout, TextColours colours);
