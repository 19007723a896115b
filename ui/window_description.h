// The window description: every window, control and binding of the program as constant data.
#pragma once

#include "core/events.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace quendal::ui {

enum class ControlKind { TabControl, HtmlView, Button, PictureBox, TransparentLabel };

// Pictures and icons are compiled into the program; the description names them.
enum class ResourceId { None, IconSmall, IconMedium, IconLarge, LinksPicture };

struct TabSettings {
    std::array<std::string_view, 3> captions;
    int selected_page = 1;
};

// An empty optional means "no value in the description": the view's defaults apply.
struct HtmlViewSettings {
    std::optional<int> text_size;
    // The description's own setting, off in both views: web views here have no
    // cache-only mode, so it goes no further than the description.
    std::optional<bool> offline;
    std::optional<bool> silent;
    std::string_view start_address;
};

struct ButtonSettings {
    std::string_view caption;
    std::string_view address;
};

struct PictureSettings {
    ResourceId picture = ResourceId::None;
    std::string_view description;
};

struct LabelSettings {
    std::string_view text;
};

using KindSettings =
    std::variant<std::monostate, TabSettings, HtmlViewSettings, ButtonSettings, PictureSettings, LabelSettings>;

struct ControlRecord {
    ControlNumber number;
    std::string_view name;
    ControlKind kind;
    ControlNumber parent; // 0: the window's client area
    int left;
    int top;
    int width;
    int height;
    bool visible;
    bool enabled;
    bool tab_stop;
    int focus_order;
    KindSettings settings;
};

struct WindowSettings {
    WindowNumber number;
    ControlNumber self; // the window's own control number, used when it raises events
    std::string_view title;
    int width; // outer size, frame and title bar included
    int height;
    int stored_left; // unused while the window is centred
    int stored_top;
    bool centred;
    bool esc_closes;
    bool enter_moves_focus;
    std::array<ResourceId, 3> icons;
};

struct WindowDescription {
    WindowSettings window;
    // Children of the tab control page by page, 0 between pages.
    std::span<const ControlNumber> page_list;
    std::span<const ControlRecord> controls;
    std::span<const EventBinding> bindings;
};

// Events of the window and the tab control. None is bound in this program.
namespace window_event {
inline constexpr EventIndex created = 0;
inline constexpr EventIndex may_close = 1; // a question
}
namespace tab_event {
inline constexpr EventIndex may_change_page = 0; // a question
inline constexpr EventIndex page_changed = 1;
}

inline constexpr WindowNumber start_window_number = 0x52010001;

// The start window's controls by number.
namespace controls {
inline constexpr ControlNumber tab_control = 0x16010002;
inline constexpr ControlNumber html_view_1 = 0x16010003;
inline constexpr ControlNumber html_view_2 = 0x16010004;
inline constexpr ControlNumber button_1 = 0x16010005;
inline constexpr ControlNumber button_2 = 0x16010008;
inline constexpr ControlNumber button_3 = 0x1601000A;
inline constexpr ControlNumber button_4 = 0x1601000C;
inline constexpr ControlNumber label_1 = 0x1601000E;
inline constexpr ControlNumber picture_1 = 0x1601000F;
inline constexpr ControlNumber button_5 = 0x16010010;
inline constexpr ControlNumber label_2 = 0x16010011;
}

// All windows the program can create; the shell finds the start window here.
std::span<const WindowDescription> program_windows();

const WindowDescription* find_window(std::span<const WindowDescription> windows, WindowNumber number);
const ControlRecord* find_control(const WindowDescription& window, ControlNumber number);

} // namespace quendal::ui
