// wayland_keys.cpp — the window's keys, and libxkbcommon's functions looked up once. The keymap
// is compiled at the first key, not when it comes: it comes before the first frame, and
// compiling a desktop's keymap takes milliseconds that the chart should not wait for.
#include "graphics/drivers/window/wayland_keys.hpp"

#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <string_view>

#include "platform/shared_library.hpp"

namespace {

// The keys the window answers: by keysym; with_control: only with Control held (others
// whatever is held); us_position: the key's Linux input event code, its place on a US keyboard.
struct KeyBinding {
    xkb_keysym_t symbol;
    bool with_control;
    std::uint32_t us_position;
    WindowKey key;
};
constexpr KeyBinding bindings[] = {
    {XKB_KEY_Return, false, 28, WindowKey::enter},
    {XKB_KEY_KP_Enter, false, 96, WindowKey::enter},
    {XKB_KEY_s, true, 31, WindowKey::save_snapshot},
    {XKB_KEY_t, true, 20, WindowKey::save_table},
};
// The Control modifier's bit in the compositor's masks where no keymap says otherwise: xkb's
// real modifiers come in a fixed order (Shift, Lock, Control, Mod1 … Mod5).
constexpr std::uint32_t control_mask = 1u << 2;
// A keymap's key codes are the input event codes moved by 8 (X11's numbering).
constexpr std::uint32_t xkb_code_offset = 8;

struct XkbLibrary {
    decltype(&xkb_context_new) context_new;
    decltype(&xkb_context_unref) context_unref;
    decltype(&xkb_keymap_new_from_buffer) keymap_new_from_buffer;
    decltype(&xkb_keymap_unref) keymap_unref;
    decltype(&xkb_keymap_num_layouts_for_key) keymap_num_layouts_for_key;
    decltype(&xkb_keymap_key_get_syms_by_level) keymap_key_get_syms_by_level;
    decltype(&xkb_state_new) state_new;
    decltype(&xkb_state_unref) state_unref;
    decltype(&xkb_state_update_mask) state_update_mask;
    decltype(&xkb_state_key_get_one_sym) state_key_get_one_sym;
    decltype(&xkb_state_mod_name_is_active) state_mod_name_is_active;
    decltype(&xkb_keysym_to_lower) keysym_to_lower;
};
XkbLibrary xkb;
xkb_context* context = nullptr;  // one for the process, with the library

bool load_xkb() {
    static const bool loaded = load_library_with("libxkbcommon.so.0", [](SharedLibrary library) {
        const bool found = resolve(library, "xkb_context_new", xkb.context_new) &&
                           resolve(library, "xkb_context_unref", xkb.context_unref) &&
                           resolve(library, "xkb_keymap_new_from_buffer", xkb.keymap_new_from_buffer) &&
                           resolve(library, "xkb_keymap_unref", xkb.keymap_unref) &&
                           resolve(library, "xkb_keymap_num_layouts_for_key", xkb.keymap_num_layouts_for_key) &&
                           resolve(library, "xkb_keymap_key_get_syms_by_level", xkb.keymap_key_get_syms_by_level) &&
                           resolve(library, "xkb_state_new", xkb.state_new) &&
                           resolve(library, "xkb_state_unref", xkb.state_unref) &&
                           resolve(library, "xkb_state_update_mask", xkb.state_update_mask) &&
                           resolve(library, "xkb_state_key_get_one_sym", xkb.state_key_get_one_sym) &&
                           resolve(library, "xkb_state_mod_name_is_active", xkb.state_mod_name_is_active) &&
                           resolve(library, "xkb_keysym_to_lower", xkb.keysym_to_lower);
        // The compositor's keymap is complete: no include paths, no names from the environment.
        if (found)
            context = xkb.context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        return context != nullptr;
    }) != nullptr;
    return loaded;
}

bool latin_letter(xkb_keysym_t symbol) { return symbol >= XKB_KEY_a && symbol <= XKB_KEY_z; }

}  // namespace

KeyReader::~KeyReader() { forget(); }

void KeyReader::forget() {
    release_shared_memory(keymap_text_);
    if (state_ != nullptr) xkb.state_unref(state_);
    if (keymap_ != nullptr) xkb.keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
    compile_tried_ = false;
    depressed_ = latched_ = locked_ = group_ = 0;
}

void KeyReader::take_keymap(std::uint32_t format, int handle, std::uint32_t size) {
    forget();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        release_received_shared_memory(handle);
        return;
    }
    keymap_text_ = map_received_shared_memory(handle, size);
}

void KeyReader::take_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    depressed_ = depressed;
    latched_ = latched;
    locked_ = locked;
    group_ = group;
    if (state_ != nullptr) xkb.state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

bool KeyReader::compiled() {
    if (state_ != nullptr) return true;
    if (compile_tried_ || keymap_text_.address == nullptr) return false;
    compile_tried_ = true;
    if (!load_xkb()) return false;
    // The text as sent, without the terminating NUL the protocol puts at its end.
    std::string_view text(static_cast<const char*>(keymap_text_.address), keymap_text_.size);
    if (const std::size_t end = text.find('\0'); end != std::string_view::npos) text = text.substr(0, end);
    keymap_ = xkb.keymap_new_from_buffer(context, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
    release_shared_memory(keymap_text_);
    if (keymap_ == nullptr || (state_ = xkb.state_new(keymap_)) == nullptr) return false;
    xkb.state_update_mask(state_, depressed_, latched_, locked_, 0, 0, group_);
    return true;
}

WindowKey KeyReader::pressed(std::uint32_t code) {
    if (!compiled()) {
        const bool control = (depressed_ | latched_ | locked_) & control_mask;
        for (const KeyBinding& binding : bindings)
            if (code == binding.us_position && (control || !binding.with_control)) return binding.key;
        return WindowKey::none;
    }
    const xkb_keycode_t key = code + xkb_code_offset;
    const bool control = xkb.state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    const xkb_keysym_t symbol = xkb.keysym_to_lower(xkb.state_key_get_one_sym(state_, key));
    // The Latin letter of the key where the active layout gives it none: that of its first
    // layout that has one.
    xkb_keysym_t latin = latin_letter(symbol) ? symbol : XKB_KEY_NoSymbol;
    for (xkb_layout_index_t layout = 0; latin == XKB_KEY_NoSymbol && layout < xkb.keymap_num_layouts_for_key(keymap_, key);
         ++layout) {
        const xkb_keysym_t* symbols = nullptr;
        if (xkb.keymap_key_get_syms_by_level(keymap_, key, layout, 0, &symbols) > 0 &&
            latin_letter(xkb.keysym_to_lower(symbols[0])))
            latin = xkb.keysym_to_lower(symbols[0]);
    }
    for (const KeyBinding& binding : bindings) {
        if (binding.with_control && !control) continue;
        if (symbol == binding.symbol) return binding.key;
        // A letter with Control: by the Latin letter of its key, else by its place.
        if (binding.with_control && latin_letter(binding.symbol) && !latin_letter(symbol) &&
            (latin == binding.symbol || (latin == XKB_KEY_NoSymbol && code == binding.us_position)))
            return binding.key;
    }
    return WindowKey::none;
}
