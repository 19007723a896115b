// Creation of the start window, the page switch, the window's focus rules and keys.
#include "ui/start_window.h"

#include "ui/html_view.h"
#include "ui/links_page.h"
#include "ui/page_rules.h"
#include "ui/resources.h"

#include <array>
#include <string_view>

namespace quendal::ui {

// Builds a window with its tabs and controls from a description, then keeps pages, focus and keys
// in step with what the platform reports. build comes first and show second; after that, control
// arrives through the listener callbacks. m_shown_page tells a real page change from a repeated
// report, and m_focused follows the platform's focus reports, not this class's own requests.
// Closing takes two steps: request_close asks the sink and destroys the platform window, and
// on_destroyed drops the handles and tells the sink.
StartWindow::StartWindow(platform::Platform& platform, const WindowDescription& description, EventSink& sink)
    : m_platform(platform), m_description(description), m_sink(sink)
{
}

StartWindow::~StartWindow()
{
    // Children first, then the window, so that no widget outlives its parent's object.
    m_controls.clear();
    m_tabs.reset();
    m_window.reset();
}

std::unique_ptr<StartWindow> StartWindow::build(platform::Platform& platform, const WindowDescription& description,
                                                EventSink& sink)
{
    // The constructor is private, so std::make_unique cannot reach it. Creation is a separate step
    // because it can fail and must report that by its result.
    std::unique_ptr<StartWindow> window(new StartWindow(platform, description, sink));
    if (!window->create_controls())
        return nullptr; // the destructor takes down whatever was made
    return window;
}

bool StartWindow::create_controls()
{
    const WindowSettings& settings = m_description.window;
    std::array<std::span<const unsigned char>, 3> icons;
    for (std::size_t i = 0; i < icons.size(); ++i)
        icons[i] = resource_bytes(settings.icons[i]);
    m_window = m_platform.create_window({settings.title, {settings.width, settings.height}, icons}, *this);
    if (!m_window)
        return false;
    // This order puts the tab control first, which create_control depends on: the other kinds are
    // placed on m_tabs and fail without it.
    for (const ControlRecord* record : creation_order(m_description)) {
        if (!create_control(*record))
            return false;
    }
    // A description without controls gives a bare window, which counts as success.
    return m_tabs != nullptr || m_controls.empty();
}

// Makes one control and stores it under its number. The tab control returns early because it lives
// in m_tabs; the other kinds leave their widget in control for the shared steps at the end. A
// false result makes the whole build fail.
bool StartWindow::create_control(const ControlRecord& record)
{
    const platform::Rect place = place_of(record);
    const WindowNumber window = m_description.window.number;
    std::unique_ptr<platform::Control> control;
    switch (record.kind) {
    case ControlKind::TabControl: {
        const auto* tab = std::get_if<TabSettings>(&record.settings);
        // There is room for one tab control only, so a second one fails the build.
        if (!tab || m_tabs)
            return false;
        m_tabs = m_platform.create_tab_control(*m_window, {record.number, place, tab->captions}, *this);
        if (!m_tabs)
            return false;
        m_tabs->select_page(tab->selected_page);
        m_tabs_number = record.number;
        m_tabs->set_shown(shown_at_creation(m_description, record));
        return true;
    }
    case ControlKind::HtmlView: {
        if (!m_tabs)
            return false;
        // The widget is given a reference to the listener. Holding each listener by pointer keeps
        // its address fixed when the vector grows.
        auto& listener = m_web_listeners.emplace_back(std::make_unique<HtmlViewEvents>(m_sink, window, record.number));
        control = m_platform.create_web_view(*m_tabs, web_view_options(record), *listener);
        break;
    }
    case ControlKind::Button: {
        if (!m_tabs)
            return false;
        auto& listener = m_button_listeners.emplace_back(std::make_unique<ButtonEvents>(m_sink, window, record.number));
        control = m_platform.create_button(*m_tabs, button_options(record), *listener);
        break;
    }
    case ControlKind::PictureBox: {
        if (!m_tabs)
            return false;
        platform::PictureOptions options{record.number, place, nullptr, {}};
        if (const auto* picture = std::get_if<PictureSettings>(&record.settings)) {
            options.description = picture->description;
            // Resources live as long as the program. A header that cannot be
            // read leaves the box empty now rather than at its first drawing.
            auto png = std::make_shared<PngPicture>(resource_bytes(picture->picture));
            if (png->size())
                options.picture = std::move(png);
        }
        control = m_platform.create_picture_box(*m_tabs, options);
        break;
    }
    case ControlKind::TransparentLabel:
        if (!m_tabs)
            return false;
        control = m_platform.create_label(*m_tabs, label_options(record));
        break;
    }
    if (!control)
        return false;
    control->set_shown(shown_at_creation(m_description, record));
    m_controls.emplace(record.number, std::move(control));
    return true;
}

void StartWindow::show()
{
    const WindowSettings& settings = m_description.window;
    // Handlers of this event run before the window is placed and shown.
    raise(settings.self, window_event::created);
    const platform::Size outer{settings.width, settings.height};
    const Point corner = settings.centred ? centred_place(m_platform.primary_screen_size(), outer)
                                          : Point{settings.stored_left, settings.stored_top};
    m_window->place(corner.x, corner.y, outer);
    m_window->show();
    // page_switch moves the focus to the page's own target, so a focus reported before it is kept
    // here and put back afterwards.
    const std::optional<ControlNumber> before = m_focused;
    page_switch();
    if (before && m_controls.contains(*before))
        focus(*before);
}

bool StartWindow::is_shown(ControlNumber control) const
{
    // The tab control is not in m_controls and needs its own test. A number that matches nothing
    // counts as not shown.
    if (control == m_tabs_number && m_tabs)
        return m_tabs->is_shown();
    auto it = m_controls.find(control);
    return it != m_controls.end() && it->second->is_shown();
}

int StartWindow::current_page() const { return m_tabs ? m_tabs->current_page() : 0; }

void StartWindow::page_switch()
{
    if (!m_tabs)
        return;
    // The tab control already has the new page, while m_shown_page still holds the old one.
    const int page = m_tabs->current_page();
    const auto& list = m_description.page_list;
    // Every other page is hidden, not just the previous one, so the result does not depend on what
    // was shown before.
    for (int other = 1; other <= page_count(list); ++other) {
        if (other == page)
            continue;
        for (ControlNumber number : page_controls(list, other)) {
            auto it = m_controls.find(number);
            if (it != m_controls.end() && it->second->is_shown())
                it->second->set_shown(false);
        }
    }
    // Showing must follow hiding: a control listed on two pages is hidden by the loop above and
    // has to come back here. Controls whose record is not visible stay hidden.
    for (ControlNumber number : page_controls(list, page)) {
        const ControlRecord* record = find_control(m_description, number);
        auto it = m_controls.find(number);
        if (record && record->visible && it != m_controls.end())
            it->second->set_shown(true);
    }
    m_shown_page = page;
    if (auto target = page_focus(m_description, page))
        focus(*target);
}

void StartWindow::focus(ControlNumber control)
{
    // Numbers outside m_controls, the tab control's included, are ignored. m_focused is left alone
    // here; on_focus_moved sets it.
    auto it = m_controls.find(control);
    if (it != m_controls.end())
        it->second->focus();
}

Answer StartWindow::raise(ControlNumber control, EventIndex index)
{
    return m_sink.raise_event({m_description.window.number, control, index, {}});
}

void StartWindow::request_close()
{
    // A request after destruction does nothing. m_window stays non-null until this object is
    // deleted, so alive also looks at m_destroyed.
    if (!alive())
        return;
    if (!goes_ahead(raise(m_description.window.self, window_event::may_close)))
        return;
    m_window->destroy();
}

bool StartWindow::on_key(platform::Key key, platform::Modifiers modifiers)
{
    std::optional<ControlKind> focused_kind;
    if (m_focused) {
        if (const ControlRecord* record = find_control(m_description, *m_focused))
            focused_kind = record->kind;
    }
    const KeyAction action = window_key_action(m_description.window, key, modifiers, focused_kind);
    switch (action) {
    case KeyAction::PassOn:
        return false;
    case KeyAction::CloseWindow:
        request_close();
        return true;
    case KeyAction::FocusNext:
    case KeyAction::FocusPrevious: {
        // The cycle is built anew for each key press because the shown controls change with the
        // page.
        const auto cycle = tab_cycle(m_description, [this](ControlNumber n) { return is_shown(n); });
        const auto direction = action == KeyAction::FocusNext ? Direction::Forward : Direction::Backward;
        if (auto target = cycle_step(cycle, m_focused, direction))
            focus(*target);
        // The key is consumed even when no control can take the focus.
        return true;
    }
    case KeyAction::NextPage:
    case KeyAction::PreviousPage: {
        if (!m_tabs)
            return false;
        const auto direction = action == KeyAction::NextPage ? Direction::Forward : Direction::Backward;
        // Steps wrap: with three pages, next from 3 gives (2 + 1) % 3 + 1 = 1, and previous from 1
        // gives (0 + 2) % 3 + 1 = 3. With a single page the target equals the shown page and the
        // key is consumed without a switch.
        const int target = page_step(m_shown_page, page_count(m_description.page_list), direction);
        if (target == 0 || target == m_shown_page)
            return true;
        // The strip shows the new page first, as after a click on its tab; the
        // switch then runs the same question, focus and event as that click.
        m_tabs->select_page(target);
        on_page_selected(target);
        return true;
    }
    }
    return false;
}

void StartWindow::on_close_requested() { request_close(); }

void StartWindow::on_focus_moved(std::optional<platform::ControlTag> control)
{
    // A tag outside m_controls, such as the tab control's, is recorded as no focus, so the next
    // Tab key starts at the front of the cycle.
    if (control && !m_controls.contains(*control))
        control.reset();
    m_focused = control;
}

void StartWindow::on_activation_changed(bool active)
{
    if (!active) {
        // Saved on deactivation so that the next activation can return to the same control. With
        // nothing saved, the first shown control in focus order is chosen instead.
        m_remembered = m_focused;
        return;
    }
    auto target = window_focus_target(m_description, m_remembered, [this](ControlNumber n) { return is_shown(n); });
    if (target && m_controls.contains(*target))
        focus(*target);
}

void StartWindow::on_destroyed()
{
    // The window is going down with everything in it: drop the controls' handles
    // before anyone is told. The window's own handle stays until we are deleted,
    // because this runs from inside its destroy().
    m_controls.clear();
    m_tabs.reset();
    m_focused.reset();
    // Set before the sink is told, so that alive already answers false if the sink asks during the
    // call.
    m_destroyed = true;
    m_sink.window_destroyed(m_description.window.number);
}

void StartWindow::on_page_selected(int page)
{
    // Reports of the page already shown stop here, including one that may follow from putting the
    // strip back after a refusal.
    if (page == m_shown_page)
        return;
    if (!goes_ahead(raise(m_tabs_number, tab_event::may_change_page))) {
        // The strip has already moved to the new page, but the controls have not been touched.
        // Putting the strip back is therefore enough to undo the change.
        m_tabs->select_page(m_shown_page);
        return;
    }
    page_switch();
    // Raised after the switch, so handlers find the new page's controls shown and m_shown_page up
    // to date.
    raise(m_tabs_number, tab_event::page_changed);
}

} // namespace quendal::ui
