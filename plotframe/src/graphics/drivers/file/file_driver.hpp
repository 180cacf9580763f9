// file_driver.hpp — the chart kept in a file, whatever its form: what the PNG file
// (PLOTFRAME_PNG), the table file (PLOTFRAME_TABLE) and the window's snapshots share. A form is
// the bytes made from the chart when the file is written; the file is put in place safely
// (file_publishing.hpp: a regular file replaced in one step and keeping its permission bits, a
// link kept pointing at the new file, a device or FIFO written into).
//
// Usage:  auto png = open_file_driver(path, [&canvas] { return encode_png(canvas, PngForm::canvas); });
//         std::string why;  if (!png->close(why)) report(why);      // CloseGraph: written
//         if (!write_file_form(path, form, why)) report(why);        // the same, without a driver
//         keep_in_current_folder("freqchar-20261230-070047", ".csv", bytes, name, why);  // a snapshot
// The driver only keeps: it takes no Enter, shows nothing and waits for nothing, and writes its
// file at close() or, when the program ends with the chart open, at finish_at_exit().
// Errors: false with "cannot write <path>: <reason>" in `why`, "Cannot allocate memory" where
// memory ran out while the bytes were made or put in place; nothing is left behind then.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/drivers/chart_driver.hpp"

using FileForm = std::function<std::string()>;  // the file's bytes; may throw std::bad_alloc

bool write_file_form(const std::string& path, const FileForm& form, std::string& why);

std::unique_ptr<ChartDriver> open_file_driver(std::string path, FileForm form);

// A snapshot's keeper (snapshot.hpp) for the window: "<stem><extension>" in the current folder,
// or "<stem>-2<extension>", -3, … when that name exists, never replacing a file; `name` tells which.
bool keep_in_current_folder(const std::string& stem, std::string_view extension, std::string_view bytes,
                            std::string& name, std::string& why);
