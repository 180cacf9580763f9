// PLOTFRAME_DRIVER: one chart driver by name, whatever the terminal says, or a clear error with
// status 2 for a name there is no driver of (or png without its file). With no terminal at all
// (input and output piped) a picture driver writes its picture to standard output.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "files.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"

namespace fs = std::filesystem;

namespace {

// With these coefficients mikhailov goes straight to its chart, without the Y or N answer that
// some others need.
const std::string mikhailov_input = "1 2 3 1\n\n";
// A refused driver still leaves this on standard output, because the name is looked at after the
// dialogue, when the chart is opened.
const std::string prompt = console_line(mikhailov_prompt);

// Output, errors and status are compared whole. A wrong setting gives status 2 and a line on
// standard error; a known driver that finds no display gives status 0 and the console's own
// message on standard output.
TEST(ChartDriverChoice, a_name_without_a_driver_or_png_without_its_file_is_an_error_with_status_2) {
    struct Case {
        const char* what;
        Environment environment;
        int status;
        std::string out, err;
    };
    // Passed in the window case alone, where a usable file stands ready but must not be fallen
    // back on.
    const std::string png = temporary_path("chart.png");
    const Case cases[] = {
        {"a misspelt name", {{"PLOTFRAME_DRIVER", "sixle"}}, 2, prompt,
         "PLOTFRAME_DRIVER=sixle is not a chart driver; it may be one of png, window, kitty, sixel, text\n"},
        {"a name in capitals", {{"PLOTFRAME_DRIVER", "TEXT"}}, 2, prompt,
         "PLOTFRAME_DRIVER=TEXT is not a chart driver; it may be one of png, window, kitty, sixel, text\n"},
        {"png without a file", {{"PLOTFRAME_DRIVER", "png"}}, 2, prompt,
         "PLOTFRAME_DRIVER=png needs PLOTFRAME_PNG, the file to write the chart to\n"},
        {"a window without a display", {{"PLOTFRAME_DRIVER", "window"}, {"PLOTFRAME_PNG", png}}, 0,
         prompt + "Graphics hardware not detected\r\n", ""},
        {"empty: as if not set", {{"PLOTFRAME_DRIVER", ""}}, 0, prompt + "Graphics hardware not detected\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = run_program("mikhailov", mikhailov_input, c.environment);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    // Opening a missing file for reading fails, so good() is false when no run has created the
    // chart.
    std::ifstream written(png);
    EXPECT_FALSE(written.good()) << "a chart was written for a driver that is not the PNG file";
}

TEST(ChartDriverChoice, png_by_name_writes_the_file) {
    const std::string png = temporary_path("chart.png");
    const RunResult run = run_program("mikhailov", mikhailov_input, {{"PLOTFRAME_DRIVER", "png"}, {"PLOTFRAME_PNG", png}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, prompt);
    EXPECT_TRUE(read_png(png).ok);
}

// Without a terminal the picture drivers take the 80 × 25 terminal of 8 × 16 cells: 512 × 384
// pixels in 64 × 24 cells, or a text chart of 64 × 24 cells.
TEST(ChartDriverChoice, picture_drivers_by_name_write_their_picture_to_a_pipe) {
    // This run names no driver, so the file variable alone selects the PNG. The kitty picture is
    // compared with it below, hence the ASSERT.
    const std::string png = temporary_path("reference.png");
    ASSERT_EQ(run_program("mikhailov", mikhailov_input, {{"PLOTFRAME_PNG", png}}).status, 0);

    // PLOTFRAME_PNG is set here too, so a chart on standard output shows that the driver's name
    // outranks the file.
    const RunResult text = run_program("mikhailov", mikhailov_input, {{"PLOTFRAME_DRIVER", "text"}, {"PLOTFRAME_PNG", png}});
    EXPECT_EQ(text.status, 0) << text.err;
    const auto cells = text_chart_cells(text_chart_in(text.out), SgrRule::emulator);
    EXPECT_EQ(cells.size(), 24u);
    for (const auto& row : cells) EXPECT_EQ(row.size(), 64u);
    // Each row ends by resetting the colours before its line break, so the count of these endings
    // equals the 24 rows.
    EXPECT_EQ(count_of(text.out, "\x1b[0m\r\n"), 24u);

    const RunResult sixel = run_program("mikhailov", mikhailov_input, {{"PLOTFRAME_DRIVER", "sixel"}});
    EXPECT_EQ(sixel.status, 0) << sixel.err;
    // The raster attributes give square pixels, then the size: 64 cells of 8 make 512 across, 24
    // cells of 16 make 384 down.
    EXPECT_NE(sixel.out.find("\x1bPq\"1;1;512;384#"), std::string::npos);

    const RunResult kitty = run_program("mikhailov", mikhailov_input, {{"PLOTFRAME_DRIVER", "kitty"}});
    EXPECT_EQ(kitty.status, 0) << kitty.err;
    // The keys ask to show a PNG at once over 64 by 24 cells, with no replies from the terminal
    // and the cursor left in place.
    EXPECT_NE(kitty.out.find("\x1b_Ga=T,f=100,q=2,C=1,c=64,r=24;"), std::string::npos);
    // The payload is itself a PNG, so it can be decoded and compared pixel by pixel with the file
    // written above.
    const PngImage shown = read_png_bytes(kitty_payload(kitty.out));
    ASSERT_TRUE(shown.ok) << shown.why;
    EXPECT_EQ(differing_colours(shown, read_png(png)), 0) << "not the headless chart";
}

// The driver table names the drivers once; the program's own message names them from it. The
// help, the README's page on the terminal, the manual pages and graph.hpp's comment repeat the
// names for the reader: each must name them all (the page's example message word for word), and
// no other.
TEST(ChartDriverChoice, the_help_the_readme_and_the_manual_pages_name_the_drivers_of_the_table) {
    // No driver is called none, so the program refuses it and lists the real names. That list is
    // the reference for the four texts below.
    const RunResult refused = run_program("ampphase", "", {{"PLOTFRAME_DRIVER", "none"}});
    const std::string listing = "it may be one of ";
    const std::size_t at = refused.err.find(listing);
    ASSERT_NE(at, std::string::npos) << refused.err;
    // The last 1 drops the newline that ends the message; left in, it would become part of the
    // last name.
    const std::string message_list = refused.err.substr(at + listing.size(), refused.err.size() - at - listing.size() - 1);
    std::set<std::string> table;
    std::istringstream names(message_list);
    // Pieces after the first start with the space that follows the comma: " window" is cut from
    // index 1 to give "window".
    for (std::string name; std::getline(names, name, ',');) table.insert(name.substr(name.find_first_not_of(' ')));
    // Guards the comparisons below against a list that was not split into names.
    ASSERT_GE(table.size(), 2u) << message_list;

    // The words of a text that are driver names, or look like one (lower case letters only).
    const auto names_in_text = [&](const std::string& text) {
        // Text is split at anything but a lower case letter, and words outside the table are
        // dropped, so the prose around the names does not disturb the comparison.
        std::set<std::string> found;
        std::string word;
        // The added space closes a word that ends the text, which would otherwise never reach the
        // lookup.
        for (char c : text + ' ') {
            if (c >= 'a' && c <= 'z') {
                word += c;
            } else {
                if (table.count(word)) found.insert(word);
                word.clear();
            }
        }
        return found;
    };

    RunningProgram help_run("ampphase", {.arguments = {"--help"}});
    ASSERT_TRUE(help_run.wait_for_exit(5000).ended);
    help_run.read_to_end(5000);
    const std::string help = help_run.out();
    // The search is held to this variable's entry, which ends where the next PLOTFRAME line
    // begins, so a word like text or window elsewhere in the help cannot stand in for a missing
    // name. If no such line follows, substr stops at the end of the help.
    const std::size_t help_from = help.find("PLOTFRAME_DRIVER=NAME");
    ASSERT_NE(help_from, std::string::npos) << help;
    EXPECT_EQ(names_in_text(help.substr(help_from, help.find("\n  PLOTFRAME", help_from + 1) - help_from)), table)
        << "--help";

    // The documents are read from the source tree, which must therefore be present at SOURCE_DIR
    // when the test runs.
    const std::string terminal_page = file_text(fs::path(SOURCE_DIR) / "docs/terminal.md");
    const std::string choices = "`PLOTFRAME_DRIVER=";
    const std::size_t page_from = terminal_page.find(choices);
    ASSERT_NE(page_from, std::string::npos);
    std::set<std::string> page_choices;
    // The list lies between the equals sign and the backtick that closes the code span. Starting
    // that search at page_from + 1 steps over the opening backtick.
    std::istringstream piped(terminal_page.substr(page_from + choices.size(),
                                           terminal_page.find('`', page_from + 1) - page_from - choices.size()));
    // Pieces are kept whether or not the table has them, so an extra name fails the comparison
    // just as a missing one does.
    for (std::string name; std::getline(piped, name, '|');) page_choices.insert(name);
    EXPECT_EQ(page_choices, table) << "docs/terminal.md's PLOTFRAME_DRIVER=...";
    EXPECT_NE(terminal_page.find("is not a chart driver; " + listing + message_list + "\n"), std::string::npos)
        << "docs/terminal.md's example of the message";

    const std::string manual = file_text(fs::path(SOURCE_DIR) / "docs/man/shared/environment.scd");
    // The manual's source marks bold with asterisks and escapes the underscore with a backslash.
    // The newline in the pattern picks the heading, not a mention inside a sentence.
    const std::size_t entry = manual.find("*PLOTFRAME\\_DRIVER*\n");
    ASSERT_NE(entry, std::string::npos);
    const std::size_t text_from = manual.find('\n', entry) + 1;  // the entry's text, below its heading
    // The entry ends at the first blank line, so the bold words of later entries stay out.
    const std::string driver_entry = manual.substr(text_from, manual.find("\n\n", entry) - text_from);
    std::set<std::string> bold_words;
    // Asterisks are taken in pairs and the search resumes after the closing one: "*png* or *text*"
    // yields png and text, not the " or " between them. An asterisk without a partner ends the
    // loop.
    for (std::size_t star = driver_entry.find('*'); star != std::string::npos;) {
        const std::size_t end = driver_entry.find('*', star + 1);
        if (end == std::string::npos) break;
        const std::string word = driver_entry.substr(star + 1, end - star - 1);
        // Bold words with capitals or other signs, such as the names of variables, are not driver
        // names and are passed over.
        if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) bold_words.insert(word);
        star = driver_entry.find('*', end + 1);
    }
    EXPECT_EQ(bold_words, table) << "the manual pages' PLOTFRAME_DRIVER entry";

    // The library's header, for the programmer: "PLOTFRAME_DRIVER=window|kitty|...".
    const std::string header = file_text(fs::path(SOURCE_DIR) / "plotframe/include/plotframe/graph.hpp");
    const std::size_t header_from = header.find("PLOTFRAME_DRIVER=");
    ASSERT_NE(header_from, std::string::npos);
    const std::size_t names_from = header_from + std::string("PLOTFRAME_DRIVER=").size();
    // The list stops at the first character that is neither a lower case letter nor a bar, so the
    // rest of the comment is not read as a name.
    std::istringstream header_names(
        header.substr(names_from, header.find_first_not_of("abcdefghijklmnopqrstuvwxyz|", names_from) - names_from));
    std::set<std::string> header_choices;
    for (std::string name; std::getline(header_names, name, '|');) header_choices.insert(name);
    EXPECT_EQ(header_choices, table) << "graph.hpp's PLOTFRAME_DRIVER=...";
}

}  // namespace
