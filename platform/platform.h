// The seam between the portable program and a desktop toolkit: standard headers only.
//
// A toolkit backend creates widgets, places, shows and hides them, and turns the
// toolkit's signals into the few calls of the listener interfaces below. Every
// decision (what to show, where the focus goes, what a key does) is made above
// this line, so it can be driven in tests by a fake backend with no display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendal::platform {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A child's place and size in its parent's coordinates, in pixels.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The portable layer names each control with a tag of its own choosing (its
// control number) and gets it back whenever the focus moves.
using ControlTag = std::uint32_t;

enum class Key { Other, Tab, Escape, Enter, F1, F4, PageUp, PageDown };

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

class WindowListener {
public:
    // Sees every key pressed in the window before the focused widget does.
    // Returns true when the key was consumed.
    virtual bool on_key(Key key, Modifiers modifiers) = 0;
    // The close button, the window menu, the window manager's Alt+F4.
    virtual void on_close_requested() = 0;
    // The keyboard focus moved inside the window to this control, or to none of them.
    virtual void on_focus_moved(std::optional<ControlTag> control) = 0;
    virtual void on_activation_changed(bool active) = 0;
    // The window and everything in it are gone.
    virtual void on_destroyed() = 0;

protected:
    ~WindowListener() = default;
};

class TabListener {
public:
    // The user selected the tab of another page (1-based).
    virtual void on_page_selected(int page) = 0;

protected:
    ~TabListener() = default;
};

class ButtonListener {
public:
    virtual void on_clicked() = 0;
    virtual void on_focus_changed(bool gained) = 0;

protected:
    ~ButtonListener() = default;
};

// The ways the embedded web engine reports progress. Every call arrives on the
// main thread; question calls return whether the engine may go ahead.
class WebViewListener {
public:
    virtual bool on_about_to_navigate() = 0;
    virtual void on_navigation_done() = 0;
    virtual void on_loading_started() = 0;
    virtual void on_loading_progress(std::int64_t progress, std::int64_t maximum) = 0;
    virtual void on_loading_done() = 0;
    virtual void on_document_ready() = 0;
    virtual void on_status_text_changed() = 0;
    virtual void on_title_changed() = 0;
    enum class Command { Forward = 0, Back = 1 };
    virtual void on_command_state_changed(Command command, bool available) = 0;
    virtual bool on_about_to_open_window() = 0;

protected:
    ~WebViewListener() = default;
};

// A widget owned by the portable layer; destroying the object destroys the widget.
class Control {
public:
    virtual ~Control() = default;
    // Hidden controls keep all of their state.
    virtual void set_shown(bool shown) = 0;
    virtual bool is_shown() const = 0;
    virtual void focus() = 0;
};

class TabControl : public Control {
public:
    virtual int current_page() const = 0;
    virtual void select_page(int page) = 0;
};

class Window {
public:
    // Destroys the window with everything in it, without calling on_destroyed.
    virtual ~Window() = default;
    // Shows the window normally and activates it.
    virtual void show() = 0;
    // Places the outer frame's top-left corner at (x, y) and makes the outer
    // size, frame included, exactly `outer`, now and once the window manager
    // has framed the window.
    virtual void place(int x, int y, Size outer) = 0;
    // Destroys the window now; on_destroyed follows.
    virtual void destroy() = 0;
};

struct WindowOptions {
    std::string_view title;
    Size outer;
    // PNG images of the icon, smallest first.
    std::span<const std::span<const unsigned char>> icons;
};

struct TabOptions {
    ControlTag tag = 0;
    Rect place;
    std::span<const std::string_view> captions;
};

struct ButtonOptions {
    ControlTag tag = 0;
    Rect place;
    std::string_view caption;
    // Where the button leads, shown as its tooltip and accessible description.
    std::string_view address;
    bool enabled = true;
};

struct LabelOptions {
    ControlTag tag = 0;
    Rect place;
    std::string_view text;
};

// A picture read only when it is first drawn, straight into the platform's
// own pixel memory: a page that is never shown costs neither the time nor the
// memory of its pixels.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // From the picture's header alone; nothing when that cannot be read.
    virtual std::optional<Size> size() const = 0;
    // Writes size()'s rows, `stride` bytes apart, as native 32-bit words
    // 0xAARRGGBB; false when pixels is too small or the data proves bad.
    virtual bool decode(std::span<std::uint8_t> pixels, std::size_t stride) const = 0;
};

struct PictureOptions {
    ControlTag tag = 0;
    Rect place;
    std::shared_ptr<const PictureSource> picture;
    std::string_view description;
};

struct WebViewOptions {
    ControlTag tag = 0;
    Rect place;
    bool enabled = true;
    // Already clamped to 0..4; 2 is the engine's usual size.
    int text_size = 2;
    bool silent = false;
    std::string_view start_address;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual std::string executable_path() = 0;
    virtual bool change_directory(const std::string& directory) = 0;
    virtual Size primary_screen_size() = 0;

    // Handles the events already waiting, stopping early once a quit is posted.
    virtual void process_pending() = 0;
    // Runs until a quit is posted; returns its code.
    virtual int run_loop() = 0;
    virtual void post_quit(int code) = 0;

    // Modal, without owner, with an error icon and one OK button.
    virtual void show_error_box(std::string_view title, std::string_view text) = 0;
    [[noreturn]] virtual void exit_process(int status) = 0;

    // Hands an address to the desktop's default handler; the outcome is not reported.
    virtual void open_address(std::string_view address) = 0;

    // Each returns nullptr when the widget cannot be made.
    virtual std::unique_ptr<Window> create_window(const WindowOptions& options, WindowListener& listener) = 0;
    virtual std::unique_ptr<TabControl> create_tab_control(Window& window, const TabOptions& options, TabListener& listener) = 0;
    virtual std::unique_ptr<Control> create_web_view(TabControl& parent, const WebViewOptions& options, WebViewListener& listener) = 0;
    virtual std::unique_ptr<Control> create_button(TabControl& parent, const ButtonOptions& options, ButtonListener& listener) = 0;
    virtual std::unique_ptr<Control> create_picture_box(TabControl& parent, const PictureOptions& options) = 0;
    virtual std::unique_ptr<Control> create_label(TabControl& parent, const LabelOptions& options) = 0;
};

} // namespace quendal::platform
