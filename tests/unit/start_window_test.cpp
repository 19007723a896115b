// The start window through the fake platform: creation, the first page, page
// switches, focus, keys and closing.
#include "ui/start_window.h"

#include "app/shell.h"
#include "fake_platform.h"
#include "test_windows.h"
#include "ui/page_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace quendal::ui {
namespace {

using platform::Key;
using testing::FakePlatform;
using testing::RecordingSink;
using testing::WidgetKind;
namespace mini = testing::mini;

const WindowDescription& program() { return program_windows()[0]; }

// The window's own number as an event source: events raised by the window itself rather than by
// one of its controls carry it in their control field.
constexpr ControlNumber self = 0x06010000;
using namespace controls;
constexpr ControlNumber tabs = tab_control;
constexpr ControlNumber view_1 = html_view_1;
constexpr ControlNumber view_2 = html_view_2;

// Compared for equality, so a control left over from another page fails a test just as a missing
// one does. The tab control is in each set because it stays up whichever page is selected.
const std::set<platform::ControlTag> page_1_shown{tabs, view_1};
const std::set<platform::ControlTag> page_2_shown{tabs, view_2};
const std::set<platform::ControlTag> page_3_shown{tabs,     label_2,  button_5, picture_1, label_1,
                                                  button_4, button_3, button_2, button_1};

// Builds nothing by itself: a test calls build() and can look at the window before show().
class BuiltWindow : public ::testing::Test {
protected:
    FakePlatform fake;
    RecordingSink sink;
    // Declared last so that it is destroyed first: taking the window down deletes its widgets
    // through the platform, which must still exist then.
    std::unique_ptr<StartWindow> window;

    void build(const WindowDescription& description = program())
    {
        window = StartWindow::build(fake, description, sink);
        ASSERT_TRUE(window);
    }
};

// The window is already on screen when the test body starts, so sink.events already holds what
// show() raised. Tests that care about later events use counts per event or compare with a count
// taken beforehand.
class ShownWindow : public BuiltWindow {
protected:
    void SetUp() override
    {
        build();
        window->show();
    }
    // Goes in through the platform's tab strip as a click would, so the strip has already moved
    // when the window hears of it.
    void select(int page) { fake.user_selects_page(page); }
};

// The widget list starts with the window itself, while created_tags() names the controls alone.
// The order is that of creation, which is neither the order of the pages' lists nor the Tab cycle:
// button_5 comes after the picture here.
TEST_F(BuiltWindow, WidgetsAreCreatedInCreationOrderFromTheirRecords)
{
    build();
    ASSERT_FALSE(fake.widgets.empty());
    EXPECT_EQ(fake.widgets.front().kind, WidgetKind::Window);
    EXPECT_EQ(fake.created_tags(), (std::vector<platform::ControlTag>{tabs, view_1, view_2, button_1, button_2,
                                                                      button_3, button_4, label_1, picture_1,
                                                                      button_5, label_2}));
    for (const ControlRecord* record : creation_order(program())) {
        const testing::FakeWidget& w = fake.widget(record->number);
        SCOPED_TRACE(std::string(record->name));
        // The tab control is left out of the comparison with its record; its rectangle is checked
        // against fixed numbers after the loop.
        if (record->kind != ControlKind::TabControl) {
            EXPECT_EQ(w.place, (platform::Rect{record->left, record->top, record->width, record->height}));
        }
        // get_if gives null for any other kind of settings, so a record meets just the check that
        // fits its own type, and a picture's record meets none of the three.
        if (const auto* b = std::get_if<ButtonSettings>(&record->settings)) {
            EXPECT_EQ(w.text, b->caption);
        }
        if (const auto* v = std::get_if<HtmlViewSettings>(&record->settings)) {
            EXPECT_EQ(w.text, v->start_address);
        }
        if (const auto* l = std::get_if<LabelSettings>(&record->settings)) {
            EXPECT_EQ(w.text, l->text);
        }
    }
    EXPECT_EQ(fake.widget(tabs).captions, (std::vector<std::string>{"B站视频观看", "视频播放~", "友情链接"}));
    EXPECT_EQ(fake.widget(tabs).place, (platform::Rect{0, 0, 880, 616}));
}

TEST_F(BuiltWindow, WindowCarriesTitleOuterSizeAndThreeIcons)
{
    build();
    const testing::FakeWidget& w = fake.window();
    EXPECT_EQ(w.text, "Quendal  0.1");
    EXPECT_EQ(w.outer, (platform::Size{904, 659}));
    ASSERT_EQ(w.icons.size(), 3u);
    for (const auto& icon : w.icons)
        EXPECT_FALSE(icon.empty());
    // Compares the amount of data in the first and last icon; the middle one is only required not
    // to be empty.
    EXPECT_LT(w.icons[0].size(), w.icons[2].size()) << "smallest first";
}

// Building already sets which controls are visible and which page is selected, although the window
// is still hidden and has no position. Position and events come with show(), so a handler cannot
// run before then.
TEST_F(BuiltWindow, NothingIsOnScreenBeforeShow)
{
    build();
    EXPECT_FALSE(fake.window().shown);
    EXPECT_FALSE(fake.window().placed_at);
    EXPECT_EQ(fake.shown_controls(), page_1_shown);
    EXPECT_EQ(fake.tabs().page, 1);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ShownWindow, FirstPageIsUpWithFocusOnTheFirstView)
{
    EXPECT_EQ(window->current_page(), 1);
    EXPECT_EQ(fake.shown_controls(), page_1_shown);
    EXPECT_TRUE(fake.window().shown);
    // The platform's idea of the focus and the window's own are checked separately, since they are
    // two answers that must agree: a focus request the window forgot to record, or the reverse,
    // would show up here.
    EXPECT_EQ(fake.focused, view_1);
    EXPECT_EQ(window->focused_control(), view_1);
    for (ControlNumber n : {tabs, view_1})
        EXPECT_TRUE(window->is_shown(n));
    for (ControlNumber n : {view_2, button_1, button_5, picture_1, label_2})
        EXPECT_FALSE(window->is_shown(n));
}

// Handlers may rely on the created event coming before any other event of the window, and on its
// being raised once for a show().
TEST_F(ShownWindow, RaisesTheCreatedEventUnderItsOwnNumberFirst)
{
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events[0].window, 0x52010001u);
    EXPECT_EQ(sink.events[0].control, self);
    EXPECT_EQ(sink.events[0].index, window_event::created);
    EXPECT_EQ(sink.count(self, window_event::created), 1u);
}

// Each parameter pairs a screen size with the left and top corner expected on it.
class Placement : public ::testing::TestWithParam<std::pair<platform::Size, std::pair<int, int>>> {};

TEST_P(Placement, CentredOnThePrimaryScreenWithTheOuterSize)
{
    FakePlatform fake;
    fake.screen = GetParam().first;
    RecordingSink sink;
    auto window = StartWindow::build(fake, program(), sink);
    ASSERT_TRUE(window);
    window->show();
    EXPECT_EQ(fake.window().placed_at, GetParam().second);
    EXPECT_EQ(fake.window().outer, (platform::Size{904, 659}));
}

// The corner is half of screen minus outer size, 904 by 659, with halves cut toward zero. 1366 by
// 768 gives 462 / 2 = 231 and 109 / 2 = 54. 800 by 600 is smaller than the window: -104 / 2 = -52
// and -59 / 2 = -29, where rounding down would give -30. The negative corner is kept, not moved to
// 0, so the window overhangs the screen evenly on both sides.
INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(std::pair{platform::Size{1366, 768}, std::pair{231, 54}},
                                           std::pair{platform::Size{800, 600}, std::pair{-52, -29}},
                                           std::pair{platform::Size{1920, 1080}, std::pair{508, 210}}));

// With centring off, the corner comes straight from stored_left and stored_top, 50 and 60 in the
// mini settings, whatever the screen size. The description is a local copy, so clearing its flag
// leaves the shared settings as they are for other tests.
TEST(PlacementStored, UncentredWindowUsesItsStoredCorner)
{
    WindowDescription description = mini::window();
    description.window.centred = false;
    FakePlatform fake;
    RecordingSink sink;
    auto window = StartWindow::build(fake, description, sink);
    ASSERT_TRUE(window);
    window->show();
    EXPECT_EQ(fake.window().placed_at, (std::pair{50, 60}));
    EXPECT_EQ(fake.window().outer, (platform::Size{420, 340}));
}

// The description a window is built from may be a temporary, or change after
// the build: the window goes on with the one it was given.
TEST(StartWindowDescription, TheWindowKeepsItsOwnCopy)
{
    FakePlatform fake;
    RecordingSink sink;
    WindowDescription description = mini::window();
    description.window.centred = false;
    auto window = StartWindow::build(fake, description, sink);
    ASSERT_TRUE(window);
    // Wipes the caller's description between build and show, then gives it a corner unlike the
    // real one. If the window still read it, the number, the page list and the Esc setting would
    // be lost and the corner would not be 50, 60.
    description = {};
    description.window.stored_left = -1;
    window->show();
    EXPECT_EQ(window->description().window.number, mini::number);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events[0].window, mini::number);
    EXPECT_EQ(sink.events[0].control, mini::self);
    EXPECT_EQ(fake.window().placed_at, (std::pair{50, 60}));
    EXPECT_TRUE(window->is_shown(mini::view)) << "page 1 as the window's own page list has it";
    EXPECT_TRUE(fake.press(Key::Escape)) << "Esc closes, as the window's own settings say";
    EXPECT_FALSE(window->alive());
}

// --- page switches ---

TEST_F(ShownWindow, LinksPageShowsItsEightControlsAndFocusesButton5)
{
    // Optional, so that a handler that was not called differs from one that saw no controls: an
    // empty optional equals no set.
    std::optional<std::set<platform::ControlTag>> shown_when_asked, shown_when_told;
    // The sink answers while the switch is under way, so the sets record what was on screen at the
    // moment of each event, which can't be seen once select() has returned. The empty answer lets
    // the switch go on.
    sink.answer = [&](const Event& e) {
        if (e.control == tabs && e.index == tab_event::may_change_page)
            shown_when_asked = fake.shown_controls();
        if (e.control == tabs && e.index == tab_event::page_changed)
            shown_when_told = fake.shown_controls();
        return Answer{};
    };
    select(3);
    EXPECT_EQ(shown_when_asked, page_1_shown) << "asked before anything changes";
    EXPECT_EQ(shown_when_told, page_3_shown) << "told once the new page is up";
    EXPECT_EQ(window->current_page(), 3);
    EXPECT_EQ(fake.shown_controls(), page_3_shown);
    // The page's focus is not the start of the Tab cycle: the cycle runs from button_1 to
    // button_5, and the page opens on its last member.
    EXPECT_EQ(fake.focused, button_5);
    EXPECT_EQ(window->focused_control(), button_5);
    EXPECT_EQ(sink.count(tabs, tab_event::may_change_page), 1u);
    EXPECT_EQ(sink.count(tabs, tab_event::page_changed), 1u);
    ASSERT_GE(sink.events.size(), 2u);
    // Nothing may come between or after the two: the question and the notice are the last two
    // events of the switch.
    EXPECT_EQ(sink.events[sink.events.size() - 2].index, tab_event::may_change_page) << "asked first";
    EXPECT_EQ(sink.events.back().index, tab_event::page_changed) << "told last";
}

// Runs 1 to 3, 3 to 1, 1 to 2, 2 to 3 and 3 to 2, so that pages are both entered and left from
// different neighbours. The focus must follow each time, or it would stay on a control that is now
// hidden.
TEST_F(ShownWindow, BackToTheFirstPageHidesTheLinksPageAgain)
{
    select(3);
    select(1);
    EXPECT_EQ(fake.shown_controls(), page_1_shown);
    EXPECT_EQ(fake.focused, view_1);
    select(2);
    EXPECT_EQ(fake.shown_controls(), page_2_shown);
    EXPECT_EQ(fake.focused, view_2);
    select(3);
    select(2);
    EXPECT_EQ(fake.shown_controls(), page_2_shown);
    EXPECT_EQ(fake.focused, view_2);
}

// Counts calls instead of comparing the end state, because hiding and showing the same controls
// again would end up looking the same. It is done on page 1, where the window starts, and again on
// a page reached by a switch.
TEST_F(ShownWindow, SelectingTheShownPageRunsNoSwitch)
{
    const int shown_calls = fake.set_shown_calls();
    const auto focus_calls = fake.focus_requests.size();
    const auto events = sink.events.size();
    select(1);
    EXPECT_EQ(fake.set_shown_calls(), shown_calls);
    EXPECT_EQ(fake.focus_requests.size(), focus_calls);
    EXPECT_EQ(sink.events.size(), events);

    select(3);
    const int shown_calls_3 = fake.set_shown_calls();
    const auto focus_calls_3 = fake.focus_requests.size();
    select(3);
    EXPECT_EQ(fake.set_shown_calls(), shown_calls_3);
    EXPECT_EQ(fake.focus_requests.size(), focus_calls_3);
}

TEST_F(ShownWindow, HandlerSayingNoKeepsThePage)
{
    // A value of 0 refuses the switch. Other events get the empty answer, so the refusal touches
    // nothing but the question.
    sink.answer = [](const Event& e) {
        return e.control == tabs && e.index == tab_event::may_change_page ? Answer{true, 0} : Answer{};
    };
    const int shown_calls = fake.set_shown_calls();
    select(3);
    // The click has moved the strip to 3 before the question is asked, so a refusal has to put it
    // back to 1; the controls need no such undoing, as none has been touched yet.
    EXPECT_EQ(fake.tabs().page, 1) << "the tab strip goes back to the page still shown";
    EXPECT_EQ(fake.set_shown_calls(), shown_calls);
    EXPECT_EQ(fake.shown_controls(), page_1_shown);
    EXPECT_EQ(sink.count(tabs, tab_event::page_changed), 0u);
}

// Only the value 0 is a refusal. Here the question is answered with 1 and other events with no
// value at all, and page 3 still comes up; that a handler has answered does not by itself stop
// anything.
TEST_F(ShownWindow, HandlerAnsweringAnythingButZeroLetsThePageChange)
{
    sink.answer = [](const Event& e) {
        return e.index == tab_event::may_change_page ? Answer{true, 1} : Answer{true, std::nullopt};
    };
    select(3);
    EXPECT_EQ(fake.shown_controls(), page_3_shown);
}

// --- Tab cycle ---

TEST_F(ShownWindow, TabRunsThroughTheLinkButtonsAndWraps)
{
    select(3);
    ASSERT_EQ(fake.focused, button_5);
    // Starts from button_5, the last of the cycle, so the first Tab wraps to button_1 and the
    // sixth wraps again. That leaves button_1 focused, and the first Shift+Tab below wraps the
    // other way to button_5.
    const ControlNumber forward[] = {button_1, button_2, button_3, button_4, button_5, button_1};
    for (ControlNumber expected : forward) {
        EXPECT_TRUE(fake.press(Key::Tab));
        EXPECT_EQ(fake.focused, expected);
    }
    const ControlNumber backward[] = {button_5, button_4, button_3};
    for (ControlNumber expected : backward) {
        EXPECT_TRUE(fake.press(Key::Tab, {.shift = true}));
        EXPECT_EQ(fake.focused, expected);
    }
}

// With no place in the cycle to go on from, Tab enters at the first control and Shift+Tab at the
// last. Focus on the tab strip counts as none: focused_control() is empty for it, and Tab again
// enters at button_1.
TEST_F(ShownWindow, TabWithoutFocusGoesToEitherEndOfTheCycle)
{
    select(3);
    fake.user_moves_focus(std::nullopt);
    EXPECT_TRUE(fake.press(Key::Tab));
    EXPECT_EQ(fake.focused, button_1);
    fake.user_moves_focus(std::nullopt);
    EXPECT_TRUE(fake.press(Key::Tab, {.shift = true}));
    EXPECT_EQ(fake.focused, button_5);
    // The tab strip is no control of the cycle.
    fake.user_moves_focus(tabs);
    EXPECT_EQ(window->focused_control(), std::nullopt);
    EXPECT_TRUE(fake.press(Key::Tab));
    EXPECT_EQ(fake.focused, button_1);
}

// The cycle depends on what is shown now. Page 3 is visited first so that its buttons have been up
// once; back on page 1, view_1 is the one control left to take the focus.
TEST_F(ShownWindow, HiddenButtonsAreNotInTheCycle)
{
    select(3);
    select(1);
    fake.user_moves_focus(std::nullopt);
    EXPECT_TRUE(fake.press(Key::Tab));
    EXPECT_EQ(fake.focused, view_1);
}

// press() tells whether the window consumed the key. False leaves Tab and Shift+Tab to the web
// view, so links and fields in the page can be reached; the window must not ask for the focus
// either.
TEST_F(ShownWindow, TabInsideAWebViewBelongsToThePage)
{
    ASSERT_EQ(fake.focused, view_1);
    const auto focus_calls = fake.focus_requests.size();
    EXPECT_FALSE(fake.press(Key::Tab));
    EXPECT_FALSE(fake.press(Key::Tab, {.shift = true}));
    EXPECT_EQ(fake.focus_requests.size(), focus_calls);
    EXPECT_EQ(fake.focused, view_1);
}

TEST_F(ShownWindow, ModifiedTabAndOtherKeysPassOn)
{
    // Page 3 puts the focus on a button. In a web view even a plain Tab passes on, so a test there
    // would prove less about the modifiers.
    select(3);
    const auto focus_calls = fake.focus_requests.size();
    EXPECT_FALSE(fake.press(Key::Tab, {.alt = true}));
    EXPECT_FALSE(fake.press(Key::PageDown));
    // Ctrl+PageUp switches pages, but with Shift added it is a different key combination and is
    // passed on. In the same way Shift+Escape must not close the window.
    EXPECT_FALSE(fake.press(Key::PageUp, {.shift = true, .ctrl = true}));
    EXPECT_FALSE(fake.press(Key::Enter));
    EXPECT_FALSE(fake.press(Key::F1));
    EXPECT_FALSE(fake.press(Key::Escape, {.shift = true}));
    EXPECT_EQ(fake.focus_requests.size(), focus_calls);
    EXPECT_EQ(fake.focused, button_5);
    EXPECT_TRUE(window->alive());
}

// --- page keys ---

TEST_F(ShownWindow, PageKeysCycleThroughThePagesWithEachPagesFocus)
{
    struct Step {
        Key key;
        platform::Modifiers modifiers;
        int page;
        std::set<platform::ControlTag> shown;
        ControlNumber focused;
    };
    // Each step goes on from the page the one before it reached, so the order matters. Forward
    // with Ctrl+Tab: 1, 2, 3, 1. Back with Ctrl+Shift+Tab and Ctrl+PageUp: 3, 2, 1, 3.
    // Ctrl+PageDown then goes forward from 3 to 1. The first step starts inside a web view, where
    // Ctrl+Tab is consumed although plain Tab is not.
    const Step steps[] = {
        {Key::Tab, {.ctrl = true}, 2, page_2_shown, view_2},
        {Key::Tab, {.ctrl = true}, 3, page_3_shown, button_5},
        {Key::Tab, {.ctrl = true}, 1, page_1_shown, view_1},
        {Key::Tab, {.shift = true, .ctrl = true}, 3, page_3_shown, button_5},
        {Key::PageUp, {.ctrl = true}, 2, page_2_shown, view_2},
        {Key::PageUp, {.ctrl = true}, 1, page_1_shown, view_1},
        {Key::PageUp, {.ctrl = true}, 3, page_3_shown, button_5},
        {Key::PageDown, {.ctrl = true}, 1, page_1_shown, view_1},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++n);
        // The sink keeps the events of all steps, so each step is measured from the counts before
        // it: exactly one question and one notice per key.
        const auto asked = sink.count(tabs, tab_event::may_change_page);
        const auto told = sink.count(tabs, tab_event::page_changed);
        EXPECT_TRUE(fake.press(step.key, step.modifiers));
        EXPECT_EQ(window->current_page(), step.page);
        EXPECT_EQ(fake.tabs().page, step.page) << "the strip shows the page that is up";
        EXPECT_EQ(fake.shown_controls(), step.shown);
        EXPECT_EQ(fake.focused, step.focused);
        EXPECT_EQ(sink.count(tabs, tab_event::may_change_page), asked + 1);
        EXPECT_EQ(sink.count(tabs, tab_event::page_changed), told + 1);
    }
}

// One key in each direction from page 1, to 2 and to 3, both refused. The keys are still consumed,
// so a refused switch does not hand them on to the web view, and the focus stays where it was.
TEST_F(ShownWindow, PageKeysAskTheSameQuestionAsAClick)
{
    sink.answer = [](const Event& e) {
        return e.control == tabs && e.index == tab_event::may_change_page ? Answer{true, 0} : Answer{};
    };
    EXPECT_TRUE(fake.press(Key::Tab, {.ctrl = true}));
    EXPECT_TRUE(fake.press(Key::PageUp, {.ctrl = true}));
    EXPECT_EQ(window->current_page(), 1);
    EXPECT_EQ(fake.tabs().page, 1) << "the strip goes back to the page still shown";
    EXPECT_EQ(fake.shown_controls(), page_1_shown);
    EXPECT_EQ(fake.focused, view_1);
    EXPECT_EQ(sink.count(tabs, tab_event::may_change_page), 2u);
    EXPECT_EQ(sink.count(tabs, tab_event::page_changed), 0u);
}

// --- remembered focus ---

TEST_F(ShownWindow, ReactivationRestoresTheRememberedControl)
{
    // Page 3 opens on button_5, so three Tabs lead to button_1, button_2 and button_3. That is
    // neither the page's opening focus nor the first of the cycle, so neither fallback could pass
    // for the remembered control.
    select(3);
    fake.press(Key::Tab);
    fake.press(Key::Tab);
    fake.press(Key::Tab);
    ASSERT_EQ(fake.focused, button_3);
    // The window goes inactive before the focus is lost. A loss in this order must not wipe the
    // remembered control; a loss while the window is active does, as the next test shows.
    fake.set_active(false);
    // The toolkit may drop the focus while another window is active.
    fake.user_moves_focus(std::nullopt);
    fake.set_active(true);
    EXPECT_EQ(fake.focused, button_3);
    EXPECT_EQ(window->focused_control(), button_3);
}

TEST_F(ShownWindow, ReactivationWithNothingRememberedTakesTheFirstOfTheCycle)
{
    select(3);
    fake.user_moves_focus(std::nullopt);
    fake.set_active(false);
    fake.set_active(true);
    // The fallback is the start of the Tab cycle, not button_5, which the page takes when it is
    // switched to.
    EXPECT_EQ(fake.focused, button_1);
}

TEST_F(ShownWindow, ClickedControlIsTheOneRemembered)
{
    select(3);
    // The focus moves here without a key and without a request from the window, so the window has
    // to learn of it from the platform to restore it later.
    fake.user_moves_focus(button_4);
    fake.set_active(false);
    fake.user_moves_focus(std::nullopt);
    fake.set_active(true);
    EXPECT_EQ(fake.focused, button_4);
}

// --- closing ---

TEST_F(ShownWindow, EscDestroysTheWindowAndEverythingInIt)
{
    // The StartWindow object outlives its widgets: after closing it can still be asked, and it
    // answers that it is not alive, has no focused control and shows nothing.
    EXPECT_TRUE(fake.press(Key::Escape));
    EXPECT_FALSE(window->alive());
    EXPECT_EQ(fake.live_widgets(), 0u);
    EXPECT_EQ(sink.count(self, window_event::may_close), 1u);
    EXPECT_EQ(sink.destroyed, (std::vector<WindowNumber>{0x52010001}));
    EXPECT_EQ(window->focused_control(), std::nullopt);
    EXPECT_FALSE(window->is_shown(view_1));
}

TEST_F(ShownWindow, CloseVetoedByTheQuestionKeepsTheWindow)
{
    sink.answer = [](const Event& e) {
        return e.control == self && e.index == window_event::may_close ? Answer{true, 0} : Answer{};
    };
    EXPECT_TRUE(fake.press(Key::Escape)) << "the key is still consumed";
    fake.click_close_button();
    fake.press(Key::F4, {.alt = true});
    EXPECT_TRUE(window->alive());
    EXPECT_EQ(fake.count_calls("destroy_window"), 0u);
    // Esc, the close button and Alt+F4 each ask once, and a refused attempt does not keep the next
    // one from asking again.
    EXPECT_EQ(sink.count(self, window_event::may_close), 3u);
    EXPECT_TRUE(sink.destroyed.empty());
}

TEST_F(ShownWindow, CloseButtonAndAltF4CloseToo)
{
    fake.click_close_button();
    EXPECT_FALSE(window->alive());
    EXPECT_EQ(sink.destroyed.size(), 1u);
    window->request_close();
    EXPECT_EQ(sink.destroyed.size(), 1u) << "a closed window does not close again";

    // Alt+F4 needs a window that is still open, so it gets a second one with a platform and sink
    // of its own, declared first so that they outlive it.
    FakePlatform other;
    RecordingSink other_sink;
    auto second = StartWindow::build(other, program(), other_sink);
    ASSERT_TRUE(second);
    second->show();
    EXPECT_TRUE(other.press(Key::F4, {.alt = true}));
    EXPECT_FALSE(second->alive());
}

TEST(StartWindowThroughShell, EscEndsTheLoopWithZero)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    bool consumed = false;
    // Runs inside start(), in place of the message loop, which is why the key's result is carried
    // out in a variable. Closing the window posts quit code 0, and start() returns that code.
    fake.loop_script = [&] {
        fake.user_selects_page(3);
        consumed = fake.press(Key::Escape);
    };
    EXPECT_EQ(shell.start(), 0);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(fake.posted_quits, (std::vector<int>{0}));
    EXPECT_EQ(fake.count_calls("destroy_window"), 1u);
    EXPECT_EQ(fake.live_widgets(), 0u);
    EXPECT_EQ(shell.shutdown(), 0);
}

TEST(StartWindowThroughShell, FirstPageAndFocusAfterStart)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    // Checked from within the loop, when start() has put the window up but has not returned. The
    // window is not closed here, so the shell can still hand it out afterwards; a number it has no
    // window for gives null.
    fake.loop_script = [&] {
        EXPECT_EQ(fake.shown_controls(), page_1_shown);
        EXPECT_EQ(fake.focused, view_1);
    };
    shell.start();
    StartWindow* window = shell.window(start_window_number);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->current_page(), 1);
    EXPECT_EQ(shell.window(start_window_number + 1), nullptr);
}

// --- the destruction of widgets ---

TEST_F(BuiltWindow, DestructionTakesTheChildrenBeforeTheWindow)
{
    build();
    window->show();
    // Destroying the object without closing it first deletes the widgets but raises no destroyed
    // event, unlike a close.
    window.reset();
    EXPECT_EQ(fake.live_widgets(), 0u);
    std::vector<std::string> deletions;
    for (const std::string& call : fake.calls)
        if (call.starts_with("delete "))
            deletions.push_back(call);
    // fake.widgets keeps entries for deleted widgets, so its size is the number ever created: the
    // window and its eleven controls, twelve deletions in all. The window's must come last, as the
    // controls live inside it.
    ASSERT_EQ(deletions.size(), fake.widgets.size());
    EXPECT_EQ(deletions.back(), "delete window");
    EXPECT_EQ(fake.count_calls("destroy_window"), 0u) << "deleting is no close";
    EXPECT_TRUE(sink.destroyed.empty());
}

// Each kind fails at a different depth: for Window nothing exists yet, while for WebView the
// window and the tab control are already there and must be taken down again. A failed build
// returns null and reports no destroyed window, since none was ever handed out.
TEST(StartWindowBuild, FailureAtAnyWidgetLeavesNone)
{
    const WidgetKind kinds[] = {WidgetKind::Window,     WidgetKind::Tab,   WidgetKind::WebView, WidgetKind::Button,
                                WidgetKind::PictureBox, WidgetKind::Label};
    for (WidgetKind kind : kinds) {
        FakePlatform fake;
        fake.fail_kind = kind;
        RecordingSink sink;
        EXPECT_EQ(StartWindow::build(fake, program(), sink), nullptr) << static_cast<int>(kind);
        EXPECT_EQ(fake.live_widgets(), 0u) << static_cast<int>(kind);
        EXPECT_TRUE(sink.destroyed.empty());
    }
}

// --- a window that starts on another page ---

using enum ControlKind;

// The mini window's numbers with other records: the tab control's settings select page 3 at the
// start instead of page 1.
constexpr ControlRecord third_page_first_records[] = {
    {mini::tabs, "tabs", TabControl, 0, 0, 0, 400, 300, true, true, false, 0, TabSettings{{"一", "二", "三"}, 3}},
    {mini::view, "view", HtmlView, mini::tabs, 8, 24, 380, 260, true, true, true, 0, HtmlViewSettings{}},
    {mini::button_a, "button_a", Button, mini::tabs, 10, 30, 80, 30, true, true, true, 0, ButtonSettings{}},
    // Invisible: the page switch must leave it hidden.
    {mini::button_b, "button_b", Button, mini::tabs, 100, 30, 80, 30, false, true, true, 0, ButtonSettings{}},
    {mini::button_c, "button_c", Button, mini::tabs, 200, 30, 80, 30, true, true, true, 0, ButtonSettings{}},
};
// A 0 ends a page: page 1 holds view, page 2 button_a, and page 3 button_b and button_c. The
// invisible button_b stands first on page 3, so it is the first candidate for both showing and
// focus.
constexpr ControlNumber third_page_first_pages[] = {mini::view, 0, mini::button_a, 0, mini::button_b, mini::button_c};

class StartWindowOtherFirstPage : public ::testing::Test {
protected:
    const WindowDescription description{mini::settings, third_page_first_pages, third_page_first_records, {}};
    FakePlatform fake;
    RecordingSink sink;
    std::unique_ptr<StartWindow> window;

    void SetUp() override
    {
        window = StartWindow::build(fake, description, sink);
        ASSERT_TRUE(window);
        window->show();
    }
};

TEST_F(StartWindowOtherFirstPage, ShowsTheSelectedPageAndOnlyVisibleControls)
{
    EXPECT_EQ(window->current_page(), 3);
    // button_b belongs to page 3 but is missing from the expected set: a page brings up just those
    // of its controls whose record says visible.
    EXPECT_EQ(fake.shown_controls(), (std::set<platform::ControlTag>{mini::tabs, mini::button_c}));
}

// An invisible control cannot hold the focus, so the page's focus passes it by
// as it passes a disabled one; otherwise the keyboard is left with nothing.
TEST_F(StartWindowOtherFirstPage, FocusGoesToAControlThatIsShown)
{
    // button_b is passed over although it is enabled and a tab stop, and the focus goes to the
    // next control in the page's list.
    EXPECT_EQ(fake.focused, mini::button_c);
    EXPECT_EQ(window->focused_control(), mini::button_c);
}

} // namespace
} // namespace quendal::ui
