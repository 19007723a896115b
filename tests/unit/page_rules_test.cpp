// Placement, creation order, pages, focus and the Tab cycle.
#include "ui/page_rules.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace quendal::ui {
namespace {

using platform::Size;

// The tests named after the program read this description, so their expected pages, names and
// cycles must be changed together with the first entry of program_windows().
const WindowDescription& program() { return program_windows()[0]; }

using namespace controls;
constexpr ControlNumber tabs = tab_control;
constexpr ControlNumber view_1 = html_view_1;
constexpr ControlNumber view_2 = html_view_2;

// The set is taken by value and moved into the closure, so the query stays usable after the braces
// written in the call are gone. It can be asked repeatedly, as it changes nothing.
ShownQuery shown_among(std::set<ControlNumber> shown)
{
    return [shown = std::move(shown)](ControlNumber n) { return shown.contains(n); };
}

// The tab control and the eight controls of page 3. A set sorts its numbers, so the order written
// here carries no meaning and cannot be the source of an expected cycle's order.
const std::set<ControlNumber> page_3_shown{tabs,      label_2, button_5, picture_1, label_1,
                                           button_4,  button_3, button_2, button_1};

// --- placement ---

struct PlaceCase {
    Size screen;
    // The top left corner of the window on that screen, negative where the window is larger than
    // the screen.
    Point expected;
};

// Adds nothing to the gtest base; it lets each screen run as a test of its own, so that one wrong
// place does not hide the others.
class CentredPlaceOfProgramWindow : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CentredPlaceOfProgramWindow, TruncatesTowardZeroAndNeverClamps)
{
    // Each coordinate is half the difference of screen and window. On 800 by 600 this gives -104 /
    // 2 = -52 and -59 / 2 = -29, where rounding down would give -30. Negative places are kept, so
    // a window too large for the screen hangs over both edges equally, to within a pixel.
    EXPECT_EQ(centred_place(GetParam().screen, {904, 659}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, CentredPlaceOfProgramWindow,
                         ::testing::Values(PlaceCase{{1366, 768}, {231, 54}},
                                           PlaceCase{{800, 600}, {-52, -29}},
                                           PlaceCase{{1920, 1080}, {508, 210}},
                                           PlaceCase{{904, 659}, {0, 0}},
                                           // One pixel either way: the odd margin's half pixel is dropped.
                                           PlaceCase{{905, 660}, {0, 0}},
                                           PlaceCase{{903, 658}, {0, 0}},
                                           PlaceCase{{901, 656}, {-1, -1}},
                                           PlaceCase{{1365, 767}, {230, 54}},
                                           PlaceCase{{0, 0}, {-452, -329}}));

TEST(CentredPlace, UsesBothSizesOfAnyWindow)
{
    // An even and an odd margin together: 70 / 2 = 35 and 69 / 2 = 34, so swapping the two sizes
    // or rounding up would show.
    EXPECT_EQ(centred_place({100, 100}, {30, 31}), (Point{35, 34}));
    EXPECT_EQ(centred_place({100, 50}, {100, 50}), (Point{0, 0}));
}

// --- creation order ---

std::vector<std::string_view> names(const std::vector<const ControlRecord*>& records)
{
    // The views point at the records' own text, so the records must outlive the result.
    std::vector<std::string_view> result;
    for (const ControlRecord* r : records)
        result.push_back(r->name);
    return result;
}

TEST(CreationOrder, ProgramWindowTabControlThenReverseDescriptionOrder)
{
    // Read from its end, the expected list gives the description order of the controls other than
    // the tab control, which is taken out and put first.
    EXPECT_EQ(names(creation_order(program())),
              (std::vector<std::string_view>{"选择夹1", "超文本浏览框1", "超文本浏览框2", "按钮1", "按钮2", "按钮3",
                                             "按钮4", "透明标签1", "图片框1", "按钮5", "透明标签2"}));
}

using enum ControlKind;

// The field after the kind is the number of the container, 2 for both children. The three flags
// are visible, enabled and tab stop, and the number after them is the focus order. The container
// stands between its children, so neither description order nor its plain reverse would put it
// first.
constexpr ControlRecord tab_in_the_middle[] = {
    {1, "first", Button, 2, 0, 0, 1, 1, true, true, true, 0, ButtonSettings{}},
    {2, "tabs", TabControl, 0, 0, 0, 1, 1, true, true, false, 0, TabSettings{}},
    {3, "last", TransparentLabel, 2, 0, 0, 1, 1, true, true, false, 0, LabelSettings{}},
};
constexpr ControlNumber tab_in_the_middle_pages[] = {3, 1};

TEST(CreationOrder, ContainerComesFirstWherever)
{
    const WindowDescription window{testing::mini::settings, tab_in_the_middle_pages, tab_in_the_middle, {}};
    // A plain reverse would be last, tabs, first. The container moves to the front and the
    // children keep their reversed order.
    EXPECT_EQ(names(creation_order(window)), (std::vector<std::string_view>{"tabs", "last", "first"}));
}

// --- pages ---

TEST(Pages, ProgramPageList)
{
    // A page list is one flat run of control numbers in which 0 ends a page and starts the next.
    // Pages count from 1, which leaves 0 free as the answer for a control that stands on no page,
    // such as the tab control.
    const auto list = program().page_list;
    EXPECT_EQ(page_count(list), 3);
    EXPECT_EQ(page_controls(list, 1), (std::vector<ControlNumber>{view_1}));
    EXPECT_EQ(page_controls(list, 2), (std::vector<ControlNumber>{view_2}));
    EXPECT_EQ(page_controls(list, 3), (std::vector<ControlNumber>{label_2, button_5, picture_1, label_1, button_4,
                                                                  button_3, button_2, button_1}));
    // Page numbers on either side of the range give an empty page, not an error.
    EXPECT_TRUE(page_controls(list, 0).empty());
    EXPECT_TRUE(page_controls(list, 4).empty());
    EXPECT_EQ(page_of(list, view_1), 1);
    EXPECT_EQ(page_of(list, view_2), 2);
    EXPECT_EQ(page_of(list, button_1), 3);
    EXPECT_EQ(page_of(list, label_2), 3);
    EXPECT_EQ(page_of(list, tabs), 0);
}

TEST(Pages, EmptyAndTrailingPages)
{
    // An empty list has no pages at all, though a list with entries has one page more than it has
    // zeros.
    EXPECT_EQ(page_count({}), 0);
    // The 0 after control 5 opens a second page even though nothing follows it, so the count is 2.
    constexpr ControlNumber trailing[] = {5, 0};
    EXPECT_EQ(page_count(trailing), 2);
    EXPECT_TRUE(page_controls(trailing, 2).empty());
    // A 0 at the start leaves page 1 empty and pushes control 5 to page 2.
    constexpr ControlNumber leading[] = {0, 5};
    EXPECT_TRUE(page_controls(leading, 1).empty());
    EXPECT_EQ(page_of(leading, 5), 2);
}

TEST(ShownAtCreation, OnlyTheTabControlAndFirstPage)
{
    for (const ControlRecord& record : program().controls) {
        // The tab control belongs to no page and is shown regardless; of the rest, being on page 1
        // decides.
        const bool expected = record.number == tabs || record.number == view_1;
        EXPECT_EQ(shown_at_creation(program(), record), expected) << record.name;
    }
}

TEST(ShownAtCreation, InvisibleFirstPageControlStaysHidden)
{
    // The button is on the first page, so its cleared visible flag is the one thing that can keep
    // it hidden.
    constexpr ControlRecord records[] = {
        {1, "tabs", TabControl, 0, 0, 0, 1, 1, true, true, false, 0, TabSettings{}},
        {2, "hidden", Button, 1, 0, 0, 1, 1, false, true, true, 0, ButtonSettings{}},
    };
    constexpr ControlNumber pages[] = {2};
    const WindowDescription window{testing::mini::settings, pages, records, {}};
    EXPECT_TRUE(shown_at_creation(window, records[0]));
    EXPECT_FALSE(shown_at_creation(window, records[1]));
}

// --- page focus ---

TEST(PageFocus, ProgramPages)
{
    EXPECT_EQ(page_focus(program(), 1), view_1);
    // The focus of a page is chosen differently from the start of the Tab cycle: here it is
    // button_5, while the cycle of the same page begins with button_1.
    EXPECT_EQ(page_focus(program(), 2), view_2);
    // Labels and the picture stand before it in the page list, but cannot take the focus.
    EXPECT_EQ(page_focus(program(), 3), button_5);
    EXPECT_EQ(page_focus(program(), 4), std::nullopt);
}

// Description order is the reverse of page-list order here, so that a tie broken
// by creation order would pick the other control.
constexpr ControlRecord focus_records[] = {
    {0x10, "tabs", TabControl, 0, 0, 0, 1, 1, true, true, false, 0, TabSettings{}},
    {0x26, "late_low", Button, 0x10, 0, 0, 1, 1, true, true, true, 3, ButtonSettings{}},
    {0x25, "early_low", Button, 0x10, 0, 0, 1, 1, true, true, true, 3, ButtonSettings{}},
    {0x24, "view", HtmlView, 0x10, 0, 0, 1, 1, true, true, true, 4, HtmlViewSettings{}},
    {0x23, "high", Button, 0x10, 0, 0, 1, 1, true, true, true, 5, ButtonSettings{}},
    {0x22, "disabled_lowest", Button, 0x10, 0, 0, 1, 1, true, false, true, -9, ButtonSettings{}},
    {0x21, "label_lowest", TransparentLabel, 0x10, 0, 0, 1, 1, true, true, false, -9, LabelSettings{}},
    {0x31, "only_label", TransparentLabel, 0x10, 0, 0, 1, 1, true, true, false, 0, LabelSettings{}},
    {0x32, "only_disabled", Button, 0x10, 0, 0, 1, 1, true, false, true, 0, ButtonSettings{}},
    {0x41, "view_first", HtmlView, 0x10, 0, 0, 1, 1, true, true, true, 2, HtmlViewSettings{}},
    {0x42, "button_second", Button, 0x10, 0, 0, 1, 1, true, true, true, 2, ButtonSettings{}},
};
// Three pages, split at the zeros: 0x21 to 0x26, then 0x31 and 0x32, then 0x41 and 0x42.
constexpr ControlNumber focus_pages[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0, 0x31, 0x32, 0, 0x41, 0x42};

TEST(PageFocus, LowestFocusOrderWinsAndTiesGoToPageListOrder)
{
    const WindowDescription window{testing::mini::settings, focus_pages, focus_records, {}};
    // The label and the disabled button have the lowest order, -9, but drop out. Of the remaining
    // orders 5, 4, 3 and 3 the lowest is shared by 0x25 and 0x26, and 0x25 stands first in the
    // page list.
    EXPECT_EQ(page_focus(window, 1), ControlNumber{0x25}) << "disabled and label controls come first but are skipped";
    EXPECT_EQ(page_focus(window, 2), std::nullopt) << "a page of a label and a disabled button has no focus";
    // Both controls have order 2. Creation order would put 0x42 first, being the reverse of the
    // description, so this page tells the two ways of breaking a tie apart.
    EXPECT_EQ(page_focus(window, 3), ControlNumber{0x41}) << "an HTML view takes the focus like a button";
}

TEST(PageFocus, PassesAnInvisibleControlBy)
{
    constexpr ControlRecord records[] = {
        {0x10, "tabs", TabControl, 0, 0, 0, 1, 1, true, true, false, 0, TabSettings{}},
        {0x51, "invisible", Button, 0x10, 0, 0, 1, 1, false, true, true, 0, ButtonSettings{}},
        {0x52, "visible", Button, 0x10, 0, 0, 1, 1, true, true, true, 0, ButtonSettings{}},
    };
    constexpr ControlNumber pages[] = {0x51, 0x52};
    const WindowDescription window{testing::mini::settings, pages, records, {}};
    // Both buttons have order 0 and the invisible one is listed first, so it would win the tie if
    // visibility were ignored.
    EXPECT_EQ(page_focus(window, 1), ControlNumber{0x52});
}

// --- Tab cycle ---

TEST(TabCycle, ProgramPageThreeRunsThroughTheButtonsInCreationOrder)
{
    // The page list names the buttons from button_5 down to button_1; the cycle runs the other
    // way, and the tab control, labels and picture are left out.
    EXPECT_EQ(tab_cycle(program(), shown_among(page_3_shown)),
              (std::vector<ControlNumber>{button_1, button_2, button_3, button_4, button_5}));
}

TEST(TabCycle, ProgramFirstPagesHoldOnlyTheirView)
{
    EXPECT_EQ(tab_cycle(program(), shown_among({tabs, view_1})), (std::vector<ControlNumber>{view_1}));
    EXPECT_EQ(tab_cycle(program(), shown_among({tabs, view_2})), (std::vector<ControlNumber>{view_2}));
    // With nothing shown the cycle is empty, which callers must expect.
    EXPECT_TRUE(tab_cycle(program(), shown_among({})).empty());
}

// Description order A, B, C; creation order is C, B, A.
constexpr ControlRecord cycle_records[] = {
    {0x10, "tabs", TabControl, 0, 0, 0, 1, 1, true, true, false, 0, TabSettings{}},
    {0xA, "A", Button, 0x10, 0, 0, 1, 1, true, true, true, 2, ButtonSettings{}},
    {0xB, "B", Button, 0x10, 0, 0, 1, 1, true, true, true, 1, ButtonSettings{}},
    {0xC, "C", HtmlView, 0x10, 0, 0, 1, 1, true, true, true, 1, HtmlViewSettings{}},
    {0xD, "disabled", Button, 0x10, 0, 0, 1, 1, true, false, true, 0, ButtonSettings{}},
    {0xE, "no_tab_stop", Button, 0x10, 0, 0, 1, 1, true, true, false, 0, ButtonSettings{}},
    {0xF, "label_tab_stop", TransparentLabel, 0x10, 0, 0, 1, 1, true, true, true, 0, LabelSettings{}},
    {0x11, "picture_tab_stop", PictureBox, 0x10, 0, 0, 1, 1, true, true, true, 0, PictureSettings{}},
    {0x12, "not_shown", Button, 0x10, 0, 0, 1, 1, true, true, true, 0, ButtonSettings{}},
};
constexpr ControlNumber cycle_pages[] = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x11, 0x12};

TEST(TabCycle, FocusOrderThenCreationOrderOverShownEnabledTabStops)
{
    const WindowDescription window{testing::mini::settings, cycle_pages, cycle_records, {}};
    // The query leaves out 0x12, so that button drops out although its record is visible, enabled
    // and a tab stop.
    const auto cycle = tab_cycle(window, shown_among({0x10, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x11}));
    // The label and the picture are excluded by their kind despite their tab stops. The excluded
    // controls have focus order 0, so one let in by mistake would come to the front. Of those
    // left, B and C share order 1 and C is created first; A follows with order 2.
    EXPECT_EQ(cycle, (std::vector<ControlNumber>{0xC, 0xB, 0xA}));
}

struct StepCase {
    std::vector<ControlNumber> cycle;
    // Empty when no control has the focus. It may also name a control outside the cycle.
    std::optional<ControlNumber> current;
    Direction direction;
    // Empty when the cycle has nothing to step to.
    std::optional<ControlNumber> expected;
};

class CycleStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(CycleStep, MovesAroundTheCycle)
{
    const StepCase& c = GetParam();
    // Steps wrap at both ends. A current control that is not in the cycle counts as standing
    // outside it: forward enters at the first control, backward at the last.
    EXPECT_EQ(cycle_step(c.cycle, c.current, c.direction), c.expected);
}

const std::vector<ControlNumber> program_buttons{button_1, button_2, button_3, button_4, button_5};

// A cycle of one control steps to itself in both directions, and an empty cycle gives no control
// even when a current one is named.
INSTANTIATE_TEST_SUITE_P(
    Cases, CycleStep,
    ::testing::Values(StepCase{program_buttons, button_5, Direction::Forward, button_1},
                      StepCase{program_buttons, button_1, Direction::Backward, button_5},
                      StepCase{program_buttons, button_2, Direction::Forward, button_3},
                      StepCase{program_buttons, button_3, Direction::Backward, button_2},
                      // Not in the cycle: a hidden control, or none at all.
                      StepCase{program_buttons, view_1, Direction::Forward, button_1},
                      StepCase{program_buttons, view_1, Direction::Backward, button_5},
                      StepCase{program_buttons, std::nullopt, Direction::Forward, button_1},
                      StepCase{program_buttons, std::nullopt, Direction::Backward, button_5},
                      StepCase{{7}, 7, Direction::Forward, 7},
                      StepCase{{7}, 7, Direction::Backward, 7},
                      StepCase{{}, std::nullopt, Direction::Forward, std::nullopt},
                      StepCase{{}, 7, Direction::Backward, std::nullopt}));

// --- focus when the window gets it back ---

TEST(WindowFocusTarget, RememberedControlElseFirstOfTheCycle)
{
    const auto shown = shown_among(page_3_shown);
    // A remembered control that is still in the cycle wins over the cycle's first.
    EXPECT_EQ(window_focus_target(program(), button_3, shown), button_3);
    EXPECT_EQ(window_focus_target(program(), std::nullopt, shown), button_1);
    EXPECT_EQ(window_focus_target(program(), ControlNumber{0x12345678}, shown), button_1)
        << "a number the window does not have is not remembered";
    // The tab control alone is shown and takes no part in the cycle, so there is nothing to give
    // the focus to.
    EXPECT_EQ(window_focus_target(program(), std::nullopt, shown_among({tabs})), std::nullopt);
}

// --- text size ---

TEST(ClampTextSize, KeepsTheFiveStepsAndPinsTheRest)
{
    // Sizes 0 to 4 pass unchanged; anything below becomes 0 and anything above becomes 4. The
    // extremes of int are included, so the clamp must hold for them without overflowing.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4},
                                         {7, 4}, {-1, 0}, {-3, 0}, {INT_MAX, 4}, {INT_MIN, 0}};
    for (auto [in, out] : cases)
        EXPECT_EQ(clamp_text_size(in), out) << in;
}

} // namespace
} // namespace quendal::ui
