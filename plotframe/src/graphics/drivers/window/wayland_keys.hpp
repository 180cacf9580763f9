// wayland_keys.hpp — what a key pressed in the Wayland window means: read through the keymap the
// compositor sends (libxkbcommon, loaded at run time when the first key comes), so that a
// keyboard of any layout, and a client that types with a keymap of its own (an on-screen
// keyboard, a remote desktop, wtype), is understood.
//
// Usage:  KeyReader keys;
//         keys.take_keymap(format, handle, size);          // wl_keyboard.keymap
//         keys.take_modifiers(depressed, latched, locked, group);  // wl_keyboard.modifiers
//         switch (keys.pressed(code)) { case WindowKey::enter: ...; }  // wl_keyboard.key, pressed
//         keys.forget();                                   // the keyboard went away
// The keys the window knows are one table (wayland_keys.cpp): Enter and keypad Enter, Ctrl+S,
// Ctrl+T.
// Each is known by its keysym in the active layout; a letter with Control also by the first
// Latin letter that its key has in another layout of the keymap (Ctrl+S in a Russian layout
// of a keymap "us,ru"), and then by its place on a US keyboard (a keymap of Russian alone).
// Errors: none: without libxkbcommon, or before a keymap came or where it does not compile,
// keys are known by their place on a US keyboard (the codes the compositor sends).
// Limits: one keyboard's state (a seat's); no key repeat, no compose.
#pragma once

#include <cstdint>

#include "platform/shared_memory.hpp"

struct xkb_keymap;
struct xkb_state;

enum class WindowKey { none, enter, save_snapshot, save_table };

class KeyReader {
public:
    KeyReader() = default;
    ~KeyReader();
    KeyReader(const KeyReader&) = delete;
    KeyReader& operator=(const KeyReader&) = delete;

    void take_keymap(std::uint32_t format, int handle, std::uint32_t size);  // the handle is taken
    void take_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    WindowKey pressed(std::uint32_t code);  // a Linux input event code, as the compositor sends it
    void forget();                          // no keymap and no modifiers

private:
    bool compiled();  // the keymap received, compiled once; false where it cannot be

    SharedMemory keymap_text_;  // received, not compiled yet
    bool compile_tried_ = false;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::uint32_t depressed_ = 0, latched_ = 0, locked_ = 0, group_ = 0;
};
