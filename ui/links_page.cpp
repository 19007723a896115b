// The links page: from a click to the desktop's open action, and the picture's decoding.
#include "ui/links_page.h"

#include "ui/page_rules.h"

#include <png.h>

#include <cstring>
#include <string>

namespace quendal::ui {

void open_address(platform::Platform& platform, std::string_view address)
{
    // Our own copy: the caller's text must not be needed once the desktop has it.
    const std::string copy(address);
    // This desktop's open action has no owner window to give, so none is searched for.
    platform.open_address(copy);
}

Handler resolve_handler(HandlerId id, const ControlRecord* record, platform::Platform& platform)
{
    switch (id) {
    case HandlerId::ClickButton1:
    case HandlerId::ClickButton2:
    case HandlerId::ClickButton3:
    case HandlerId::ClickButton4:
    case HandlerId::ClickButton5:
        if (const auto* button = record ? std::get_if<ButtonSettings>(&record->settings) : nullptr) {
            const std::string_view address = button->address;
            return [&platform, address](std::span<const std::int32_t>) -> std::optional<std::int32_t> {
                open_address(platform, address);
                return std::nullopt;
            };
        }
        return {};
    case HandlerId::None:
        break;
    }
    return {};
}

void ButtonEvents::on_clicked() { m_sink.raise_event({m_window, m_control, button_event::clicked, {}}); }

void ButtonEvents::on_focus_changed(bool gained)
{
    m_sink.raise_event({m_window, m_control, gained ? button_event::focus_gained : button_event::focus_lost, {}});
}

std::optional<DecodedPicture> decode_picture(std::span<const unsigned char> png)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return std::nullopt;
    image.format = PNG_FORMAT_BGRA;
    DecodedPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.bgra.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.bgra.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

platform::ButtonOptions button_options(const ControlRecord& record)
{
    platform::ButtonOptions options;
    options.tag = record.number;
    options.place = place_of(record);
    options.enabled = record.enabled;
    if (const auto* button = std::get_if<ButtonSettings>(&record.settings)) {
        options.caption = button->caption;
        options.address = button->address;
    }
    return options;
}

platform::LabelOptions label_options(const ControlRecord& record)
{
    platform::LabelOptions options;
    options.tag = record.number;
    options.place = place_of(record);
    if (const auto* label = std::get_if<LabelSettings>(&record.settings))
        options.text = label->text;
    return options;
}

} // namespace quendal::ui
