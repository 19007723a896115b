// A small window of three pages for the cases the program's own window cannot
// show, and a program definition whose handlers the test supplies.
#pragma once

#include "app/shell.h"
#include "ui/window_description.h"

#include <map>
#include <span>
#include <vector>

namespace quendal::testing {

// Handler ids far above the program's own, so that a test's binding never names a real handler.
inline constexpr std::uint16_t first_test_handler = 1000;
constexpr HandlerId test_handler(int n) { return static_cast<HandlerId>(first_test_handler + n); }

namespace mini {

using enum ui::ControlKind;

inline constexpr WindowNumber number = ui::start_window_number;
inline constexpr ControlNumber self = 0x06010000;
inline constexpr ControlNumber tabs = 0x16020001;
inline constexpr ControlNumber view = 0x16020002;
inline constexpr ControlNumber button_a = 0x16020003;
inline constexpr ControlNumber button_b = 0x16020004;
inline constexpr ControlNumber label = 0x16020005;
inline constexpr ControlNumber picture = 0x16020006;
inline constexpr ControlNumber button_c = 0x16020007;

inline constexpr ControlNumber page_list[] = {view, 0, button_a, button_b, 0, label, picture, button_c};

inline constexpr ui::ControlRecord controls[] = {
    // number  name    kind              parent left top width height visible enabled tab_stop focus settings
    {tabs,     "tabs",     TabControl,       0,    0,   0, 400, 300, true, true, false, 0, ui::TabSettings{{"一", "二", "三"}, 1}},
    {view,     "view",     HtmlView,         tabs, 8,  24, 380, 260, true, true, true,  0, ui::HtmlViewSettings{{}, {}, {}, "http://start.example.org/"}},
    {button_a, "button_a", Button,           tabs, 10, 30,  80,  30, true, true, true,  0, ui::ButtonSettings{"甲", "http://a.example.com"}},
    {button_b, "button_b", Button,           tabs, 100, 30, 80,  30, true, true, true,  0, ui::ButtonSettings{"乙", "www.b.example.net"}},
    {label,    "label",    TransparentLabel, tabs, 10, 30, 100,  16, true, true, false, 0, ui::LabelSettings{"标签"}},
    // Names no built-in picture, so its bytes cannot be decoded.
    {picture,  "picture",  PictureBox,       tabs, 10, 60, 200, 100, true, true, false, 0, ui::PictureSettings{ui::ResourceId::None, "坏图"}},
    {button_c, "button_c", Button,           tabs, 10, 200, 80,  30, true, true, true,  0, ui::ButtonSettings{"丙", "http://c.example.org/"}},
};

inline constexpr ui::WindowSettings settings{
    .number = number,
    .self = self,
    .title = "mini",
    .width = 420,
    .height = 340,
    .stored_left = 50,
    .stored_top = 60,
    .centred = true,
    .esc_closes = true,
    .enter_moves_focus = false,
    .icons = {ui::ResourceId::IconSmall, ui::ResourceId::IconMedium, ui::ResourceId::IconLarge},
};

constexpr ui::WindowDescription window(std::span<const EventBinding> bindings = {})
{
    return {settings, page_list, controls, bindings};
}

} // namespace mini

// Owns the windows and handlers a Shell is started with; must outlive the Shell.
class TestProgram {
public:
    explicit TestProgram(std::vector<ui::WindowDescription> windows) : m_windows(std::move(windows))
    {
        m_definition.windows = m_windows;
        m_definition.resolve = [this](HandlerId id, const ui::ControlRecord*, platform::Platform&) {
            auto it = m_handlers.find(id);
            return it == m_handlers.end() ? Handler{} : it->second;
        };
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    void on(HandlerId id, Handler handler) { m_handlers[id] = std::move(handler); }
    ProgramDefinition& definition() { return m_definition; }

private:
    std::vector<ui::WindowDescription> m_windows;
    std::map<HandlerId, Handler> m_handlers;
    ProgramDefinition m_definition;
};

} // namespace quendal::testing
