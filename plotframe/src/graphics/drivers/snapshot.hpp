// snapshot.hpp — the chart as a person saves it while it is shown: Ctrl+S in the window, the
// "Save PNG" button of the web page. Both drivers save through here, so they save the same
// picture under the same name; where it goes is the driver's (a keeper).
//
// Usage:  SavedSnapshot saved = save_snapshot(canvas, "freqchar", keep_in_current_folder);
//         write_standard_error(saved.message + "\n");
// The picture is the view, the chart as the window shows it (1280 × 960, png_encoder.hpp); its
// name is "<title>-YYYYMMDD-HHMMSS.png" at the local time, or what the keeper made of it (the
// window's keeper never replaces a file: -2, -3, … in the same second).
// Errors: saved is false and the message the reason ("cannot write <name>: <reason>") when
// the picture could not be made or kept.
#pragma once

#include <string>
#include <string_view>

#include "graphics/canvas.hpp"

// Where a snapshot goes: given the name without ".png" and the PNG's bytes, keeps them and
// sets `name` to the name they got, or `why` to "cannot write <name>: <reason>" and returns false.
using SnapshotKeeper = bool (*)(const std::string& stem, std::string_view png, std::string& name, std::string& why);

struct SavedSnapshot {
    bool saved;
    std::string message;  // "Chart saved to <name> (1280 × 960)", or the failure
};

SavedSnapshot save_snapshot(const Canvas& canvas, const std::string& title, SnapshotKeeper keep);
