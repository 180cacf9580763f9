// files.hpp — files in tests: a file's whole content, the names in a folder, a file put there,
// a folder of the test's own.
//
// Usage:  class Publishing : public FolderTest {};     // folder_: empty at the start of each test
//         put(folder / "old.png", "an older chart", 0644);
//         EXPECT_EQ(file_text(folder / "chart.png").substr(1, 3), "PNG");
//         EXPECT_EQ(names_in(folder), (std::set<std::string>{"chart.png", "old.png"}));
// Errors: a file that cannot be read reads as empty; a folder that cannot be listed throws
// std::filesystem::filesystem_error; put() fails the test when the mode cannot be set, and
// FolderTest when its folder cannot be made.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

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

// A file of this text with exactly these permission bits (the umask left out).
inline void put(const std::filesystem::path& file, const std::string& text, mode_t mode) {
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// A fixture whose tests each have a new folder of their own (mkdtemp: mode 0700, a name no one
// could have foreseen) in the system's temporary folder, removed with all it holds afterwards.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(suite) + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};
