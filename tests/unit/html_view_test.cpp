// The HTML view kind: loading percentage, engine settings and the events it raises.
#include "ui/html_view.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quendal::ui {
namespace {

using testing::RecordingSink;

// Checks the three things an HTML view is built from: the loading percentage, the options made
// from its control record, and the listener that turns engine reports into program events. The
// percentage is a plain function of progress and maximum, and the progress event carries its
// result as its argument. web_view_options() reads a record and fills in defaults where the
// settings are silent. HtmlViewEvents sends one event per report to a sink, tagged with its window
// and control, and for the two questions it also turns the sink's answer into go ahead or hold
// back.
struct PercentCase {
    std::int64_t progress;
    std::int64_t maximum;
    std::int32_t expected;
};

// Empty because the function under test has no state; the class is there to give the parameterized
// test its type.
class LoadingPercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(LoadingPercent, RoundsHalvesAwayFromZero)
{
    const PercentCase& c = GetParam();
    // The quotient goes into the message because these cases have no names of their own and would
    // otherwise be told apart by position alone.
    EXPECT_EQ(loading_percent(c.progress, c.maximum), c.expected) << c.progress << "/" << c.maximum;
}

// The sign follows the quotient, so 1 of -200 gives -1 while -1 of -200 gives 1. A maximum of zero
// counts as fully loaded whatever the progress, even a negative one. In the large case progress
// times 100 is 300,000,000,000, far beyond 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, LoadingPercent,
                         ::testing::Values(PercentCase{1, 3, 33}, PercentCase{2, 3, 67}, PercentCase{1, 2, 50},
                                           PercentCase{1, 200, 1},   // exactly 0.5 rounds up
                                           PercentCase{1, 201, 0},   // just below 0.5
                                           PercentCase{-1, 200, -1}, // -0.5 rounds away from zero
                                           PercentCase{-1, 201, 0}, PercentCase{1, -200, -1},
                                           PercentCase{-1, -200, 1}, PercentCase{3, 200, 2}, // 1.5
                                           PercentCase{5, 0, 100}, PercentCase{0, 0, 100}, PercentCase{-5, 0, 100},
                                           PercentCase{0, 7, 0}, PercentCase{7, 7, 100},
                                           PercentCase{1000000, 1000000, 100},
                                           // A large download: the product must not overflow 32 bits.
                                           PercentCase{3'000'000'000, 4'000'000'000, 75}));

// --- engine settings ---

constexpr ControlKind kind = ControlKind::HtmlView;

// The tests pick these by position: 0 leaves the values unset, 1 to 4 pair up with the expected
// rows below, and 5 has no view settings at all. Insert a record in the middle and the pairs
// shift. In "small" and "edge" the second and third settings differ from each other, so taking one
// for the other as the silent flag would be noticed.
constexpr ControlRecord views[] = {
    {0x31, "unset", kind, 0x10, 1, 2, 30, 40, true, true, true, 0, HtmlViewSettings{{}, {}, {}, "http://u.example.com/"}},
    {0x32, "large", kind, 0x10, 0, 0, 1, 1, true, true, true, 0, HtmlViewSettings{7, true, true, "about:blank"}},
    {0x33, "small", kind, 0x10, 0, 0, 1, 1, true, false, true, 0, HtmlViewSettings{-3, false, true, ""}},
    {0x34, "edge", kind, 0x10, 0, 0, 1, 1, true, true, true, 0, HtmlViewSettings{4, true, false, ""}},
    {0x35, "zero", kind, 0x10, 0, 0, 1, 1, true, true, true, 0, HtmlViewSettings{0, {}, {}, ""}},
    {0x36, "no_settings", kind, 0x10, 5, 6, 7, 8, true, true, true, 0, std::monostate{}},
};

TEST(WebViewSettings, DefaultsWhereTheDescriptionIsSilent)
{
    const platform::WebViewOptions request = web_view_options(views[0]);
    EXPECT_EQ(request.tag, 0x31u);
    EXPECT_EQ(request.place, (platform::Rect{1, 2, 30, 40}));
    EXPECT_TRUE(request.enabled);
    // The settings hold an empty optional here, so the 2 comes from the conversion and not from
    // the record.
    EXPECT_EQ(request.text_size, 2);
    EXPECT_FALSE(request.silent);
    EXPECT_EQ(request.start_address, "http://u.example.com/");
}

TEST(WebViewSettings, DescriptionValuesWinAndTextSizeIsClamped)
{
    struct Expected {
        int text_size;
        bool silent, enabled;
    };
    // In the order of views[1] to views[4]. Text size is held to 0 to 4, so 7 becomes 4 and -3
    // becomes 0, while 4 and 0 pass unchanged. The last row matters most: a size of 0 that is set
    // explicitly must stay 0 and not be taken for unset, which would give 2.
    const Expected expected[] = {{4, true, true}, {0, true, false}, {4, false, true}, {0, false, true}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const platform::WebViewOptions request = web_view_options(views[i + 1]);
        // Names the record in the failures of this round, since the loop index alone says little.
        SCOPED_TRACE(std::string(views[i + 1].name));
        EXPECT_EQ(request.text_size, expected[i].text_size);
        EXPECT_EQ(request.silent, expected[i].silent);
        EXPECT_EQ(request.enabled, expected[i].enabled);
    }
    EXPECT_EQ(web_view_options(views[1]).start_address, "about:blank");
}

TEST(WebViewSettings, RecordWithoutViewSettingsGetsTheDefaults)
{
    // The settings of this record are std::monostate, so the conversion has to ask which kind it
    // holds before reading; a plain std::get for view settings would throw.
    const platform::WebViewOptions request = web_view_options(views[5]);
    EXPECT_EQ(request.tag, 0x36u);
    EXPECT_EQ(request.place, (platform::Rect{5, 6, 7, 8}));
    EXPECT_EQ(request.text_size, 2);
    EXPECT_FALSE(request.silent);
    EXPECT_TRUE(request.start_address.empty());
}

TEST(WebViewSettings, ProgramViews)
{
    const WindowDescription& program = program_windows()[0];
    // Offline reaches no view, so the description must keep it off for both.
    for (ControlNumber number : {0x16010003u, 0x16010004u}) {
        // An unset flag counts as off. Both numbers must be in the description with view settings
        // behind them: the pointer is used directly, and std::get throws on another kind.
        const auto& settings = std::get<HtmlViewSettings>(find_control(program, number)->settings);
        EXPECT_FALSE(settings.offline.value_or(false)) << std::hex << number;
    }
    const platform::WebViewOptions first = web_view_options(*find_control(program, 0x16010003));
    EXPECT_EQ(first.place, (platform::Rect{8, 24, 872, 592}));
    EXPECT_EQ(first.start_address, "http://www.bilibili.com/");
    const platform::WebViewOptions second = web_view_options(*find_control(program, 0x16010004));
    EXPECT_EQ(second.place, (platform::Rect{8, 24, 864, 592}));
    // Neither view asks for anything special, so both come out with the default text size, with
    // sound and enabled.
    for (const auto& request : {first, second}) {
        EXPECT_EQ(request.text_size, 2);
        EXPECT_FALSE(request.silent);
        EXPECT_TRUE(request.enabled);
    }
}

// --- events ---

constexpr WindowNumber window = 0x52010001;
// Together with the window number this is given to the listener and looked for in each event, so
// an event that names the wrong source fails.
constexpr ControlNumber view = 0x16010003;

using Call = void (*)(HtmlViewEvents&);

struct EventCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture; what they report is
    // written out inside them.
    Call call;
    EventIndex index;
    std::vector<std::int32_t> arguments;
};

// GoogleTest finds this by argument-dependent lookup and then prints the case's name in place of
// its raw bytes. It has to stay in the namespace of EventCase for that.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.what; }

class HtmlViewReports : public ::testing::TestWithParam<EventCase> {};

TEST_P(HtmlViewReports, EachReportRaisesItsEventOnce)
{
    RecordingSink sink;
    HtmlViewEvents listener(sink, window, view);
    GetParam().call(listener);
    // Fatal on a mismatch because the next line reads the first element. It also catches a report
    // that raises two events.
    ASSERT_EQ(sink.events.size(), 1u);
    const Event& e = sink.events[0];
    EXPECT_EQ(e.window, window);
    EXPECT_EQ(e.control, view);
    EXPECT_EQ(e.index, GetParam().index);
    EXPECT_EQ(e.arguments, GetParam().arguments);
}

using platform::WebViewListener;

// The indices are bare numbers, so renumbering the constants shows up here. Back is reported as 1
// and Forward as 0. The results of the two questions are cast away, as their meaning is tested
// below. The last lambda makes the name part of the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Reports, HtmlViewReports,
    ::testing::Values(
        EventCase{"about_to_navigate", [](HtmlViewEvents& v) { (void)v.on_about_to_navigate(); }, 0, {}},
        EventCase{"navigation_done", [](HtmlViewEvents& v) { v.on_navigation_done(); }, 1, {}},
        EventCase{"loading_started", [](HtmlViewEvents& v) { v.on_loading_started(); }, 2, {}},
        EventCase{"progress_third", [](HtmlViewEvents& v) { v.on_loading_progress(1, 3); }, 3, {33}},
        EventCase{"progress_half", [](HtmlViewEvents& v) { v.on_loading_progress(1, 200); }, 3, {1}},
        EventCase{"progress_no_maximum", [](HtmlViewEvents& v) { v.on_loading_progress(5, 0); }, 3, {100}},
        EventCase{"loading_done", [](HtmlViewEvents& v) { v.on_loading_done(); }, 4, {}},
        EventCase{"document_ready", [](HtmlViewEvents& v) { v.on_document_ready(); }, 5, {}},
        EventCase{"status_text", [](HtmlViewEvents& v) { v.on_status_text_changed(); }, 6, {}},
        EventCase{"title", [](HtmlViewEvents& v) { v.on_title_changed(); }, 7, {}},
        // Command first, then availability.
        EventCase{"back_available",
                  [](HtmlViewEvents& v) { v.on_command_state_changed(WebViewListener::Command::Back, true); }, 8, {1, 1}},
        EventCase{"back_unavailable",
                  [](HtmlViewEvents& v) { v.on_command_state_changed(WebViewListener::Command::Back, false); }, 8, {1, 0}},
        EventCase{"forward_available",
                  [](HtmlViewEvents& v) { v.on_command_state_changed(WebViewListener::Command::Forward, true); }, 8, {0, 1}},
        EventCase{"forward_unavailable",
                  [](HtmlViewEvents& v) { v.on_command_state_changed(WebViewListener::Command::Forward, false); }, 8, {0, 0}},
        EventCase{"about_to_open_window", [](HtmlViewEvents& v) { (void)v.on_about_to_open_window(); }, 9, {}}),
    [](const auto& info) { return std::string(info.param.what); });

struct QuestionCase {
    const char* what;
    // Whether a handler ran, then the value it returned, if it returned one.
    Answer answer;
    bool goes_ahead;
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.what; }

class HtmlViewQuestions : public ::testing::TestWithParam<QuestionCase> {};

// Both questions are put to the same listener, so they must read the answer by the same rule, and
// holding back the navigation must not keep the second event from being raised.
TEST_P(HtmlViewQuestions, OnlyAnExplicitZeroHoldsTheEngineBack)
{
    RecordingSink sink;
    // The answer is copied into the closure, and the sink gives it for whichever event arrives.
    sink.answer = [answer = GetParam().answer](const Event&) { return answer; };
    HtmlViewEvents listener(sink, window, view);
    EXPECT_EQ(listener.on_about_to_navigate(), GetParam().goes_ahead);
    EXPECT_EQ(listener.on_about_to_open_window(), GetParam().goes_ahead);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].index, html_view_event::about_to_navigate);
    EXPECT_EQ(sink.events[1].index, html_view_event::about_to_open_window);
}

// Any value other than 0 lets the engine go on, -1 included, and so does silence, whether no
// handler ran or one ran without a value. Testing for a positive value instead would break the -1
// case.
INSTANTIATE_TEST_SUITE_P(Answers, HtmlViewQuestions,
                         ::testing::Values(QuestionCase{"no_handler", {false, std::nullopt}, true},
                                           QuestionCase{"handler_without_value", {true, std::nullopt}, true},
                                           QuestionCase{"handler_says_0", {true, 0}, false},
                                           QuestionCase{"handler_says_1", {true, 1}, true},
                                           QuestionCase{"handler_says_minus_1", {true, -1}, true}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace quendal::ui
