// The keys and mouse buttons that browse a view, and the keys they must leave to the page.
#include "platform/rules/browse_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace quendal::platform {
namespace {

// One row is one key press: the key symbol, the modifiers held with it and the action expected
// back. An action of None means the key goes on to the page, so those rows guard typing and text
// editing as much as the others guard browsing. The text in what only labels a failure.
struct KeyCase {
    const char* what;
    std::uint32_t key;
    KeyModifiers mods;
    BrowseAction action;
};

// Fields that an initialiser does not name keep their defaults, so a row with ctrl also says that
// Shift, Alt and Super are up. Designated initialisers must follow the order in which KeyModifiers
// declares its fields, so reordering that struct can stop these lines compiling.
constexpr KeyModifiers none{};
constexpr KeyModifiers ctrl{.ctrl = true};
constexpr KeyModifiers shift{.shift = true};
constexpr KeyModifiers ctrl_shift{.ctrl = true, .shift = true};
constexpr KeyModifiers alt{.alt = true};
constexpr KeyModifiers ctrl_alt{.ctrl = true, .alt = true};
constexpr KeyModifiers super{.super = true};

// Modifiers have to match as a whole: Alt+Left goes back, but Ctrl+Alt+Left, which also holds Alt,
// must give None. A rule that only tested whether Alt is down would fail here.
TEST(BrowseKeys, EachKeyItsActionAndTheRestLeftToThePage)
{
    using enum BrowseAction;
    // The symbol and the modifiers are separate inputs, and letter case does not prove Shift. Caps
    // Lock sends upper_f with ctrl alone and must find, while upper_f with ctrl_shift must not.
    // For R, both cases of the letter with ctrl_shift bypass the cache. Zooming in takes plus with
    // or without Shift, and equal too, because some layouts put plus on the shifted equal key.
    const KeyCase cases[] = {
        {"Alt+Left", keysym::left, alt, Back},
        {"Alt+Right", keysym::right, alt, Forward},
        {"Alt+keypad Left", keysym::kp_left, alt, Back},
        {"Back key", keysym::xf86_back, none, Back},
        {"Forward key", keysym::xf86_forward, none, Forward},
        {"Back key with Alt", keysym::xf86_back, alt, Back},
        // The page's own keys: moving the caret, deleting text.
        {"Left alone", keysym::left, none, None},
        {"Ctrl+Left moves by words", keysym::left, ctrl, None},
        {"Shift+Left selects", keysym::left, shift, None},
        {"Ctrl+Alt+Left switches desktops", keysym::left, ctrl_alt, None},
        {"Backspace", keysym::backspace, none, None},
        {"Alt+Backspace", keysym::backspace, alt, None},
        {"Shift+Backspace", keysym::backspace, shift, None},
        {"F5", keysym::f5, none, Reload},
        {"Ctrl+R", keysym::r, ctrl, Reload},
        {"Ctrl+F5", keysym::f5, ctrl, ReloadBypassingCache},
        {"Shift+F5", keysym::f5, shift, ReloadBypassingCache},
        {"Ctrl+Shift+R as capital R", keysym::upper_r, ctrl_shift, ReloadBypassingCache},
        {"Ctrl+Shift+R as small r", keysym::r, ctrl_shift, ReloadBypassingCache},
        {"Reload key", keysym::xf86_reload, none, Reload},
        {"R alone is typing", keysym::r, none, None},
        {"Shift+R is typing", keysym::upper_r, shift, None},
        {"Alt+F5", keysym::f5, alt, None},
        {"Ctrl+plus", keysym::plus, ctrl_shift, ZoomIn},
        {"Ctrl+plus without Shift", keysym::plus, ctrl, ZoomIn},
        {"Ctrl+=", keysym::equal, ctrl, ZoomIn},
        {"Ctrl+keypad plus", keysym::kp_add, ctrl, ZoomIn},
        {"Ctrl+minus", keysym::minus, ctrl, ZoomOut},
        {"Ctrl+Shift+minus", keysym::underscore, ctrl_shift, ZoomOut},
        {"Ctrl+keypad minus", keysym::kp_subtract, ctrl, ZoomOut},
        {"Ctrl+0", keysym::zero, ctrl, ZoomReset},
        {"Ctrl+keypad 0", keysym::kp_0, ctrl, ZoomReset},
        {"Ctrl+Shift+0 is another key", keysym::zero, ctrl_shift, None},
        {"plus alone is typing", keysym::plus, shift, None},
        {"0 alone is typing", keysym::zero, none, None},
        {"Alt+plus", keysym::plus, alt, None},
        {"Super+Left is the desktop's", keysym::left, super, None},
        {"Super+R is the desktop's", keysym::r, {.ctrl = true, .super = true}, None},
        // The find bar's keys, as either case of the letter, and what is left to the page.
        {"Ctrl+F", keysym::f, ctrl, Find},
        {"Ctrl+F with Caps Lock", keysym::upper_f, ctrl, Find},
        {"Ctrl+Shift+F is the page's", keysym::upper_f, ctrl_shift, None},
        {"Ctrl+Alt+F is the page's", keysym::f, ctrl_alt, None},
        {"F alone is typing", keysym::f, none, None},
        {"F3", keysym::f3, none, FindNext},
        {"Shift+F3", keysym::f3, shift, FindPrevious},
        {"Ctrl+F3 is the page's", keysym::f3, ctrl, None},
        {"Alt+F3 is the page's", keysym::f3, alt, None},
        // Printing and closing, as either case of the letter; with Shift, Alt or Super they are not ours.
        {"Ctrl+P", keysym::p, ctrl, Print},
        {"Ctrl+P with Caps Lock", keysym::upper_p, ctrl, Print},
        {"Ctrl+Shift+P is the page's", keysym::upper_p, ctrl_shift, None},
        {"Ctrl+Alt+P is the page's", keysym::p, ctrl_alt, None},
        {"Super+Ctrl+P is the desktop's", keysym::p, {.ctrl = true, .super = true}, None},
        {"P alone is typing", keysym::p, none, None},
        {"Ctrl+W", keysym::w, ctrl, CloseWindow},
        {"Ctrl+W with Caps Lock", keysym::upper_w, ctrl, CloseWindow},
        {"Ctrl+Shift+W is the page's", keysym::upper_w, ctrl_shift, None},
        {"Ctrl+Alt+W is the page's", keysym::w, ctrl_alt, None},
        {"W alone is typing", keysym::w, none, None},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists every row that a changed
    // rule breaks.
    for (const KeyCase& c : cases)
        EXPECT_EQ(browse_action_for_key(c.key, c.mods), c.action) << c.what;
}

// This pins which actions may not be set off by a key the program sends itself.
TEST(BrowseKeys, OnlyPrintingAndClosingNeedTheUsersOwnPress)
{
    using enum BrowseAction;
    // The cast puts the action's number in the failure message.
    for (BrowseAction action : {Print, CloseWindow})
        EXPECT_TRUE(needs_users_own_press(action)) << static_cast<int>(action);
    // The program sends the page Back and the rest itself, and they must go on working.
    for (BrowseAction action : {None, Back, Forward, Reload, ReloadBypassingCache, ZoomIn, Find, FindNext})
        EXPECT_FALSE(needs_users_own_press(action)) << static_cast<int>(action);
}

TEST(BrowseKeys, SideMouseButtonsGoBackAndForwardOthersDoNothing)
{
    using enum BrowseAction;
    // Buttons 1 to 3 are the ordinary ones and 4 and 5 are the wheel in X11 numbering, so the side
    // buttons arrive as 8 and 9. The rows for 5 and 10 hold the edges on either side.
    const std::pair<unsigned, BrowseAction> cases[] = {
        {1, None}, {2, None}, {3, None}, {4, None}, {5, None}, {8, Back}, {9, Forward}, {10, None}};
    for (const auto& [button, action] : cases)
        EXPECT_EQ(browse_action_for_button(button), action) << "button " << button;
}

} // namespace
} // namespace quendal::platform
