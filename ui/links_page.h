// The links page: link buttons, their click handlers, the open-address operation and the picture.
#pragma once

#include "core/events.h"
#include "platform/platform.h"
#include "ui/window_description.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quendal::ui {

// Hands `address` to the desktop's open action exactly as given and returns
// without looking at the outcome.
void open_address(platform::Platform& platform, std::string_view address);

// The code behind a handler id of the description, for a binding on `record`
// (nullptr: the window itself); an empty Handler when the id names nothing
// this program knows.
Handler resolve_handler(HandlerId id, const ControlRecord* record, platform::Platform& platform);

// Raises a push button's events (click, focus gained, focus lost) under its control number.
class ButtonEvents final : public platform::ButtonListener {
public:
    ButtonEvents(EventSink& sink, WindowNumber window, ControlNumber control) : m_sink(sink), m_window(window), m_control(control) {}

    void on_clicked() override;
    void on_focus_changed(bool gained) override;

private:
    EventSink& m_sink;
    WindowNumber m_window;
    ControlNumber m_control;
};

// A PNG held in memory that outlives it, decoded each time it is asked for.
class PngPicture final : public platform::PictureSource {
public:
    explicit PngPicture(std::span<const unsigned char> png) : m_png(png) {}
    std::optional<platform::Size> size() const override;
    bool decode(std::span<std::uint8_t> pixels, std::size_t stride) const override;

private:
    std::span<const unsigned char> m_png;
};

platform::ButtonOptions button_options(const ControlRecord& record);
platform::LabelOptions label_options(const ControlRecord& record);

} // namespace quendal::ui
