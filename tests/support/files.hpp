// files.hpp — reading files back in tests: a file's whole content, the names in a folder.
//
// Usage:  EXPECT_EQ(file_text(folder / "chart.png").substr(1, 3), "PNG");
//         EXPECT_EQ(names_in(folder), (std::set<std::string>{"chart.png"}));
// Errors: a file that cannot be read reads as empty; a folder that cannot be listed throws
// std::filesystem::filesystem_error.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

// The bytes of the file as they are.
inline std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the folder's entries (no paths), sorted.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}
