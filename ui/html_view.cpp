// The HTML view kind: its settings and the events raised from the engine's reports.
#include "ui/html_view.h"

#include "ui/page_rules.h"

#include <cstdlib>

namespace quendal::ui {

// Turns the web engine's reports about one view into numbered events for the sink, and a control
// record into engine options. Reports pass through raise, which adds the window and control
// numbers. For the two questions the sink's answer goes through goes_ahead and back to the engine;
// for plain reports it is dropped.
std::int32_t loading_percent(std::int64_t progress, std::int64_t maximum)
{
    if (maximum == 0)
        return 100;
    // Work on magnitudes so that a half rounds away from zero whatever the signs.
    const std::int64_t numerator = progress * 100;
    const bool negative = (numerator < 0) != (maximum < 0);
    const std::int64_t n = std::llabs(numerator);
    const std::int64_t d = std::llabs(maximum);
    // Adding half the divisor makes the truncating division round to nearest: 1 of 8 gives n = 100
    // and d = 8, so (200 + 8) / 16 = 13, and -1 of 8 gives -13.
    const std::int64_t rounded = (2 * n + d) / (2 * d);
    return static_cast<std::int32_t>(negative ? -rounded : rounded);
}

platform::WebViewOptions web_view_options(const ControlRecord& record)
{
    platform::WebViewOptions options;
    options.tag = record.number;
    options.place = place_of(record);
    options.enabled = record.enabled;
    if (const auto* settings = std::get_if<HtmlViewSettings>(&record.settings)) {
        // An absent text size becomes 2, the middle step, and one out of range is pulled to the
        // nearest end, so 7 becomes 4.
        options.text_size = clamp_text_size(settings->text_size.value_or(2));
        options.silent = settings->silent.value_or(false);
        options.start_address = settings->start_address;
    }
    return options;
}

Answer HtmlViewEvents::raise(EventIndex index, std::vector<std::int32_t> arguments)
{
    return m_sink.raise_event({m_window, m_control, index, std::move(arguments)});
}

bool HtmlViewEvents::on_about_to_navigate() { return goes_ahead(raise(html_view_event::about_to_navigate)); }
void HtmlViewEvents::on_navigation_done() { raise(html_view_event::navigation_done); }
void HtmlViewEvents::on_loading_started() { raise(html_view_event::loading_started); }
void HtmlViewEvents::on_loading_progress(std::int64_t progress, std::int64_t maximum)
{
    raise(html_view_event::loading_progress, {loading_percent(progress, maximum)});
}
void HtmlViewEvents::on_loading_done() { raise(html_view_event::loading_done); }
void HtmlViewEvents::on_document_ready() { raise(html_view_event::document_ready); }
void HtmlViewEvents::on_status_text_changed() { raise(html_view_event::status_text_changed); }
void HtmlViewEvents::on_title_changed() { raise(html_view_event::title_changed); }
void HtmlViewEvents::on_command_state_changed(Command command, bool available)
{
    // The order is fixed for handlers: the command's numeric value first, then 1 or 0 for its
    // availability.
    raise(html_view_event::command_state_changed, {static_cast<std::int32_t>(command), available ? 1 : 0});
}
bool HtmlViewEvents::on_about_to_open_window() { return goes_ahead(raise(html_view_event::about_to_open_window)); }

} // namespace quendal::ui
