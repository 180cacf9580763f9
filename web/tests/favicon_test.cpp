// favicon_test.cpp — the page's favicon is the programs' icon: the PNG that tools/icongen draws
// from the palette, byte for byte, as the data URL web/page/index.html holds (written there from
// icongen's output, so that the page needs no build step of its own for it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t k = 0; k < bytes.size(); k += 3) {
        const std::size_t held = std::min<std::size_t>(3, bytes.size() - k);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) group = group << 8 | (j < held ? static_cast<unsigned char>(bytes[k + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j) out += j <= held ? digits[group >> (18 - 6 * j) & 63] : '=';
    }
    return out;
}

TEST(Favicon, the_page_holds_the_icon_icongen_draws) {
    std::string name = (std::filesystem::temp_directory_path() / "favicon-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    const std::filesystem::path folder = name;
    const std::string command = std::string("'") + ICONGEN + "' '" + (folder / "icon.ico").string() + "' '" +
                                (folder / "favicon.png").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string png = file_bytes(folder / "favicon.png");
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
    const std::string page = file_bytes(PAGE_HTML);
    const std::string link = "<link rel=\"icon\" href=\"data:image/png;base64," + base64(png) + "\">";
    EXPECT_NE(page.find(link), std::string::npos)
        << "the page's favicon is not icongen's; its link should be:\n" << link;
}
}  // namespace
