// allocation_failure_test.cpp — memory that runs out while a chart is encoded and kept: each
// file a chart is kept in (the lists of writers below), each saved snapshot and the kitty
// picture in the terminal report the chart lost and leave nothing behind, whichever of their
// allocations fails. A binary of its own: it replaces
// the global operator new with one that fails on cue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <regex>
#include <set>
#include <string>

#include "files.hpp"
#include "graphics/canvas.hpp"
#include "graphics/chart_table.hpp"
#include "graphics/drivers/file/file_driver.hpp"
#include "graphics/drivers/file/table_file.hpp"
#include "graphics/drivers/png/png_file.hpp"
#include "graphics/drivers/snapshot.hpp"
#include "graphics/drivers/terminal/terminal_chart_driver.hpp"
#include "graphics/png_encoder.hpp"

namespace {
long allocations = 0;  // made so far by operator new
long failing = -1;     // the number of the allocation that fails; -1: none

void* allocate(std::size_t size) {
    if (allocations++ == failing) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {
namespace fs = std::filesystem;

// The allocation `after` allocations from now fails, once, while the object lives.
class FailingAllocation {
public:
    explicit FailingAllocation(long after) { failing = allocations + after; }
    ~FailingAllocation() { failing = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

// How many allocations a run of `work` makes.
template <typename Work>
long allocations_of(Work work) {
    const long before = allocations;
    work();
    return allocations - before;
}

// The chart every writer keeps: a canvas with a line and a text, and a table of two rows.
class AllocationFailure : public FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        canvas_.fill(11);
        canvas_.line(40, 50, 600, 170, 4, LineStyle::solid);
        canvas_.text(150, 15, "chart", 1, 13);
        table_.name_columns({"w", "P", "Q"});
        table_.add_row({0, 1, 0});
        table_.add_row({0.1, 0.98, 0.29900000000000004});
    }
    Canvas canvas_;
    ChartTable table_;
};

// Each form a chart is kept in as a named file (PLOTFRAME_PNG, PLOTFRAME_TABLE): a new form is
// one more line here.
struct FileWriter {
    const char* name;
    bool (*write)(const Canvas& canvas, const ChartTable& table, const std::string& path, std::string& why);
};
const FileWriter file_writers[] = {
    {"the PNG canvas", [](const Canvas& c, const ChartTable&, const std::string& path, std::string& why) {
         return write_png(c, PngForm::canvas, path, why);
     }},
    {"the PNG view", [](const Canvas& c, const ChartTable&, const std::string& path, std::string& why) {
         return write_png(c, PngForm::view, path, why);
     }},
    {"the table", [](const Canvas&, const ChartTable& t, const std::string& path, std::string& why) {
         return write_table(t, path, why);
     }},
};

// Each snapshot a person saves while the chart is shown (Ctrl+S, Ctrl+T, the page's buttons),
// with what its file holds.
struct SnapshotSaver {
    const char* name;
    const char* extension;
    SavedSnapshot (*save)(const Canvas& canvas, const ChartTable& table);
    std::string (*bytes)(const Canvas& canvas, const ChartTable& table);
};
const SnapshotSaver snapshot_savers[] = {
    {"the chart", ".png",
     [](const Canvas& c, const ChartTable&) { return save_snapshot(c, "test", keep_in_current_folder); },
     [](const Canvas& c, const ChartTable&) { return encode_png(c, PngForm::view); }},
    {"the table", ".csv",
     [](const Canvas&, const ChartTable& t) { return save_table_snapshot(t, "test", keep_in_current_folder); },
     [](const Canvas&, const ChartTable& t) { return table_text(t, TableText::csv); }},
};

// Every allocation of making the bytes and of putting the file in place, failing in turn: the
// old file stays as it was, no draft is left, and the reason is the memory.
TEST_F(AllocationFailure, a_file_is_reported_lost_and_the_old_one_stays) {
    for (const FileWriter& writer : file_writers) {
        SCOPED_TRACE(writer.name);
        const std::string path = (folder_ / "chart").string(), old_chart = "the chart of an earlier run";
        std::string why;
        std::ofstream(path, std::ios::binary) << old_chart;
        ASSERT_TRUE(writer.write(canvas_, table_, path, why)) << why;  // whatever runs once, first
        std::ofstream(path, std::ios::binary) << old_chart;
        const long needed = allocations_of([&] { ASSERT_TRUE(writer.write(canvas_, table_, path, why)) << why; });
        ASSERT_GT(needed, 0);
        for (long n = 0; n < needed; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(needed));
            std::ofstream(path, std::ios::binary) << old_chart;
            bool written = true;
            why.clear();
            {
                FailingAllocation fail(n);
                written = writer.write(canvas_, table_, path, why);
            }
            EXPECT_FALSE(written);
            EXPECT_EQ(why, "cannot write " + path + ": Cannot allocate memory");
            EXPECT_EQ(file_text(path), old_chart);
            EXPECT_EQ(names_in(folder_), std::set<std::string>{"chart"});
        }
    }
}

// The window's Ctrl+S and Ctrl+T (and the page's Save buttons) with every allocation failing in
// turn: no file, and a message that says why; a snapshot that was kept is never reported lost.
TEST_F(AllocationFailure, a_snapshot_is_reported_lost_and_leaves_no_file) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder_);
    for (const SnapshotSaver& saver : snapshot_savers) {
        SCOPED_TRACE(saver.name);
        const long needed = allocations_of([&] {
            const SavedSnapshot saved = saver.save(canvas_, table_);
            ASSERT_TRUE(saved.saved) << saved.message;
        });
        const std::set<std::string> kept = names_in(folder_);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(file_text(folder_ / *kept.begin()), saver.bytes(canvas_, table_));
        fs::remove(folder_ / *kept.begin());
        const std::regex lost(std::string(R"(cannot write test-\d{8}-\d{6}\)") + saver.extension +
                              ": Cannot allocate memory");
        for (long n = 0; n < needed; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(needed));
            SavedSnapshot saved{true, ""};
            {
                FailingAllocation fail(n);
                saved = saver.save(canvas_, table_);
            }
            EXPECT_FALSE(saved.saved);
            EXPECT_TRUE(std::regex_match(saved.message, lost)) << saved.message;
            EXPECT_TRUE(names_in(folder_).empty());
        }
    }
    fs::current_path(previous);
}

// A row that cannot be kept while the program draws does not end the program; the table then
// lacks a point, and is reported lost rather than written short.
TEST_F(AllocationFailure, a_table_that_lost_a_row_is_not_written) {
    ChartTable table;
    table.name_columns({"t", "X1", "X0"});
    {
        FailingAllocation fail(0);
        table.add_row({0, 0, 1});
    }
    table.add_row({0.02, 0, 1});
    EXPECT_TRUE(table.incomplete());
    const std::string path = (folder_ / "table.csv").string();
    std::string why;
    EXPECT_FALSE(write_table(table, path, why));
    EXPECT_EQ(why, "cannot write " + path + ": Cannot allocate memory");
    EXPECT_TRUE(names_in(folder_).empty());
}

// The kitty picture with every allocation of its drawing failing in turn: nothing reaches the
// terminal, and the chart is reported as not shown when it closes.
TEST_F(AllocationFailure, a_kitty_picture_is_reported_as_not_shown_and_nothing_is_written) {
    const int saved_out = ::dup(STDOUT_FILENO);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_GE(::dup2(ends[1], STDOUT_FILENO), 0);
    auto drain = [&] {
        std::string bytes;
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(ends[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, std::size_t(n));
        return bytes;
    };
    auto driver = open_kitty_chart_driver({"test", canvas_});
    driver->show();  // whatever runs once, first
    (void)drain();
    long needed = 0;
    {
        auto fresh = open_kitty_chart_driver({"test", canvas_});
        needed = allocations_of([&] { fresh->show(); });
        EXPECT_FALSE(drain().empty());
        std::string why;
        EXPECT_TRUE(fresh->close(why)) << why;
    }
    for (long n = 0; n < needed; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(needed));
        auto chart = open_kitty_chart_driver({"test", canvas_});
        {
            FailingAllocation fail(n);
            chart->show();
        }
        EXPECT_EQ(drain(), "");
        std::string why;
        EXPECT_FALSE(chart->close(why));
        EXPECT_EQ(why, "the chart could not be shown: Cannot allocate memory");
        (void)drain();
    }
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_out);
    ::close(ends[0]);
    ::close(ends[1]);
}
}  // namespace
