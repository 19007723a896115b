// Placement, creation order, page membership, focus and window keys.
#include "ui/page_rules.h"

#include <algorithm>
#include <ranges>

namespace quendal::ui {

platform::Rect place_of(const ControlRecord& record)
{
    return {record.left, record.top, record.width, record.height};
}

Point centred_place(platform::Size screen, platform::Size window)
{
    // C++ integer division truncates toward zero, which is the rule for odd and negative margins.
    return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
}

std::vector<const ControlRecord*> creation_order(const WindowDescription& window)
{
    std::vector<const ControlRecord*> order;
    for (const auto& record : std::views::reverse(window.controls))
        order.push_back(&record);
    // A container has to exist before the controls placed on it.
    std::ranges::stable_partition(order, [](const ControlRecord* r) { return r->kind == ControlKind::TabControl; });
    return order;
}

int page_count(std::span<const ControlNumber> page_list)
{
    return page_list.empty() ? 0 : 1 + static_cast<int>(std::ranges::count(page_list, ControlNumber{0}));
}

std::vector<ControlNumber> page_controls(std::span<const ControlNumber> page_list, int page)
{
    std::vector<ControlNumber> result;
    int current = 1;
    for (ControlNumber entry : page_list) {
        if (entry == 0)
            ++current;
        else if (current == page)
            result.push_back(entry);
    }
    return result;
}

int page_of(std::span<const ControlNumber> page_list, ControlNumber control)
{
    int current = 1;
    for (ControlNumber entry : page_list) {
        if (entry == 0)
            ++current;
        else if (entry == control)
            return current;
    }
    return 0;
}

bool shown_at_creation(const WindowDescription& window, const ControlRecord& record)
{
    return record.visible && page_of(window.page_list, record.number) <= 1;
}

bool is_focus_kind(ControlKind kind)
{
    return kind == ControlKind::HtmlView || kind == ControlKind::Button;
}

std::optional<ControlNumber> page_focus(const WindowDescription& window, int page)
{
    const ControlRecord* best = nullptr;
    for (ControlNumber number : page_controls(window.page_list, page)) {
        const ControlRecord* record = find_control(window, number);
        // A control that is never shown must not take the focus: the keyboard would reach nothing.
        if (!record || !record->enabled || !record->visible || !is_focus_kind(record->kind))
            continue;
        // Only a strictly lower value replaces the candidate: ties go to page-list order.
        if (!best || record->focus_order < best->focus_order)
            best = record;
    }
    if (!best)
        return std::nullopt;
    return best->number;
}

namespace {

std::vector<const ControlRecord*> focusable_by_focus_order(const WindowDescription& window,
                                                           const ShownQuery& is_shown)
{
    std::vector<const ControlRecord*> result;
    for (const ControlRecord* record : creation_order(window)) {
        if (record->enabled && record->tab_stop && is_focus_kind(record->kind) && is_shown(record->number))
            result.push_back(record);
    }
    std::ranges::stable_sort(result, {}, &ControlRecord::focus_order);
    return result;
}

} // namespace

std::vector<ControlNumber> tab_cycle(const WindowDescription& window, const ShownQuery& is_shown)
{
    std::vector<ControlNumber> cycle;
    for (const ControlRecord* record : focusable_by_focus_order(window, is_shown))
        cycle.push_back(record->number);
    return cycle;
}

std::optional<ControlNumber> cycle_step(std::span<const ControlNumber> cycle, std::optional<ControlNumber> current,
                                        Direction direction)
{
    if (cycle.empty())
        return std::nullopt;
    auto it = current ? std::ranges::find(cycle, *current) : cycle.end();
    if (it == cycle.end())
        return direction == Direction::Forward ? cycle.front() : cycle.back();
    auto index = static_cast<std::size_t>(it - cycle.begin());
    if (direction == Direction::Forward)
        return cycle[(index + 1) % cycle.size()];
    return cycle[(index + cycle.size() - 1) % cycle.size()];
}

std::optional<ControlNumber> window_focus_target(const WindowDescription& window,
                                                 std::optional<ControlNumber> remembered,
                                                 const ShownQuery& is_shown)
{
    if (remembered && find_control(window, *remembered))
        return remembered;
    auto candidates = focusable_by_focus_order(window, is_shown);
    if (candidates.empty())
        return std::nullopt;
    return candidates.front()->number;
}

KeyAction window_key_action(const WindowSettings& settings, platform::Key key, platform::Modifiers modifiers,
                            std::optional<ControlKind> focused_kind)
{
    using platform::Key;
    const bool plain = !modifiers.shift && !modifiers.ctrl && !modifiers.alt;
    switch (key) {
    case Key::Escape:
        return settings.esc_closes && plain ? KeyAction::CloseWindow : KeyAction::PassOn;
    case Key::F4:
        // The window manager normally takes Alt+F4; without one the window honours it itself.
        return modifiers.alt && !modifiers.ctrl && !modifiers.shift ? KeyAction::CloseWindow : KeyAction::PassOn;
    case Key::Tab:
        if (modifiers.alt)
            return KeyAction::PassOn;
        // The page keys work wherever the focus is, a web document included: a
        // document has no use for Ctrl+Tab and would otherwise trap the keyboard.
        if (modifiers.ctrl)
            return modifiers.shift ? KeyAction::PreviousPage : KeyAction::NextPage;
        // Inside a web document Tab belongs to the document.
        if (focused_kind == ControlKind::HtmlView)
            return KeyAction::PassOn;
        return modifiers.shift ? KeyAction::FocusPrevious : KeyAction::FocusNext;
    case Key::Enter:
        return settings.enter_moves_focus && plain ? KeyAction::FocusNext : KeyAction::PassOn;
    case Key::PageDown:
    case Key::PageUp:
        // Ctrl+Shift+PageUp/PageDown move a tab in the peers; here they stay the page's.
        if (!modifiers.ctrl || modifiers.shift || modifiers.alt)
            return KeyAction::PassOn;
        return key == Key::PageDown ? KeyAction::NextPage : KeyAction::PreviousPage;
    case Key::F1:
    case Key::Other:
        break;
    }
    return KeyAction::PassOn;
}

int page_step(int current, int count, Direction direction)
{
    if (count <= 0)
        return 0;
    const int index = std::clamp(current, 1, count) - 1;
    const int step = direction == Direction::Forward ? 1 : count - 1;
    return (index + step) % count + 1;
}

int clamp_text_size(int text_size) { return std::clamp(text_size, 0, 4); }

} // namespace quendal::ui
