// The links page: link buttons, their click handlers, the open-address operation and the picture.
#pragma once

#include "app/events.h"
#include "platform/platform.h"
#include "ui/window_description.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quendal::ui {

// Hands `address` to the desktop's open action exactly as given and returns
// without looking at the outcome.
void open_address(platform::Platform& platform, std::string_view address);

// The code behind a handler id of the description, for a binding on `record`
// (nullptr: the window itself); an empty Handler when the id names nothing
// this program knows.
Handler resolve_handler(HandlerId id, const ControlRecord* record, platform::Platform& platform);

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

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};

// Decodes a PNG into 8-bit BGRA; nothing when the bytes are not a readable PNG.
std::optional<DecodedPicture> decode_picture(std::span<const unsigned char> png);

platform::ButtonOptions button_options(const ControlRecord& record);
platform::LabelOptions label_options(const ControlRecord& record);

} // namespace quendal::ui
