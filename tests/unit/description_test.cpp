// The program's start window as described: settings, pages, controls, bindings, addresses.
#include "ui/window_description.h"

#include "ui/links_page.h"
#include "ui/page_rules.h"
#include "ui/resources.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace quendal::ui {
namespace {

// The reference points into the program's own table, so tests can compare entries by address.
// Indexing does not check for an empty list; the first test below asserts that there is exactly
// one window.
const WindowDescription& program() { return program_windows()[0]; }

// Looks a control up by number for tests that need it to exist. A wrong number throws, which
// GoogleTest reports as a failure of that one test, where a null pointer would bring down the
// whole run.
const ControlRecord& control(ControlNumber number)
{
    const ControlRecord* record = find_control(program(), number);
    if (!record)
        throw std::runtime_error("the description has no control " + std::to_string(number));
    return *record;
}

// Gives the settings in the type the caller names. get_if returns null when the variant holds
// another type, and that becomes an exception naming the control.
template <class Settings>
const Settings& settings_of(ControlNumber number)
{
    const auto* settings = std::get_if<Settings>(&control(number).settings);
    if (!settings)
        throw std::runtime_error("control " + std::to_string(number) + " has settings of another kind");
    return *settings;
}

// Works for buttons only. A web view keeps its address in HtmlViewSettings, so its number would
// throw here.
std::string_view address_of(ControlNumber button) { return settings_of<ButtonSettings>(button).address; }

// The numbers are written out again instead of being taken from the header, so renumbering a
// control there stops the build at the assertion below. They have gaps (5, 8, A, C), so one cannot
// be worked out from another by counting.
constexpr ControlNumber tabs = 0x16010002;
constexpr ControlNumber view_1 = 0x16010003;
constexpr ControlNumber view_2 = 0x16010004;
constexpr ControlNumber button_1 = 0x16010005;
constexpr ControlNumber button_2 = 0x16010008;
constexpr ControlNumber button_3 = 0x1601000A;
constexpr ControlNumber button_4 = 0x1601000C;
constexpr ControlNumber label_1 = 0x1601000E;
constexpr ControlNumber picture_1 = 0x1601000F;
constexpr ControlNumber button_5 = 0x16010010;
constexpr ControlNumber label_2 = 0x16010011;

// The header's names stand for the numbers above.
static_assert(controls::tab_control == tabs && controls::html_view_1 == view_1 && controls::html_view_2 == view_2 &&
              controls::button_1 == button_1 && controls::button_2 == button_2 && controls::button_3 == button_3 &&
              controls::button_4 == button_4 && controls::label_1 == label_1 && controls::picture_1 == picture_1 &&
              controls::button_5 == button_5 && controls::label_2 == label_2);

TEST(ProgramWindow, IsTheStartWindowAndTheOnlyOne)
{
    // Has to be an ASSERT, since program() reads the first entry.
    ASSERT_EQ(program_windows().size(), 1u);
    EXPECT_EQ(start_window_number, 0x52010001u);
    // The result must be the table's own entry and not an equal copy. An unknown number and an
    // empty list both give null.
    EXPECT_EQ(find_window(program_windows(), start_window_number), &program());
    EXPECT_EQ(find_window(program_windows(), 0x52010002), nullptr);
    EXPECT_EQ(find_window({}, start_window_number), nullptr);
}

TEST(ProgramWindow, Settings)
{
    const WindowSettings& w = program().window;
    // The window has two numbers: number is what find_window looks for, while self is the one that
    // stands for the window among control numbers.
    EXPECT_EQ(w.number, 0x52010001u);
    EXPECT_EQ(w.self, 0x06010000u);
    // Two blanks between name and version.
    EXPECT_EQ(w.title, "Quendal\x20\x20" "0.1");
    EXPECT_EQ(w.width, 904);
    EXPECT_EQ(w.height, 659);
    EXPECT_TRUE(w.centred);
    EXPECT_TRUE(w.esc_closes);
    EXPECT_FALSE(w.enter_moves_focus);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(w.icons, (std::array{ResourceId::IconSmall, ResourceId::IconMedium, ResourceId::IconLarge}));
}

// Decodes each icon in full, so a picture with a good header but broken pixel data fails too.
TEST(ProgramWindow, IconsAreBuiltInPicturesSmallestFirst)
{
    const int sizes[] = {16, 32, 48};
    for (std::size_t i = 0; i < 3; ++i) {
        const PngPicture picture(resource_bytes(program().window.icons[i]));
        EXPECT_EQ(picture.size(), (platform::Size{sizes[i], sizes[i]})) << "icon " << i;
        // Four bytes a pixel with no padding between rows: the 16 pixel icon needs 16 * 16 * 4 =
        // 1024 bytes, with 64 bytes to a row.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(sizes[i] * sizes[i]) * 4);
        EXPECT_TRUE(picture.decode(pixels, static_cast<std::size_t>(sizes[i]) * 4)) << "icon " << i;
    }
}

TEST(ProgramWindow, PageList)
{
    // The list is flat and a zero ends a page, so two zeros make three pages: one control, one
    // control, then eight. Both sides are vectors so that they can be compared and printed.
    EXPECT_EQ(std::vector<ControlNumber>(program().page_list.begin(), program().page_list.end()),
              (std::vector<ControlNumber>{0x16010003, 0, 0x16010004, 0, 0x16010011, 0x16010010, 0x1601000F,
                                          0x1601000E, 0x1601000C, 0x1601000A, 0x16010008, 0x16010005}));
}

// Pages count from 1. Each number goes through control(), so a page that lists an unknown control
// throws instead of dropping a name.
std::vector<std::string_view> page_names(int page)
{
    std::vector<std::string_view> names;
    for (ControlNumber number : page_controls(program().page_list, page))
        names.push_back(control(number).name);
    return names;
}

TEST(ProgramWindow, Pages)
{
    // The order within a page counts as well, because vectors compare element by element.
    EXPECT_EQ(page_names(1), (std::vector<std::string_view>{"超文本浏览框1"}));
    EXPECT_EQ(page_names(2), (std::vector<std::string_view>{"超文本浏览框2"}));
    EXPECT_EQ(page_names(3), (std::vector<std::string_view>{"透明标签2", "按钮5", "图片框1", "透明标签1", "按钮4",
                                                            "按钮3", "按钮2", "按钮1"}));
}

// A control's columns apart from its settings, which the tests below look at by kind.
struct Row {
    // The name comes first in the struct because the table's rows are filled by position; a field
    // moved here must move in the rows too.
    std::string_view name;
    ControlNumber number;
    ControlKind kind;
    // Zero for the tab control, which has no parent control; the others name the tab control.
    ControlNumber parent;
    int left, top, width, height;
    bool visible, enabled, tab_stop;
    int focus_order;
    // Compares all the fields, so a column added to Row is checked without further code.
    friend bool operator==(const Row&, const Row&) = default;
    // GoogleTest prints a mismatched row through this. The numbers are in hex so that they can be
    // searched for in the table.
    friend std::ostream& operator<<(std::ostream& out, const Row& r)
    {
        return out << r.name << " " << testing::hex(r.number) << " kind " << static_cast<int>(r.kind) << " in "
                   << testing::hex(r.parent) << " at (" << r.left << "," << r.top << ") " << r.width << "x"
                   << r.height << " visible " << r.visible << " enabled " << r.enabled << " tab stop "
                   << r.tab_stop << " focus " << r.focus_order;
    }
};

using enum ControlKind;

// Only buttons and web views are tab stops; nothing asks for an earlier focus.
constexpr Row rows[] = {
    // name           number      kind              parent left  top width height visible enabled tab_stop focus
    {"透明标签2",     0x16010011, TransparentLabel, tabs,   32, 112,  496,  16,  true,   true,   false,   0},
    {"按钮5",         0x16010010, Button,           tabs,  768,  72,   56,  32,  true,   true,   true,    0},
    {"图片框1",       0x1601000F, PictureBox,       tabs,   16, 136,  840, 424,  true,   true,   false,   0},
    {"透明标签1",     0x1601000E, TransparentLabel, tabs,  720, 576,  152,  16,  true,   true,   false,   0},
    {"按钮4",         0x1601000C, Button,           tabs,  560,  32,  160,  72,  true,   true,   true,    0},
    {"按钮3",         0x1601000A, Button,           tabs,  376,  32,  160,  72,  true,   true,   true,    0},
    {"按钮2",         0x16010008, Button,           tabs,  192,  32,  160,  72,  true,   true,   true,    0},
    {"按钮1",         0x16010005, Button,           tabs,    8,  32,  160,  72,  true,   true,   true,    0},
    {"超文本浏览框2", 0x16010004, HtmlView,         tabs,    8,  24,  864, 592,  true,   true,   true,    0},
    {"超文本浏览框1", 0x16010003, HtmlView,         tabs,    8,  24,  872, 592,  true,   true,   true,    0},
    {"选择夹1",       0x16010002, TabControl,       0,       0,   0,  880, 616,  true,   true,   false,   0},
};

TEST(ProgramControls, Table)
{
    // Stops the test on a different count, since the loop indexes both tables by the same i.
    ASSERT_EQ(program().controls.size(), std::size(rows)) << "no control beyond the table";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ControlRecord& r = program().controls[i];
        EXPECT_EQ((Row{r.name, r.number, r.kind, r.parent, r.left, r.top, r.width, r.height, r.visible, r.enabled,
                       r.tab_stop, r.focus_order}),
                  rows[i])
            << "row " << i;
        // Comparing addresses also rules out duplicates: if two rows shared a number, the lookup
        // could return only one of them and the other row would fail.
        EXPECT_EQ(find_control(program(), rows[i].number), &r) << rows[i].name;
    }
    // One below the tab control's number, so close to a real one but unused.
    EXPECT_EQ(find_control(program(), 0x16010001), nullptr);
    // The window's own number is not a control. Code that starts from a binding has to deal with
    // it apart from find_control.
    EXPECT_EQ(find_control(program(), program().window.self), nullptr);
}

// The kind and the settings variant are stored side by side, and this holds them together. Code
// that picks the settings type from the kind relies on it.
TEST(ProgramControls, EachKindCarriesItsOwnSettings)
{
    for (const ControlRecord& record : program().controls) {
        // Adds the control's name to any failure in this pass of the loop.
        SCOPED_TRACE(std::string(record.name));
        switch (record.kind) {
        case TabControl: EXPECT_TRUE(std::holds_alternative<TabSettings>(record.settings)); break;
        case HtmlView: EXPECT_TRUE(std::holds_alternative<HtmlViewSettings>(record.settings)); break;
        case Button: EXPECT_TRUE(std::holds_alternative<ButtonSettings>(record.settings)); break;
        case PictureBox: EXPECT_TRUE(std::holds_alternative<PictureSettings>(record.settings)); break;
        case TransparentLabel: EXPECT_TRUE(std::holds_alternative<LabelSettings>(record.settings)); break;
        }
    }
}

TEST(ProgramControls, TabCaptionsAndFirstPageSelected)
{
    const auto& tab = settings_of<TabSettings>(tabs);
    EXPECT_EQ(tab.captions, (std::array<std::string_view, 3>{"B站视频观看", "视频播放~", "友情链接"}));
    // Counts from 1 like the page list, so the page shown first is the one with the first web
    // view.
    EXPECT_EQ(tab.selected_page, 1);
}

// Creation runs through the table backwards. The tab control is last in the table and so is made
// first, before the children that need it as their parent.
TEST(ProgramControls, CreationOrder)
{
    std::vector<std::string_view> names;
    for (const ControlRecord* record : creation_order(program()))
        names.push_back(record->name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"选择夹1", "超文本浏览框1", "超文本浏览框2", "按钮1", "按钮2",
                                                    "按钮3", "按钮4", "透明标签1", "图片框1", "按钮5", "透明标签2"}));
}

bool overlap(const ControlRecord& a, const ControlRecord& b)
{
    // The comparisons are strict, so controls that only share an edge do not overlap. Button 1
    // ends at 8 + 160 = 168 and button 2 starts at 192; 192 < 168 is false, so the pair is clear.
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST(ProgramControls, LinksPageControlsDoNotOverlap)
{
    const auto page = page_controls(program().page_list, 3);
    for (std::size_t i = 0; i < page.size(); ++i)
        for (std::size_t j = i + 1; j < page.size(); ++j)
            EXPECT_FALSE(overlap(control(page[i]), control(page[j])))
                << control(page[i]).name << " and " << control(page[j]).name;
}

TEST(ProgramControls, ChildrenLieInsideTheTabControl)
{
    // The bounds are inclusive because two views reach the very edge: 8 + 872 = 880 is the tab
    // control's width and 24 + 592 = 616 its height. One unit more on either fails.
    const ControlRecord& tab = control(tabs);
    for (const ControlRecord& record : program().controls) {
        if (record.number == tabs)
            continue;
        EXPECT_GE(record.left, 0) << record.name;
        EXPECT_GE(record.top, 0) << record.name;
        EXPECT_LE(record.left + record.width, tab.width) << record.name;
        EXPECT_LE(record.top + record.height, tab.height) << record.name;
    }
}

TEST(ProgramBindings, OneClickHandlerPerLinkButton)
{
    // The order is checked too, and it runs from button 1 up, the reverse of the control table.
    // The bindings are turned into tuples to be compared as whole rows.
    const std::vector<std::tuple<ControlNumber, EventIndex, HandlerId>> expected{
        {button_1, 0, HandlerId::ClickButton1}, {button_2, 0, HandlerId::ClickButton2},
        {button_3, 0, HandlerId::ClickButton3}, {button_4, 0, HandlerId::ClickButton4},
        {button_5, 0, HandlerId::ClickButton5}};
    std::vector<std::tuple<ControlNumber, EventIndex, HandlerId>> actual;
    for (const EventBinding& b : program().bindings)
        actual.emplace_back(b.control, b.index, b.handler);
    EXPECT_EQ(actual, expected);
    // Ties the plain 0 in the rows above to the name the rest of the program uses.
    EXPECT_EQ(button_event::clicked, 0);
}

TEST(ProgramBindings, EveryBindingResolvesToCode)
{
    // The fake records the calls made on it, so an empty list at the end shows that resolving had
    // no effect on the platform.
    testing::FakePlatform fake;
    for (const EventBinding& b : program().bindings) {
        const ControlRecord* record = find_control(program(), b.control);
        // An ASSERT, because the failure message below reads the record's name.
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(resolve_handler(b.handler, record, fake)) << record->name;
    }
    EXPECT_TRUE(fake.calls.empty()) << "resolving runs no handler";
}

// --- addresses and texts ---

struct Url {
    std::string scheme, host, path, query, fragment;
};

// Enough of an address parser for the shapes used here.
std::optional<Url> parse(std::string_view address)
{
    // Built once, on the first call. The scheme takes lower-case letters only, the host runs to
    // the first slash, question mark or hash, and the path keeps its leading slash.
    static const std::regex shape(R"(^([a-z]+)://([^/?#]+)([^?#]*)(?:\?([^#]*))?(?:#(.*))?$)");
    // The usual smatch works on std::string iterators, so a string_view needs this type spelled
    // out.
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(address.begin(), address.end(), m, shape))
        return std::nullopt;
    // A group that took no part in the match gives an empty string, so a missing query and an
    // empty one look alike to the caller.
    return Url{m[1].str(), m[2].str(), m[3].str(), m[4].str(), m[5].str()};
}

// Each link button's address keeps the shape the table gives it, since the
// desktop reads each shape its own way (links_page_test.cpp, DesktopUri).
struct AddressShape {
    // The shape is kept as text because a std::regex cannot be a constexpr value; the test
    // compiles it for each row.
    ControlNumber button;
    std::string_view what;
    std::string_view shape;
};

// The first shape also accepts a host beginning with www, so the third is a narrower case of it.
// The trailing slash is what separates the third from the fourth.
constexpr AddressShape address_shapes[] = {
    {button_1, "a bare http host: no path, no trailing /", R"(^http://[a-z0-9-]+(\.[a-z0-9-]+)+$)"},
    {button_2, "a www host with no scheme", R"(^www\.[a-z0-9-]+(\.[a-z0-9-]+)+$)"},
    {button_3, "an http www host without a trailing /", R"(^http://www\.[a-z0-9-]+(\.[a-z0-9-]+)+$)"},
    {button_4, "an http www host with a trailing /", R"(^http://www\.[a-z0-9-]+(\.[a-z0-9-]+)+/$)"},
    {button_5, "a share code", R"(^http://[a-z0-9-]+(\.[a-z0-9-]+)+/s/[A-Za-z0-9_-]+$)"},
};

TEST(ProgramAddresses, EachLinkButtonHasItsShape)
{
    // Collected from the control table by kind, so a new link button without a row in
    // address_shapes fails the comparison at the end.
    std::set<ControlNumber> buttons;
    for (const ControlRecord& record : program().controls)
        if (record.kind == Button)
            buttons.insert(record.number);
    std::set<ControlNumber> shaped;
    for (const AddressShape& row : address_shapes) {
        // Copied because regex_match has no overload for string_view.
        const std::string address(address_of(row.button));
        EXPECT_TRUE(std::regex_match(address, std::regex(std::string(row.shape))))
            << control(row.button).name << " should be " << row.what << ": " << address;
        shaped.insert(row.button);
    }
    EXPECT_EQ(shaped, buttons) << "every link button, and only they, has a shape here";
}

TEST(ProgramAddresses, AllFiveDiffer)
{
    // A set drops equal entries, so its size is five only if no two addresses are the same.
    const std::set<std::string_view> distinct{address_of(button_1), address_of(button_2), address_of(button_3),
                                              address_of(button_4), address_of(button_5)};
    EXPECT_EQ(distinct.size(), 5u);
}

TEST(ProgramTexts, AuthorNamedOnButton5AndInBothLabels)
{
    // The caption is the single source for both labels, so changing the name in one place only
    // fails here. It must not be empty, or the labels would pass with nothing after their fixed
    // text.
    const std::string author(settings_of<ButtonSettings>(button_5).caption);
    ASSERT_FALSE(author.empty());
    EXPECT_EQ(settings_of<LabelSettings>(label_2).text, "木有福利是不会有人下载的———" + author);
    EXPECT_EQ(settings_of<LabelSettings>(label_1).text, "by：" + author);
}

TEST(ProgramTexts, LinkButtonsHaveCaptions)
{
    for (ControlNumber b : {button_1, button_2, button_3, button_4, button_5})
        EXPECT_FALSE(settings_of<ButtonSettings>(b).caption.empty()) << control(b).name;
}

TEST(ProgramTexts, PictureNamesTheBuiltInPictureAndDescribesIt)
{
    const auto& picture = settings_of<PictureSettings>(picture_1);
    EXPECT_EQ(picture.picture, ResourceId::LinksPicture);
    // Only the presence of a description is required; its wording may change freely.
    EXPECT_FALSE(picture.description.empty());
}

TEST(ProgramAddresses, FirstViewStartsAtTheVideoSite)
{
    EXPECT_EQ(settings_of<HtmlViewSettings>(view_1).start_address, "http://www.bilibili.com/");
}

TEST(ProgramAddresses, SecondViewStartsAtThePlayer)
{
    const std::string_view address = settings_of<HtmlViewSettings>(view_2).start_address;
    const auto url = parse(address);
    // An ASSERT, since the optional is dereferenced from here on.
    ASSERT_TRUE(url) << address;
    EXPECT_EQ(url->scheme, "http");
    EXPECT_EQ(url->path, "/player/180795835/");
    EXPECT_EQ(url->fragment, "fr=0005-002f");
    // Only the key is fixed, not its value. The next two checks look for both common separators,
    // so a second key cannot slip in behind the first.
    EXPECT_TRUE(url->query.starts_with("to=")) << url->query;
    EXPECT_EQ(url->query.find('&'), std::string::npos) << "the single key to";
    EXPECT_EQ(url->query.find(';'), std::string::npos);
    // The dot belongs to the repeated group, so the bare domain and subdomains of any depth match,
    // but a longer name with the same ending does not.
    const bool reserved_host = std::regex_match(url->host, std::regex(R"(^([a-z0-9-]+\.)*example\.(com|net|org)$)"));
    EXPECT_TRUE(reserved_host) << url->host;
}

} // namespace
} // namespace quendal::ui
