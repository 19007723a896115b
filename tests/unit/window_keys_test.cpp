// The window's keys: what each key does before the focused control sees it, and the page keys' wrap.
#include "ui/page_rules.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

namespace quendal::ui {
namespace {

using platform::Key;
using platform::Modifiers;

// Tables check the two rules behind the window's keys: window_key_action, which picks an action
// from the window's settings, the key, its modifiers and the kind of control with the focus, and
// page_step, which finds the next page number. Each row of the key table runs as a test of its own
// against the settings of the first program window. The last test changes a copy of those settings
// to show how Esc and Enter depend on them.
const WindowDescription& program() { return program_windows()[0]; }

using enum ControlKind;


// An empty focused means that no control has the focus. The text in what also becomes the test's
// name, so it must stay unique after its signs are replaced.
struct KeyCase {
    const char* what;
    Key key;
    Modifiers modifiers;
    std::optional<ControlKind> focused;
    KeyAction expected;
};

// GoogleTest finds this by the argument's type and uses it to print a failing row; without it the
// row would appear as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class WindowKeyAction : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WindowKeyAction, ProgramWindow)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(window_key_action(program().window, c.key, c.modifiers, c.focused), c.expected);
}

constexpr Modifiers none{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl{.ctrl = true};
constexpr Modifiers alt{.alt = true};
// Designated initializers must follow the order in which Modifiers declares its members: shift,
// ctrl, alt.
constexpr Modifiers shift_ctrl{.shift = true, .ctrl = true};
constexpr Modifiers shift_alt{.shift = true, .alt = true};
constexpr Modifiers ctrl_alt{.ctrl = true, .alt = true};

// Modifiers must match exactly: Esc closes but Shift+Esc is passed on. A web view keeps Tab and
// Shift+Tab for moving within its page, while Ctrl+Tab changes the page even there. Shift+Ctrl+Tab
// goes back a page, yet Shift+Ctrl with PageUp or PageDown is passed on. The plain Esc and Enter
// rows also depend on the program window's own flags, so a change to those flags shows up here.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyAction,
    ::testing::Values(
        KeyCase{"Esc", Key::Escape, none, Button, KeyAction::CloseWindow},
        KeyCase{"Esc in a web view", Key::Escape, none, HtmlView, KeyAction::CloseWindow},
        KeyCase{"Esc without focus", Key::Escape, none, std::nullopt, KeyAction::CloseWindow},
        KeyCase{"Shift+Esc", Key::Escape, shift, Button, KeyAction::PassOn},
        KeyCase{"Ctrl+Esc", Key::Escape, ctrl, Button, KeyAction::PassOn},
        KeyCase{"Alt+Esc", Key::Escape, alt, Button, KeyAction::PassOn},
        KeyCase{"Alt+F4", Key::F4, alt, Button, KeyAction::CloseWindow},
        KeyCase{"Alt+F4 in a web view", Key::F4, alt, HtmlView, KeyAction::CloseWindow},
        KeyCase{"F4", Key::F4, none, Button, KeyAction::PassOn},
        KeyCase{"Ctrl+F4", Key::F4, ctrl, Button, KeyAction::PassOn},
        KeyCase{"Tab on a button", Key::Tab, none, Button, KeyAction::FocusNext},
        KeyCase{"Tab without focus", Key::Tab, none, std::nullopt, KeyAction::FocusNext},
        KeyCase{"Shift+Tab on a button", Key::Tab, shift, Button, KeyAction::FocusPrevious},
        KeyCase{"Shift+Tab without focus", Key::Tab, shift, std::nullopt, KeyAction::FocusPrevious},
        KeyCase{"Ctrl+Tab", Key::Tab, ctrl, Button, KeyAction::NextPage},
        KeyCase{"Ctrl+Tab in a web view", Key::Tab, ctrl, HtmlView, KeyAction::NextPage},
        KeyCase{"Ctrl+Tab without focus", Key::Tab, ctrl, std::nullopt, KeyAction::NextPage},
        KeyCase{"Alt+Tab", Key::Tab, alt, Button, KeyAction::PassOn},
        KeyCase{"Shift+Ctrl+Tab", Key::Tab, shift_ctrl, Button, KeyAction::PreviousPage},
        KeyCase{"Shift+Ctrl+Tab in a web view", Key::Tab, shift_ctrl, HtmlView, KeyAction::PreviousPage},
        KeyCase{"Shift+Alt+Tab", Key::Tab, shift_alt, std::nullopt, KeyAction::PassOn},
        KeyCase{"Ctrl+Alt+Tab", Key::Tab, ctrl_alt, Button, KeyAction::PassOn},
        KeyCase{"Tab in a web view", Key::Tab, none, HtmlView, KeyAction::PassOn},
        KeyCase{"Shift+Tab in a web view", Key::Tab, shift, HtmlView, KeyAction::PassOn},
        KeyCase{"Ctrl+PageDown", Key::PageDown, ctrl, Button, KeyAction::NextPage},
        KeyCase{"Ctrl+PageDown in a web view", Key::PageDown, ctrl, HtmlView, KeyAction::NextPage},
        KeyCase{"Ctrl+PageUp", Key::PageUp, ctrl, Button, KeyAction::PreviousPage},
        KeyCase{"Ctrl+PageUp in a web view", Key::PageUp, ctrl, HtmlView, KeyAction::PreviousPage},
        KeyCase{"Ctrl+PageUp without focus", Key::PageUp, ctrl, std::nullopt, KeyAction::PreviousPage},
        KeyCase{"PageDown scrolls the page", Key::PageDown, none, HtmlView, KeyAction::PassOn},
        KeyCase{"PageUp scrolls the page", Key::PageUp, none, HtmlView, KeyAction::PassOn},
        KeyCase{"Shift+PageDown selects in the page", Key::PageDown, shift, HtmlView, KeyAction::PassOn},
        KeyCase{"Shift+Ctrl+PageDown", Key::PageDown, shift_ctrl, Button, KeyAction::PassOn},
        KeyCase{"Shift+Ctrl+PageUp", Key::PageUp, shift_ctrl, HtmlView, KeyAction::PassOn},
        KeyCase{"Ctrl+Alt+PageDown", Key::PageDown, ctrl_alt, Button, KeyAction::PassOn},
        KeyCase{"Alt+PageUp", Key::PageUp, alt, Button, KeyAction::PassOn},
        KeyCase{"Enter", Key::Enter, none, Button, KeyAction::PassOn},
        KeyCase{"Enter without focus", Key::Enter, none, std::nullopt, KeyAction::PassOn},
        KeyCase{"F1", Key::F1, none, Button, KeyAction::PassOn},
        KeyCase{"another key", Key::Other, none, std::nullopt, KeyAction::PassOn}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so
        // "Ctrl+F4" becomes "Ctrl_F4".
        std::string name;
        // The cast matters because isalnum is undefined for a negative char.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Pages are counted from 1, so 0 is no page; it is the expected result only when there are no
// pages at all.
struct PageStepCase {
    int current;
    int count;
    Direction direction;
    int expected;
};

TEST(PageStep, WrapsAtBothEnds)
{
    // Forward from 3 of 3 wraps to 1, and backward from 1 of 3 wraps to 3. A current page out of
    // range is first taken as the nearest real one: 0 of 3 forward gives 2, as from page 1, and 7
    // of 3 backward gives 2, as from page 3. With a single page both directions stay on it.
    const PageStepCase cases[] = {
        {1, 3, Direction::Forward, 2},  {2, 3, Direction::Forward, 3},  {3, 3, Direction::Forward, 1},
        {1, 3, Direction::Backward, 3}, {2, 3, Direction::Backward, 1}, {3, 3, Direction::Backward, 2},
        {1, 1, Direction::Forward, 1},  {1, 1, Direction::Backward, 1}, {1, 2, Direction::Backward, 2},
        {1, 0, Direction::Forward, 0},  {0, 3, Direction::Forward, 2},  {7, 3, Direction::Backward, 2},
    };
    for (const PageStepCase& c : cases) {
        // All the rows share one test, so the trace is what tells which of them failed.
        SCOPED_TRACE(::testing::Message() << c.current << " of " << c.count
                                          << (c.direction == Direction::Forward ? " forward" : " backward"));
        EXPECT_EQ(page_step(c.current, c.count, c.direction), c.expected);
    }
}

TEST(WindowKeyActionSettings, EscAndEnterFollowTheWindowsFlags)
{
    // A copy, so the changed flags do not reach the description that the other tests read.
    WindowSettings settings = program().window;
    settings.esc_closes = false;
    EXPECT_EQ(window_key_action(settings, Key::Escape, none, Button), KeyAction::PassOn);
    // Alt+F4 does not depend on esc_closes, so the window can still be closed from the keyboard
    // with the flag off.
    EXPECT_EQ(window_key_action(settings, Key::F4, alt, Button), KeyAction::CloseWindow);

    settings.enter_moves_focus = true;
    EXPECT_EQ(window_key_action(settings, Key::Enter, none, Button), KeyAction::FocusNext);
    // The flag gives a meaning to plain Enter only: unlike Shift+Tab, Shift+Enter does not move
    // the focus back.
    EXPECT_EQ(window_key_action(settings, Key::Enter, shift, Button), KeyAction::PassOn);
    EXPECT_EQ(window_key_action(settings, Key::Enter, ctrl, Button), KeyAction::PassOn);
}

} // namespace
} // namespace quendal::ui
