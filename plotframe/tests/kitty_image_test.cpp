// kitty_image_test.cpp — the kitty graphics commands taken apart, the payload through the tests'
// own base64 decoder.
#include "graphics/drivers/terminal/kitty_image.hpp"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "program_output.hpp"

namespace {

TEST(KittyImage, kitty_image_carries_the_png_in_chunks_with_its_placement_in_cells) {
    std::mt19937 random(12);
    for (std::size_t size : {0u, 1u, 2u, 3u, 3071u, 3072u, 3073u, 10000u}) {  // 3072 bytes are 4096 digits
        SCOPED_TRACE("payload of " + std::to_string(size) + " bytes");
        std::string png(size, '\0');
        for (char& byte : png) byte = char(random() & 0xFF);
        const std::string sequence = kitty_image(png, ImageLayout{639, 486, 71, 27});

        const std::regex command("\x1b_G([^;\x1b]*);([A-Za-z0-9+/=]*)\x1b\\\\");
        std::string payload, rest = sequence;
        std::vector<std::string> controls;
        std::vector<std::size_t> lengths;
        std::smatch match;
        while (std::regex_search(rest, match, command, std::regex_constants::match_continuous)) {
            controls.push_back(match[1]);
            lengths.push_back(std::size_t(match[2].length()));
            payload += match[2];
            rest = match.suffix();
        }
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            if (k + 1 < lengths.size()) EXPECT_EQ(lengths[k], 4096u) << "chunk " << k << " is not the last";
            else EXPECT_LE(lengths[k], 4096u) << "the last chunk";
        }
        EXPECT_EQ(rest, "") << "only graphics commands";
        ASSERT_FALSE(controls.empty());
        // The keys whose defaults do not serve: a PNG (f=100) shown at once (a=T), no reply (q=2),
        // the cursor kept (C=1), over 71 × 27 cells; m=1 before every chunk but the last, where
        // more than one.
        const std::string placement = "a=T,f=100,q=2,C=1,c=71,r=27";
        const bool one = controls.size() == 1;
        for (std::size_t k = 0; k < controls.size(); ++k) {
            const std::string more = one ? "" : k + 1 < controls.size() ? "m=1" : "m=0";
            EXPECT_EQ(controls[k], k == 0 ? placement + (one ? "" : ",") + more : more) << "chunk " << k;
        }
        EXPECT_EQ(controls.size(), std::max<std::size_t>(1, (4 * ((size + 2) / 3) + 4095) / 4096));
        EXPECT_EQ(base64_decoded(payload), png);
    }
}

}  // namespace
