// Which key or mouse button browses a view (history, reloading, zoom), as the
// desktop's browsers bind them; plain values so that they can be checked without a toolkit.
#pragma once

#include <cstdint>

namespace quendal::platform {

enum class BrowseAction { None, Back, Forward, Reload, ReloadBypassingCache, ZoomIn, ZoomOut, ZoomReset };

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
inline constexpr std::uint32_t f5 = 0xffc2;
inline constexpr std::uint32_t r = 0x72;
inline constexpr std::uint32_t upper_r = 0x52;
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
