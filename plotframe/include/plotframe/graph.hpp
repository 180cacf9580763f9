// graph.hpp — the one graphics screen of a program, under the classic BGI operation names.
//
// Usage:
//     if (!open_chart_screen(".\\bgi")) return 0;   // InitGraph ... ClearViewPort, or the message
//     SetColor(13); Line(40, 50, 40, 170); OutTextXY(150, 15, cp866("Заголовок"));
//     skip_to_line_end();          // the wait for Enter
//     CloseGraph();
//
// Drivers, tried in this order: when the environment variable PLOTFRAME_PNG names a file, the
// screen is an image written to that file as a 640 × 200 indexed PNG (palette = the 16 standard
// colours, pixel value = colour number) at CloseGraph or when the program ends with the screen
// open; no window or terminal is touched. With PLOTFRAME_PNG_VIEW=4:3 the file is the 1280 × 960
// view instead, the chart as the window shows it; any other value ends the program with status
// 2 as the screen opens. Otherwise, in a desktop session, the screen is an SDL2 window titled
// with the program's name, showing the canvas at 4:3; Enter or the close button in the window
// ends the wait for Enter, Ctrl+S saves the view as "<program>-<date>-<time>.png" in the current
// folder, Ctrl+T the table behind the chart (below) as "<program>-<date>-<time>.csv". Otherwise,
// when standard input and output are a terminal (not TERM=dumb), the chart is drawn in the
// terminal below the dialogue: a kitty image, a sixel image or a text chart,
// whichever the terminal answers to; Enter closes it. PLOTFRAME_DRIVER=window|kitty|sixel|text|png
// takes that driver alone (the terminal's pictures also to an output that is not a terminal);
// png without PLOTFRAME_PNG, or a name that is none of these, ends the program with a message
// and status 2. In the browser build (web/) the screen is the page's chart, closed by Enter or
// a click, saved (the view too) by its Save PNG button, its table by Save table.
// Errors: InitGraph leaves -2 ("Graphics hardware not detected") when no driver opens.
// A PNG or a table file that cannot be written, or a terminal picture that cannot be shown, is
// reported on standard error and makes the exit status 1.
// Limits: 640 × 200 pixels, colours 0..15, one 8 × 8 font in code page 866. Everything drawn
// is clipped at the canvas edges, however far off a coordinate lies. The driver directory is
// accepted and ignored: no driver files exist.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plotframe/real.hpp"

void InitGraph(int& driver, int& mode, std::string_view driver_directory);  // opens the screen, sets the result code
int GraphResult();                         // result code of the last operation, then resets it to 0
std::string GraphErrorMsg(int code);       // message text for a result code
void SetGraphMode(int mode);               // mode 0: 640 × 200, 16 colours; resets the drawing state
void SetBkColor(int colour);               // background colour used by ClearViewPort
void ClearViewPort();                      // fills the whole canvas with the background colour
void SetActivePage(int page);              // only page 0 exists; no visible effect
void SetColor(int colour);                 // current colour for Line and OutTextXY
void SetLineStyle(int style, int pattern, int thickness);  // style 0 solid, 1 dotted (pixels at even major-axis coordinates)
void SetTextStyle(int font, int direction, int magnification);  // font 0, direction 0; n gives 8n × 8n cells
void Line(int x1, int y1, int x2, int y2); // both end points drawn, in the current colour and line style
void PutPixel(std::int64_t x, std::int64_t y, int colour);  // one pixel; nothing outside the canvas, however far
void OutTextXY(int x, int y, std::string_view cp866_text);  // top-left corner of the first cell at (x, y)
void CloseGraph();                         // writes the PNG or closes the window; back to the text console

// The opening every chart starts with: InitGraph with the driver directory and GraphResult; on
// success SetGraphMode(0), SetBkColor(11) and ClearViewPort, a light cyan canvas. On failure the
// message of the result code is written as one console line and false is returned, and the
// program ends normally.
bool open_chart_screen(std::string_view driver_directory);

// The table behind the chart: the values each point is drawn from, as the program computed them.
// Name the three columns once the screen is open, then add a row for each point as it is
// computed; rows added while no chart is open are not kept. The table is written as CSV where
// PLOTFRAME_TABLE names a file, at CloseGraph or when the program ends with the chart open (so a
// run-time error keeps the points computed before it); Ctrl+T saves it beside the window's
// snapshots, and the page shows it under its chart.
void table_columns(std::string_view first, std::string_view second, std::string_view third);
void table_row(Real first, Real second, Real third);
