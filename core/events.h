// The vocabulary shared by the shell and every control: numbers, events, bindings, handler ids.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quendal {

using WindowNumber = std::uint32_t;
using ControlNumber = std::uint32_t;
using EventIndex = std::int32_t;

// What a control hands to the shell when something happens to it.
struct Event {
    WindowNumber window = 0;
    ControlNumber control = 0;
    EventIndex index = 0;
    std::vector<std::int32_t> arguments;
};

// What the raising control learns back: whether a handler ran and what it answered.
struct Answer {
    bool handler_ran = false;
    std::optional<std::int32_t> value;
};

// A question event (may the page change, may the window open) is held back only
// by an explicit 0 from a handler that really ran; silence means yes.
constexpr bool goes_ahead(const Answer& answer)
{
    return !(answer.handler_ran && answer.value && *answer.value == 0);
}

// Handlers are named in the constant description by id and resolved to code once
// at start-up, so the description itself stays plain data.
enum class HandlerId : std::uint16_t {
    None,
    ClickButton1,
    ClickButton2,
    ClickButton3,
    ClickButton4,
    ClickButton5,
};

struct EventBinding {
    ControlNumber control;
    EventIndex index;
    HandlerId handler;
};

using Handler = std::function<std::optional<std::int32_t>(std::span<const std::int32_t> arguments)>;

// The shell's side of the contract, as the controls see it.
class EventSink {
public:
    virtual Answer raise_event(const Event& event) = 0;
    // Called once a window and all of its controls are gone.
    virtual void window_destroyed(WindowNumber window) = 0;

protected:
    ~EventSink() = default;
};

// Event indices of a push button.
namespace button_event {
inline constexpr EventIndex clicked = 0;
inline constexpr EventIndex focus_gained = -7;
inline constexpr EventIndex focus_lost = -8;
}

} // namespace quendal
