// The start window "Quendal  0.1": its settings, page list, control table and bindings.
#include "ui/window_description.h"

#include <algorithm>

namespace quendal::ui {
namespace {

using enum ControlKind;

using namespace controls;

// The author of the advertised tool, named on button 5 and in both labels.
#define QUENDAL_AUTHOR "小岚"

// Each 0 closes a page, so html_view_1 has page one to itself, html_view_2 page two, and the
// remaining eight controls share page three. The two zeros thus give three pages, matching the
// three captions of the tab control's settings.
constexpr ControlNumber page_list[] = {
    html_view_1, 0,
    html_view_2, 0,
    label_2, button_5, picture_1, label_1, button_4, button_3, button_2, button_1,
};

// The tab control stands last although the other rows name it as parent, so code walking the table
// from the front meets children before their parent. The settings alternative has to suit the
// kind; the checks below compare only numbers, pages and parents. Positions count from the parent:
// html_view_1 ends at 8 + 872 = 880 and 24 + 592 = 616, exactly the tab control's size.
constexpr ControlRecord controls[] = {
    // number       name               kind              parent       left  top  width height visible enabled tab_stop focus  settings
    {label_2,     "透明标签2",       TransparentLabel, tab_control,  32, 112,  496,  16, true,  true,  false,   0, LabelSettings{"木有福利是不会有人下载的———" QUENDAL_AUTHOR}},
    {button_5,    "按钮5",           Button,           tab_control, 768,  72,   56,  32, true,  true,  true,    0, ButtonSettings{QUENDAL_AUTHOR, "http://pan.example.net/s/1qZk7Hw3"}},
    {picture_1,   "图片框1",         PictureBox,       tab_control,  16, 136,  840, 424, true,  true,  false,   0, PictureSettings{ResourceId::LinksPicture, "小岚的小工具主窗口截图：两页的小窗口，六个大按钮和一行署名"}},
    {label_1,     "透明标签1",       TransparentLabel, tab_control, 720, 576,  152,  16, true,  true,  false,   0, LabelSettings{"by：" QUENDAL_AUTHOR}},
    {button_4,    "按钮4",           Button,           tab_control, 560,  32,  160,  72, true,  true,  true,    0, ButtonSettings{"林雨桐秒赞网", "http://www.linyutong.example.com/"}},
    {button_3,    "按钮3",           Button,           tab_control, 376,  32,  160,  72, true,  true,  true,    0, ButtonSettings{"云端卡盟", "http://www.yunduan.example.org"}},
    {button_2,    "按钮2",           Button,           tab_control, 192,  32,  160,  72, true,  true,  true,    0, ButtonSettings{"星辰辅助论坛", "www.xingchen.example.net"}},
    {button_1,    "按钮1",           Button,           tab_control,   8,  32,  160,  72, true,  true,  true,    0, ButtonSettings{"陈晓峰秒赞网", "http://chenxiaofeng.example.com"}},
    {html_view_2, "超文本浏览框2",   HtmlView,         tab_control,   8,  24,  864, 592, true,  true,  true,    0, HtmlViewSettings{2, false, false, "http://v.example.net/player/180795835/?to=38#fr=0005-002f"}},
    {html_view_1, "超文本浏览框1",   HtmlView,         tab_control,   8,  24,  872, 592, true,  true,  true,    0, HtmlViewSettings{2, false, false, "http://www.bilibili.com/"}},
    {tab_control, "选择夹1",         TabControl,       0,             0,   0,  880, 616, true,  true,  false,   0, TabSettings{{"B站视频观看", "视频播放~", "友情链接"}, 1}},
};

#undef QUENDAL_AUTHOR

// Only the buttons raise events that are handled here. The static checks below don't cover this
// table, so a new button needs its row added by hand.
constexpr EventBinding bindings[] = {
    // control   event                  handler
    {button_1, button_event::clicked, HandlerId::ClickButton1},
    {button_2, button_event::clicked, HandlerId::ClickButton2},
    {button_3, button_event::clicked, HandlerId::ClickButton3},
    {button_4, button_event::clicked, HandlerId::ClickButton4},
    {button_5, button_event::clicked, HandlerId::ClickButton5},
};

// Designated initialisers must keep the member order of WindowSettings, and a member left out
// would silently get its default value.
constexpr WindowSettings start_window_settings{
    .number = start_window_number,
    .self = 0x06010000,
    .title = "Quendal  0.1",
    .width = 904,
    .height = 659,
    .stored_left = 50,
    .stored_top = 50,
    .centred = true,
    .esc_closes = true,
    .enter_moves_focus = false,
    .icons = {ResourceId::IconSmall, ResourceId::IconMedium, ResourceId::IconLarge},
};

// Two records with one number would make find_control return the earlier and hide the later.
constexpr bool numbers_unique()
{
    // Starting j at i + 1 compares each pair once and no record with itself: 55 comparisons for
    // the 11 records.
    for (std::size_t i = 0; i < std::size(controls); ++i)
        for (std::size_t j = i + 1; j < std::size(controls); ++j)
            if (controls[i].number == controls[j].number)
                return false;
    return true;
}
static_assert(numbers_unique(), "control numbers must be unique within the window");
constexpr bool page_list_complete()
{
    for (const auto& record : controls) {
        auto listed = std::ranges::count(page_list, record.number);
        // The tab control holds the pages and must not be listed; for any other control 0 means it
        // is on no page and 2 that it is placed twice.
        if (listed != (record.kind == TabControl ? 0 : 1))
            return false;
    }
    return std::ranges::count(page_list, ControlNumber{0}) == 2;
}
static_assert(page_list_complete(), "every page control stands once in the page list, which has three pages");
// The page list says where a control lives; the parent column must say the same.
constexpr bool parents_match_page_list()
{
    return std::ranges::all_of(controls, [](const ControlRecord& record) {
        // Adding a second tab control or nesting a control deeper fails this test.
        return record.parent == (record.kind == TabControl ? ControlNumber{0} : tab_control);
    });
}
static_assert(parents_match_page_list(), "page controls are children of the tab control, which is the window's");

// The spans in a row only view the arrays above, which live as long as the program, so pointers to
// records stay valid.
const WindowDescription windows[] = {
    {start_window_settings, page_list, controls, bindings},
};

} // namespace

std::span<const WindowDescription> program_windows() { return windows; }

// Returns null for an unknown number; otherwise the pointer leads into the caller's array, not
// into a copy.
const WindowDescription* find_window(std::span<const WindowDescription> list, WindowNumber number)
{
    // The number sits one level down, inside the window member, so a lambda is used where
    // find_control manages with a member pointer.
    auto it = std::ranges::find(list, number, [](const WindowDescription& w) { return w.window.number; });
    return it == list.end() ? nullptr : &*it;
}

// Passing the tab control's parent, 0, gives null because no record has that number, so a walk up
// the parents ends there.
const ControlRecord* find_control(const WindowDescription& window, ControlNumber number)
{
    auto it = std::ranges::find(window.controls, number, &ControlRecord::number);
    return it == window.controls.end() ? nullptr : &*it;
}

} // namespace quendal::ui
