// The links page: from a click to the desktop's open action, and the picture's decoding.
#include "ui/links_page.h"

#include "ui/page_rules.h"

#include <png.h>

#include <bit>
#include <cstring>
#include <limits>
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

namespace {

// The header read, or nothing; the caller frees the image.
bool begin_read(png_image& image, std::span<const unsigned char> png)
{
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    return !png.empty() && png_image_begin_read_from_memory(&image, png.data(), png.size());
}

} // namespace

std::optional<platform::Size> PngPicture::size() const
{
    png_image image;
    if (!begin_read(image, m_png))
        return std::nullopt;
    const platform::Size size{static_cast<int>(image.width), static_cast<int>(image.height)};
    png_image_free(&image);
    return size;
}

bool PngPicture::decode(std::span<std::uint8_t> pixels, std::size_t stride) const
{
    png_image image;
    if (!begin_read(image, m_png))
        return false;
    // A native word 0xAARRGGBB lies in memory as B, G, R, A on a little-endian machine.
    image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    const bool fits = image.height > 0 && stride >= row_bytes && stride % 4 == 0 &&
                      stride <= static_cast<std::size_t>(std::numeric_limits<png_int_32>::max()) &&
                      pixels.size() >= stride * (image.height - 1) + row_bytes;
    // The stride is counted in components, which are bytes at eight bits each.
    if (!fits || !png_image_finish_read(&image, nullptr, pixels.data(), static_cast<png_int_32>(stride), nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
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
