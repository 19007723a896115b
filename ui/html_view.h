// The HTML view kind: turns the web engine's reports into the view's events.
#pragma once

#include "app/events.h"
#include "platform/platform.h"
#include "ui/window_description.h"

#include <cstdint>
#include <memory>

namespace quendal::ui {

namespace html_view_event {
inline constexpr EventIndex about_to_navigate = 0; // a question
inline constexpr EventIndex navigation_done = 1;
inline constexpr EventIndex loading_started = 2;
inline constexpr EventIndex loading_progress = 3;
inline constexpr EventIndex loading_done = 4;
inline constexpr EventIndex document_ready = 5;
inline constexpr EventIndex status_text_changed = 6;
inline constexpr EventIndex title_changed = 7;
inline constexpr EventIndex command_state_changed = 8;
inline constexpr EventIndex about_to_open_window = 9; // a question
}

// progress × 100 / maximum, rounded to the nearest whole number with halves away
// from zero; 100 when there is no maximum.
std::int32_t loading_percent(std::int64_t progress, std::int64_t maximum);

// The engine settings of a view: the description's values over the kind's defaults.
platform::WebViewOptions web_view_options(const ControlRecord& record);

class HtmlViewEvents final : public platform::WebViewListener {
public:
    HtmlViewEvents(EventSink& sink, WindowNumber window, ControlNumber control) : m_sink(sink), m_window(window), m_control(control) {}

    bool on_about_to_navigate() override;
    void on_navigation_done() override;
    void on_loading_started() override;
    void on_loading_progress(std::int64_t progress, std::int64_t maximum) override;
    void on_loading_done() override;
    void on_document_ready() override;
    void on_status_text_changed() override;
    void on_title_changed() override;
    void on_command_state_changed(Command command, bool available) override;
    bool on_about_to_open_window() override;

private:
    Answer raise(EventIndex index, std::vector<std::int32_t> arguments = {});

    EventSink& m_sink;
    WindowNumber m_window;
    ControlNumber m_control;
};

} // namespace quendal::ui
