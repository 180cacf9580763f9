// snapshot.hpp — the chart as a person saves it while it is shown: Ctrl+S (the picture) and
// Ctrl+T (the table behind it) in the window, the "Save PNG" and "Save table" buttons of the web
// page. Every driver saves through here, so they save the same files under the same names; where
// they go is the driver's (a keeper).
//
// Usage:  SavedSnapshot saved = save_snapshot(canvas, "freqchar", keep_in_current_folder);
//         SavedSnapshot table = save_table_snapshot(numbers, "freqchar", keep_in_current_folder);
//         write_standard_error(saved.message + "\n");
// The picture is the view, the chart as the window shows it (1280 × 960, png_encoder.hpp), the
// table its CSV (chart_table.hpp); the name is "<title>-YYYYMMDD-HHMMSS.png" (".csv") at the
// local time, or what the keeper made of it (the window's keeper never replaces a file: -2, -3,
// … in the same second).
// Errors: saved is false and the message the reason ("cannot write <name>: <reason>") when
// the file could not be made or kept.
#pragma once

#include <string>
#include <string_view>

#include "graphics/canvas.hpp"
#include "graphics/chart_table.hpp"

// Where a snapshot goes: given the name without its extension, the extension (".png") and the
// file's bytes, keeps them and sets `name` to the name they got, or `why` to "cannot write
// <name>: <reason>" and returns false.
using SnapshotKeeper = bool (*)(const std::string& stem, std::string_view extension, std::string_view bytes,
                                std::string& name, std::string& why);

struct SavedSnapshot {
    bool saved;
    std::string message;  // "Chart saved to <name> (1280 × 960)", "Table saved to <name> (1001 rows)", or the failure
};

SavedSnapshot save_snapshot(const Canvas& canvas, const std::string& title, SnapshotKeeper keep);
SavedSnapshot save_table_snapshot(const ChartTable& table, const std::string& title, SnapshotKeeper keep);
