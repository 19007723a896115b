// Which key or mouse button browses a view (history, reloading, zoom), as the
// desktop's browsers bind them; plain values so that they can be checked without a toolkit.
#pragma once

#include <cstdint>

namespace quendal::platform {

enum class BrowseAction {
    None,
    Back,
    Forward,
    Reload,
    ReloadBypassingCache,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    Find,         // opens the find bar, or selects its text to be typed over
    FindNext,     // opens the bar when it is closed
    FindPrevious,
    Print,        // the shown page, through the dialog a page's own print() gets
    CloseWindow,  // a window a page opened, as the page's window.close() closes it
};

constexpr bool is_find_action(BrowseAction action)
{
    return action == BrowseAction::Find || action == BrowseAction::FindNext || action == BrowseAction::FindPrevious;
}

// What only a key the user pressed may do: a page that could send itself Ctrl+P or
// Ctrl+W would print or close at will.
constexpr bool needs_users_own_press(BrowseAction action)
{
    return action == BrowseAction::Print || action == BrowseAction::CloseWindow;
}

// The modifiers that choose an action; others (Num Lock, Caps Lock) never matter.
struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

// X key symbols, which the toolkit's key values are.
namespace keysym {
inline constexpr std::uint32_t left = 0xff51;
inline constexpr std::uint32_t right = 0xff53;
inline constexpr std::uint32_t kp_left = 0xff96;
inline constexpr std::uint32_t kp_right = 0xff98;
inline constexpr std::uint32_t backspace = 0xff08;
inline constexpr std::uint32_t f3 = 0xffc0;
inline constexpr std::uint32_t f5 = 0xffc2;
inline constexpr std::uint32_t f = 0x66;
inline constexpr std::uint32_t upper_f = 0x46;
inline constexpr std::uint32_t r = 0x72;
inline constexpr std::uint32_t upper_r = 0x52;
inline constexpr std::uint32_t p = 0x70;
inline constexpr std::uint32_t upper_p = 0x50;
inline constexpr std::uint32_t w = 0x77;
inline constexpr std::uint32_t upper_w = 0x57;
inline constexpr std::uint32_t plus = 0x2b;
inline constexpr std::uint32_t equal = 0x3d;
inline constexpr std::uint32_t minus = 0x2d;
inline constexpr std::uint32_t underscore = 0x5f;
inline constexpr std::uint32_t zero = 0x30;
inline constexpr std::uint32_t kp_add = 0xffab;
inline constexpr std::uint32_t kp_subtract = 0xffad;
inline constexpr std::uint32_t kp_0 = 0xffb0;
inline constexpr std::uint32_t kp_insert = 0xff9e; // keypad 0 without Num Lock
inline constexpr std::uint32_t xf86_back = 0x1008ff26;
inline constexpr std::uint32_t xf86_forward = 0x1008ff27;
inline constexpr std::uint32_t xf86_reload = 0x1008ff73;
inline constexpr std::uint32_t xf86_refresh = 0x1008ff29;
inline constexpr std::uint32_t xf86_zoom_in = 0x1008ff8b;
inline constexpr std::uint32_t xf86_zoom_out = 0x1008ff8c;
} // namespace keysym

// The action of a key press; None leaves the key to the page (Backspace deletes
// text, it never goes back).
constexpr BrowseAction browse_action_for_key(std::uint32_t key, KeyModifiers mods)
{
    using enum BrowseAction;
    // The find keys, as the find bar has always taken them: whatever Super says.
    if ((key == keysym::f || key == keysym::upper_f) && mods.ctrl && !mods.shift && !mods.alt)
        return Find;
    if (key == keysym::f3 && !mods.ctrl && !mods.alt)
        return mods.shift ? FindPrevious : FindNext;
    if (mods.super)
        return None;
    // Keys of their own mean the same whatever is held with them.
    switch (key) {
    case keysym::xf86_back:
        return Back;
    case keysym::xf86_forward:
        return Forward;
    case keysym::xf86_reload:
    case keysym::xf86_refresh:
        return mods.ctrl || mods.shift ? ReloadBypassingCache : Reload;
    case keysym::xf86_zoom_in:
        return ZoomIn;
    case keysym::xf86_zoom_out:
        return ZoomOut;
    default:
        break;
    }
    if (mods.alt) {
        // Alt alone: with Ctrl or Shift as well it is some other program's key.
        if (mods.ctrl || mods.shift)
            return None;
        if (key == keysym::left || key == keysym::kp_left)
            return Back;
        if (key == keysym::right || key == keysym::kp_right)
            return Forward;
        return None;
    }
    if (key == keysym::f5)
        return mods.ctrl || mods.shift ? ReloadBypassingCache : Reload;
    if (!mods.ctrl)
        return None;
    if (key == keysym::r || key == keysym::upper_r)
        return mods.shift ? ReloadBypassingCache : Reload;
    // With Shift these are other programs' keys (the system's print dialog, closing every window).
    if (key == keysym::p || key == keysym::upper_p)
        return mods.shift ? None : Print;
    if (key == keysym::w || key == keysym::upper_w)
        return mods.shift ? None : CloseWindow;
    // Plus and minus need Shift on some layouts and not on others: Shift is ignored.
    switch (key) {
    case keysym::plus:
    case keysym::equal:
    case keysym::kp_add:
        return ZoomIn;
    case keysym::minus:
    case keysym::underscore:
    case keysym::kp_subtract:
        return ZoomOut;
    case keysym::zero:
    case keysym::kp_0:
    case keysym::kp_insert:
        return mods.shift ? None : ZoomReset;
    default:
        return None;
    }
}

// The action of a mouse button press: the side buttons go back and forward.
constexpr BrowseAction browse_action_for_button(unsigned button)
{
    if (button == 8)
        return BrowseAction::Back;
    if (button == 9)
        return BrowseAction::Forward;
    return BrowseAction::None;
}

} // namespace quendal::platform
