// Decisions over the window description: placement, creation order, pages, focus and keys.
// Pure functions, so that every rule can be checked from a table without a display.
#pragma once

#include "platform/platform.h"
#include "ui/window_description.h"

#include <functional>
#include <optional>
#include <vector>

namespace quendal::ui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A control's place and size in its parent, as its record gives them.
platform::Rect place_of(const ControlRecord& record);

// Top-left corner of a window of `window` outer size centred on a `screen`;
// negative when the screen is smaller, never pushed back onto it.
Point centred_place(platform::Size screen, platform::Size window);

// Containers first, then every other control in reverse description order.
std::vector<const ControlRecord*> creation_order(const WindowDescription& window);

int page_count(std::span<const ControlNumber> page_list);
// The controls of page `page` (1-based), in page-list order.
std::vector<ControlNumber> page_controls(std::span<const ControlNumber> page_list, int page);
// The page that holds `control`, or 0 when the page list does not name it.
int page_of(std::span<const ControlNumber> page_list, ControlNumber control);

// Whether a control is shown right after creation: its visible flag, unless it
// belongs to any page but the first.
bool shown_at_creation(const WindowDescription& window, const ControlRecord& record);

bool is_focus_kind(ControlKind kind);

// The control that takes the focus when page `page` becomes current.
std::optional<ControlNumber> page_focus(const WindowDescription& window, int page);

using ShownQuery = std::function<bool(ControlNumber)>;

// The Tab cycle: shown, enabled, tab-stop controls of a focus kind, by
// focus-order value and then creation order.
std::vector<ControlNumber> tab_cycle(const WindowDescription& window, const ShownQuery& is_shown);

enum class Direction { Forward, Backward };

// Where Tab (Forward) or Shift+Tab (Backward) moves the focus from `current`.
std::optional<ControlNumber> cycle_step(std::span<const ControlNumber> cycle, std::optional<ControlNumber> current,
                                        Direction direction);

// The control that takes the focus when the window itself receives it.
std::optional<ControlNumber> window_focus_target(const WindowDescription& window,
                                                 std::optional<ControlNumber> remembered,
                                                 const ShownQuery& is_shown);

enum class KeyAction { PassOn, CloseWindow, FocusNext, FocusPrevious, NextPage, PreviousPage };

// What the window does with a key before the focused control sees it.
// `focused_kind` is the kind of the control holding the focus, if any.
KeyAction window_key_action(const WindowSettings& settings, platform::Key key, platform::Modifiers modifiers,
                            std::optional<ControlKind> focused_kind);

// The page one step from `current` among `count` pages (1-based), wrapping at
// both ends; 0 when there are no pages.
int page_step(int current, int count, Direction direction);

// Text size steps run from 0 (smallest) to 4 (largest).
int clamp_text_size(int text_size);

} // namespace quendal::ui
