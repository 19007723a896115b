// The start window: builds the window and its controls from the description and
// applies the page switch, focus and key rules while it lives.
#pragma once

#include "core/events.h"
#include "platform/platform.h"
#include "ui/html_view.h"
#include "ui/links_page.h"
#include "ui/window_description.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quendal::ui {

class StartWindow final : platform::WindowListener, platform::TabListener {
public:
    // Creates the window and every control, hidden but for those of the first
    // page; nothing is on screen yet. On failure, whatever was built is destroyed
    // and nullptr returned. The window keeps its own copy of the description:
    // only the tables it spans over must outlive it.
    static std::unique_ptr<StartWindow> build(platform::Platform& platform, const WindowDescription& description,
                                              EventSink& sink);
    ~StartWindow();

    StartWindow(const StartWindow&) = delete;
    StartWindow& operator=(const StartWindow&) = delete;

    // Raises the post-creation event, shows and places the window and runs the first page switch.
    void show();

    bool alive() const { return m_window != nullptr && !m_destroyed; }
    const WindowDescription& description() const { return m_description; }
    bool is_shown(ControlNumber control) const;
    std::optional<ControlNumber> focused_control() const { return m_focused; }
    int current_page() const;

    // Asks the window to close as its close button does.
    void request_close();

private:
    StartWindow(platform::Platform& platform, const WindowDescription& description, EventSink& sink);
    bool create_controls();
    bool create_control(const ControlRecord& record);
    void page_switch();
    void focus(ControlNumber control);
    Answer raise(ControlNumber control, EventIndex index);

    bool on_key(platform::Key key, platform::Modifiers modifiers) override;
    void on_close_requested() override;
    void on_focus_moved(std::optional<platform::ControlTag> control) override;
    void on_activation_changed(bool active) override;
    void on_destroyed() override;
    void on_page_selected(int page) override;

    platform::Platform& m_platform;
    const WindowDescription m_description;
    EventSink& m_sink;

    // Listeners outlive the widgets that call them: declared before the widgets.
    std::vector<std::unique_ptr<HtmlViewEvents>> m_web_listeners;
    std::vector<std::unique_ptr<ButtonEvents>> m_button_listeners;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::TabControl> m_tabs;
    ControlNumber m_tabs_number = 0;
    std::map<ControlNumber, std::unique_ptr<platform::Control>> m_controls;

    bool m_destroyed = false;
    int m_shown_page = 0;
    std::optional<ControlNumber> m_focused;
    std::optional<ControlNumber> m_remembered;
};

} // namespace quendal::ui
