// The Wayland window's keys read through a keymap: the compositor's keymaps made here by
// libxkbcommon from layout names (as a desktop makes its own), handed over in shared memory as
// the compositor hands them; each case a key's code (its place on the keyboard, Linux's input
// event codes: 28 Enter, 96 keypad Enter, 31 the US S, 20 the US T, 39 the US semicolon, where
// Dvorak has S).
#include "graphics/drivers/window/wayland_keys.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <string>

namespace {

// The keymap of the layouts as text, the form a compositor sends; "" where xkb-data lacks them.
std::string keymap_text(const char* layout, const char* variant, std::uint32_t& control_mask) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = layout, .variant = variant, .options = ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    std::string text;
    if (keymap != nullptr) {
        char* written = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        text = written;
        std::free(written);
        control_mask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        xkb_keymap_unref(keymap);
    }
    if (context != nullptr) xkb_context_unref(context);
    return text;
}

// The text in shared memory with its terminating NUL, as wl_keyboard.keymap gives it: a handle
// the reader takes, and the size.
void hand_over(KeyReader& keys, const std::string& text) {
    SharedMemory memory = make_shared_memory(text.size() + 1);
    ASSERT_NE(memory.address, nullptr);
    std::memcpy(memory.address, text.c_str(), text.size() + 1);
    const int handle = dup(memory.handle);
    const auto size = std::uint32_t(memory.size);
    release_shared_memory(memory);
    keys.take_keymap(1 /* WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 */, handle, size);
}

struct KeyCase {
    const char* layout;
    const char* variant;
    std::uint32_t group;  // the active layout: 1 is "ru" of "us,ru"
    bool control;
    std::uint32_t code;
    WindowKey expected;
};

class WaylandKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(WaylandKeys, a_key_means_what_the_active_layout_says) {
    const KeyCase& key = GetParam();
    std::uint32_t control_mask = 0;
    const std::string text = keymap_text(key.layout, key.variant, control_mask);
    if (text.empty()) GTEST_SKIP() << "no keymap for " << key.layout << " (xkb-data is not installed)";
    KeyReader keys;
    hand_over(keys, text);
    keys.take_modifiers(key.control ? control_mask : 0, 0, 0, key.group);
    EXPECT_EQ(keys.pressed(key.code), key.expected);
}

const KeyCase key_cases[] = {
    {"us", "", 0, false, 28, WindowKey::enter},
    {"us", "", 0, true, 96, WindowKey::enter},  // keypad Enter, Control held or not
    {"us", "", 0, true, 31, WindowKey::save_snapshot},
    {"us", "", 0, false, 31, WindowKey::none},  // S without Control
    {"us", "", 0, true, 20, WindowKey::save_table},  // Ctrl+T
    {"ru", "", 0, true, 20, WindowKey::save_table},
    {"us,ru", "", 1, true, 31, WindowKey::save_snapshot},  // Russian active: the key's Latin letter
    {"ru", "", 0, true, 31, WindowKey::save_snapshot},  // no Latin layout: the US place
    {"us", "dvorak", 0, true, 31, WindowKey::none},  // O in Dvorak
    {"us", "dvorak", 0, true, 39, WindowKey::save_snapshot},  // S in Dvorak
    // Russian active beside Dvorak: the Latin letter of the key's Dvorak layout, not its US place.
    {"us,ru", "dvorak,", 1, true, 39, WindowKey::save_snapshot},
    {"us,ru", "dvorak,", 1, true, 31, WindowKey::none},
};
INSTANTIATE_TEST_SUITE_P(Layouts, WaylandKeys, testing::ValuesIn(key_cases), [](const testing::TestParamInfo<KeyCase>& param) {
    std::string name = std::string(param.param.layout) + "_" + param.param.variant + "_group" + std::to_string(param.param.group) +
                       (param.param.control ? "_ctrl_" : "_") + std::to_string(param.param.code);
    for (char& c : name)
        if (c == ',') c = '_';
    return name;
});

// Before a keymap comes, and after the keyboard went, keys are known by their US places.
TEST(WaylandKeysWithoutKeymap, keys_are_known_by_their_places) {
    KeyReader keys;
    EXPECT_EQ(keys.pressed(28), WindowKey::enter);
    EXPECT_EQ(keys.pressed(31), WindowKey::none);
    keys.take_modifiers(1u << 2, 0, 0, 0);
    EXPECT_EQ(keys.pressed(31), WindowKey::save_snapshot);
    std::uint32_t control_mask = 0;
    const std::string dvorak = keymap_text("us", "dvorak", control_mask);
    if (dvorak.empty()) GTEST_SKIP() << "xkb-data is not installed";
    hand_over(keys, dvorak);
    keys.take_modifiers(control_mask, 0, 0, 0);
    EXPECT_EQ(keys.pressed(31), WindowKey::none);
    keys.forget();
    keys.take_modifiers(1u << 2, 0, 0, 0);
    EXPECT_EQ(keys.pressed(31), WindowKey::save_snapshot);
}

}  // namespace
