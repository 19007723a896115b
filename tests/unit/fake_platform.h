// A platform without a display. It copies everything the portable layer hands
// it, because that points into buffers that are gone once a create call
// returns, and it lets a test act as the user through the listeners it was given.
#pragma once

#include "core/events.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendal::testing {

// Stands in for the real toolkit in unit tests. Each create call appends a FakeWidget record to a
// deque and returns a small control or window object that refers to that record and to the
// platform. Calls on those objects come back to the platform, which updates the record, appends to
// one ordered call log and may notify the window's listener. Records stay after their control is
// deleted, marked as not alive, so tests can still inspect them. The platform must outlive every
// object it hands out, because their destructors write to it.
enum class WidgetKind { Window, Tab, WebView, Button, PictureBox, Label };

// Thrown by exit_process, so that a test can catch the path that never returns.
struct ProcessExit {
    int status;
};

// Pads to eight digits, so 255 gives "0x000000FF". The widest result is ten characters and a
// terminator, which fits the buffer. The fixed width also keeps one tag from being a prefix of
// another in the call log.
inline std::string hex(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

// One record type serves every kind of widget; fields that belong to other kinds keep their
// defaults.
struct FakeWidget {
    WidgetKind kind = WidgetKind::Window;
    platform::ControlTag tag = 0; // 0 for a window
    platform::Rect place;
    std::string text; // title, caption, label text or start address
    bool enabled = true;
    // Cleared when the owning object is deleted or the window is destroyed. The record itself is
    // never taken out of the deque.
    bool alive = true;
    // No create call sets this, so a widget counts as hidden until set_shown(true), or show() for
    // a window.
    bool shown = false;
    int set_shown_calls = 0;

    // Window
    platform::Size outer;
    std::optional<std::pair<int, int>> placed_at;
    std::vector<std::vector<unsigned char>> icons;
    // The listener pointers do not own anything and are not cleared when the widget dies, so code
    // that acts on the window's listener checks alive first.
    platform::WindowListener* window_listener = nullptr;
    // Tab control
    std::vector<std::string> captions;
    int page = 0;
    platform::TabListener* tab_listener = nullptr;
    // Web view
    int text_size = 0;
    bool silent = false;
    platform::WebViewListener* web_listener = nullptr;
    // Button
    platform::ButtonListener* button_listener = nullptr;
    // Picture box
    std::shared_ptr<const platform::PictureSource> picture;
    std::string description;
};

class FakePlatform final : public platform::Platform {
public:
    // What run_loop returns when its script ends without a posted quit.
    static constexpr int loop_left_without_quit = 4242;

    // Set by tests
    std::string executable = "/opt/q/bin/quendal";
    platform::Size screen{1366, 768};
    std::optional<WidgetKind> fail_kind; // creation of the fail_on-th widget of this kind fails
    // Counted from 1 and separately for each kind. With fail_kind Button and fail_on 2, the first
    // button is created, the second create call returns null and the third succeeds again.
    int fail_on = 1;
    // When false, focus moves caused by focus() or by hiding a control still update focused, but
    // the listener hears nothing. user_moves_focus reports either way.
    bool report_focus_moves = true;
    // Makes the window go away inside show(), so the listener gets on_destroyed before show()
    // returns.
    bool destroy_window_on_show = false;
    std::function<void(FakeWidget&)> after_create; // runs inside the create call, before it returns
    std::function<void()> loop_script;             // what the user does while the loop runs
    std::function<void()> on_process_pending;
    std::function<void()> on_error_box; // runs while the box is up, before it is dismissed

    // Seen by tests
    std::vector<std::string> calls;
    std::deque<FakeWidget> widgets; // a deque keeps references stable as widgets are added
    std::vector<platform::ControlTag> focus_requests;
    std::optional<platform::ControlTag> focused;
    std::vector<std::string> directories;
    std::vector<std::string> opened;
    std::vector<int> posted_quits;
    int process_pending_calls = 0;
    int run_loop_calls = 0;
    std::optional<std::string> error_title;
    std::optional<std::string> error_text;
    // Taken before on_error_box runs, so it tells which widgets still existed when the box came
    // up, whatever the hook does afterwards.
    std::size_t live_widgets_at_error_box = 0;
    std::optional<int> exit_status;

    // platform::Platform
    std::string executable_path() override { return executable; }
    // Only records the request and reports success; the working directory of the test process does
    // not change.
    bool change_directory(const std::string& directory) override
    {
        calls.push_back("change_directory " + directory);
        directories.push_back(directory);
        return true;
    }
    platform::Size primary_screen_size() override { return screen; }
    void process_pending() override
    {
        ++process_pending_calls;
        // Logged before the hook runs, so anything the hook causes appears after this entry in
        // calls.
        calls.push_back("process_pending");
        if (on_process_pending)
            on_process_pending();
    }
    // Does not block: the script runs once and the call returns. A quit posted before the loop
    // starts counts as well.
    int run_loop() override
    {
        ++run_loop_calls;
        calls.push_back("run_loop");
        if (loop_script)
            loop_script();
        // The posted code is not cleared, so a second run_loop would return it again.
        return m_quit ? *m_quit : loop_left_without_quit;
    }
    void post_quit(int code) override
    {
        calls.push_back("post_quit " + std::to_string(code));
        posted_quits.push_back(code);
        // The first code wins. Posting 0 and then 5 leaves both in posted_quits, while run_loop
        // returns 0.
        if (!m_quit)
            m_quit = code;
    }
    void show_error_box(std::string_view title, std::string_view text) override
    {
        calls.push_back("show_error_box");
        error_title = std::string(title);
        error_text = std::string(text);
        live_widgets_at_error_box = live_widgets();
        if (on_error_box)
            on_error_box();
    }
    [[noreturn]] void exit_process(int status) override
    {
        calls.push_back("exit_process " + std::to_string(status));
        // Stored before the throw, so the status can be read even if a test only looks at the
        // platform afterwards. Unlike a real exit, the exception unwinds the stack, and controls
        // owned by those frames add their delete entries after this call.
        exit_status = status;
        throw ProcessExit{status};
    }
    void open_address(std::string_view address) override
    {
        calls.push_back("open_address " + std::string(address));
        opened.emplace_back(address);
    }

    std::unique_ptr<platform::Window> create_window(const platform::WindowOptions& request,
                                                    platform::WindowListener& listener) override;
    std::unique_ptr<platform::TabControl> create_tab_control(platform::Window& window, const platform::TabOptions& request,
                                                             platform::TabListener& listener) override;
    std::unique_ptr<platform::Control> create_web_view(platform::TabControl& parent, const platform::WebViewOptions& request,
                                                       platform::WebViewListener& listener) override;
    std::unique_ptr<platform::Control> create_button(platform::TabControl& parent, const platform::ButtonOptions& request,
                                                     platform::ButtonListener& listener) override;
    std::unique_ptr<platform::Control> create_picture_box(platform::TabControl& parent,
                                                          const platform::PictureOptions& request) override;
    std::unique_ptr<platform::Control> create_label(platform::TabControl& parent,
                                                    const platform::LabelOptions& request) override;

    // What a test looks at
    FakeWidget* find(platform::ControlTag tag)
    {
        // Searches newest first, so a control created again under the same tag hides its
        // predecessor. Dead records are found too. Windows are skipped because they all carry tag
        // 0, which would otherwise match a search for 0.
        for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
            if (it->kind != WidgetKind::Window && it->tag == tag)
                return &*it;
        return nullptr;
    }
    FakeWidget& widget(platform::ControlTag tag)
    {
        FakeWidget* found = find(tag);
        if (!found)
            throw std::runtime_error("no widget tagged " + hex(tag));
        return *found;
    }
    FakeWidget& window()
    {
        // Gives the newest window whether or not it is alive, so a test can inspect one that was
        // destroyed. live_window_listener adds the check for actions that need a living one.
        for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
            if (it->kind == WidgetKind::Window)
                return *it;
        throw std::runtime_error("no window was created");
    }
    FakeWidget& tabs()
    {
        for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
            if (it->kind == WidgetKind::Tab)
                return *it;
        throw std::runtime_error("no tab control was created");
    }
    std::size_t live_widgets() const
    {
        // Includes windows as well as controls.
        return static_cast<std::size_t>(std::ranges::count(widgets, true, &FakeWidget::alive));
    }
    // The controls (not the window) that are alive and shown.
    std::set<platform::ControlTag> shown_controls() const
    {
        std::set<platform::ControlTag> result;
        for (const FakeWidget& w : widgets)
            if (w.kind != WidgetKind::Window && w.alive && w.shown)
                result.insert(w.tag);
        return result;
    }
    std::vector<platform::ControlTag> created_tags() const
    {
        // Kept in creation order and including deleted controls; a tag that was used twice appears
        // twice.
        std::vector<platform::ControlTag> result;
        for (const FakeWidget& w : widgets)
            if (w.kind != WidgetKind::Window)
                result.push_back(w.tag);
        return result;
    }
    // Position of the first call that starts with `prefix`, or calls.size() when there is none.
    std::size_t first_call(std::string_view prefix) const
    {
        auto it = std::ranges::find_if(calls, [prefix](const std::string& c) { return c.starts_with(prefix); });
        return static_cast<std::size_t>(it - calls.begin());
    }
    std::size_t count_calls(std::string_view prefix) const
    {
        // Matches on the prefix alone: "create_" counts every kind of creation, and "post_quit 1"
        // would also count "post_quit 12".
        return static_cast<std::size_t>(
            std::ranges::count_if(calls, [prefix](const std::string& c) { return c.starts_with(prefix); }));
    }
    int set_shown_calls() const
    {
        // Sums over deleted widgets too, and counts calls that did not change the state, so a test
        // can notice redundant updates.
        int total = 0;
        for (const FakeWidget& w : widgets)
            total += w.set_shown_calls;
        return total;
    }

    // The user
    bool press(platform::Key key, platform::Modifiers modifiers = {})
    {
        // Passes on the listener's own answer. Throws if the window is already gone, as do the
        // other actions that go through the window's listener.
        return live_window_listener().on_key(key, modifiers);
    }
    void click_close_button() { live_window_listener().on_close_requested(); }
    void set_active(bool active) { live_window_listener().on_activation_changed(active); }
    void user_selects_page(int page)
    {
        FakeWidget& tab = tabs();
        // Set before the listener is told, so current_page() already gives the new page inside the
        // callback.
        tab.page = page;
        tab.tab_listener->on_page_selected(page);
    }
    void click(platform::ControlTag tag)
    {
        FakeWidget& button = widget(tag);
        // Records of other kinds have a null button_listener, so a tag that belongs to a label,
        // for example, ends in this exception and not in a null call.
        if (!button.alive || !button.button_listener)
            throw std::runtime_error("no live button tagged " + hex(tag));
        button.button_listener->on_clicked();
    }
    // The focus moves without the portable layer asking, as a mouse click moves it.
    void user_moves_focus(std::optional<platform::ControlTag> tag)
    {
        // Changes focused directly, without an entry in focus_requests, so tests can tell the
        // user's moves from those the program asked for.
        focused = tag;
        live_window_listener().on_focus_moved(tag);
    }

    // Used by the fake widgets
    void focus_request(FakeWidget& w)
    {
        // Recorded before the check below, so a request that is refused still shows up in
        // focus_requests and calls.
        focus_requests.push_back(w.tag);
        calls.push_back("focus " + hex(w.tag));
        // A toolkit leaves a hidden widget without focus.
        if (!w.alive || !w.shown || !w.enabled)
            return;
        move_focus(w.tag);
    }
    void shown_changed(FakeWidget& w, bool shown)
    {
        ++w.set_shown_calls;
        calls.push_back("set_shown " + hex(w.tag) + (shown ? " 1" : " 0"));
        w.shown = shown;
        // Hiding the focused control takes the focus away and reports that as a move to no
        // control. By then shown is already false, so a listener that queries the control sees it
        // hidden.
        if (!shown && focused == w.tag)
            move_focus(std::nullopt);
    }
    // Called from the destructors of the fake objects. Unlike hiding, it drops the focus without
    // telling the listener.
    void deleted(FakeWidget& w)
    {
        // A window that was already destroyed logged "destroy_window" then, so deleting its object
        // later adds no second entry.
        if (w.alive)
            calls.push_back("delete " + (w.kind == WidgetKind::Window ? std::string("window") : hex(w.tag)));
        w.alive = false;
        if (w.kind != WidgetKind::Window && focused == w.tag)
            focused.reset();
    }
    void window_destroyed(FakeWidget& w)
    {
        // Makes a repeated destroy harmless: on_destroyed is delivered at most once for each
        // window.
        if (!w.alive)
            return;
        calls.push_back("destroy_window");
        // Cleared before the listener runs, because the listener may delete the window object or
        // call destroy() again, and both must find the window already dead. The controls' records
        // stay alive until their own objects are deleted.
        w.alive = false;
        focused.reset();
        w.window_listener->on_destroyed();
    }
    void window_shown(FakeWidget& w)
    {
        calls.push_back("show_window");
        w.shown = true;
        if (destroy_window_on_show)
            window_destroyed(w);
    }

private:
    bool fails(WidgetKind kind)
    {
        // Counts failed attempts too. A kind not seen before starts at 0 in the map, so its first
        // attempt is number 1.
        const int attempt = ++m_attempts[kind];
        return fail_kind == kind && attempt == fail_on;
    }
    FakeWidget& add(WidgetKind kind, platform::ControlTag tag, platform::Rect place)
    {
        // Appending to a deque leaves references to existing elements valid, which the control
        // objects rely on for as long as they live.
        FakeWidget& w = widgets.emplace_back();
        w.kind = kind;
        w.tag = tag;
        w.place = place;
        return w;
    }
    // Logs, for example, "create_button 0x00000005", or just "create_window" for a window. The
    // hook then runs while the caller has not yet received the object, which lets a test raise
    // events in the middle of a create call.
    void created(FakeWidget& w, std::string_view what)
    {
        calls.push_back(std::string("create_") + std::string(what) + (w.kind == WidgetKind::Window ? "" : " " + hex(w.tag)));
        if (after_create)
            after_create(w);
    }
    void move_focus(std::optional<platform::ControlTag> tag)
    {
        // Updated before the listener is called, so a listener that looks at the platform sees the
        // new focus.
        focused = tag;
        if (report_focus_moves) {
            // Only the newest living window hears of the move; with no living window the change
            // goes unreported.
            for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
                if (it->kind == WidgetKind::Window && it->alive) {
                    it->window_listener->on_focus_moved(tag);
                    break;
                }
        }
    }
    platform::WindowListener& live_window_listener()
    {
        FakeWidget& w = window();
        if (!w.alive)
            throw std::runtime_error("the window is gone");
        return *w.window_listener;
    }

    std::map<WidgetKind, int> m_attempts;
    // Empty until the first post_quit; later codes do not replace it.
    std::optional<int> m_quit;
};

// The base is a parameter so that plain controls and the tab control share one implementation of
// showing, hiding and focusing.
template <class Base>
class FakeControlOf : public Base {
public:
    FakeControlOf(FakePlatform& fake, FakeWidget& widget) : m_fake(fake), m_widget(widget) {}
    ~FakeControlOf() override { m_fake.deleted(m_widget); }
    void set_shown(bool shown) override { m_fake.shown_changed(m_widget, shown); }
    // Reflects only the control's own flag; the state of its tab control or window plays no part.
    bool is_shown() const override { return m_widget.shown; }
    void focus() override { m_fake.focus_request(m_widget); }

protected:
    FakePlatform& m_fake;
    FakeWidget& m_widget;
};

class FakeTabControl final : public FakeControlOf<platform::TabControl> {
public:
    using FakeControlOf::FakeControlOf;
    int current_page() const override { return m_widget.page; }
    // As with a toolkit's own notebook, a page selected by the program is not reported back.
    void select_page(int page) override
    {
        m_fake.calls.push_back("select_page " + std::to_string(page));
        m_widget.page = page;
    }
};

// destroy() ends the window but not this object, which stays usable until its owner deletes it,
// just as the record does.
class FakeWindow final : public platform::Window {
public:
    FakeWindow(FakePlatform& fake, FakeWidget& widget) : m_fake(fake), m_widget(widget) {}
    ~FakeWindow() override { m_fake.deleted(m_widget); }
    void show() override { m_fake.window_shown(m_widget); }
    void place(int x, int y, platform::Size outer) override
    {
        m_fake.calls.push_back("place " + std::to_string(x) + " " + std::to_string(y));
        m_widget.placed_at = {x, y};
        // Replaces the size given at creation, so outer holds the last one requested.
        m_widget.outer = outer;
    }
    void destroy() override { m_fake.window_destroyed(m_widget); }

private:
    FakePlatform& m_fake;
    FakeWidget& m_widget;
};

inline std::unique_ptr<platform::Window> FakePlatform::create_window(const platform::WindowOptions& request,
                                                                     platform::WindowListener& listener)
{
    // Checked before anything is recorded, so a failed creation leaves no widget and no log entry,
    // only a higher attempt count. The other create functions do the same.
    if (fails(WidgetKind::Window))
        return nullptr;
    FakeWidget& w = add(WidgetKind::Window, 0, {});
    w.text = request.title;
    w.outer = request.outer;
    for (auto icon : request.icons)
        w.icons.emplace_back(icon.begin(), icon.end());
    w.window_listener = &listener;
    // Built before created() runs the test's hook. If that hook throws, this local owner is
    // destroyed and marks the record as dead, so no record is left alive without an object.
    auto window = std::make_unique<FakeWindow>(*this, w);
    created(w, "window");
    return window;
}

// The parent window is not recorded, so the fake carries nothing over from a parent to its
// children: hiding or deleting one leaves the others' records unchanged.
inline std::unique_ptr<platform::TabControl> FakePlatform::create_tab_control(platform::Window&,
                                                                              const platform::TabOptions& request,
                                                                              platform::TabListener& listener)
{
    if (fails(WidgetKind::Tab))
        return nullptr;
    FakeWidget& w = add(WidgetKind::Tab, request.tag, request.place);
    for (auto caption : request.captions)
        w.captions.emplace_back(caption);
    // A new tab control starts on page 1, and the listener is not called for it.
    w.page = 1;
    w.tab_listener = &listener;
    auto control = std::make_unique<FakeTabControl>(*this, w);
    created(w, "tab");
    return control;
}

inline std::unique_ptr<platform::Control> FakePlatform::create_web_view(platform::TabControl&,
                                                                        const platform::WebViewOptions& request,
                                                                        platform::WebViewListener& listener)
{
    if (fails(WidgetKind::WebView))
        return nullptr;
    FakeWidget& w = add(WidgetKind::WebView, request.tag, request.place);
    w.text = request.start_address;
    w.enabled = request.enabled;
    w.text_size = request.text_size;
    w.silent = request.silent;
    w.web_listener = &listener;
    auto control = std::make_unique<FakeControlOf<platform::Control>>(*this, w);
    created(w, "web_view");
    return control;
}

inline std::unique_ptr<platform::Control> FakePlatform::create_button(platform::TabControl&,
                                                                      const platform::ButtonOptions& request,
                                                                      platform::ButtonListener& listener)
{
    if (fails(WidgetKind::Button))
        return nullptr;
    FakeWidget& w = add(WidgetKind::Button, request.tag, request.place);
    w.text = request.caption;
    // A control created as disabled refuses focus: focus_request logs the request but does not
    // move the focus.
    w.enabled = request.enabled;
    w.button_listener = &listener;
    auto control = std::make_unique<FakeControlOf<platform::Control>>(*this, w);
    created(w, "button");
    return control;
}

inline std::unique_ptr<platform::Control> FakePlatform::create_picture_box(platform::TabControl&,
                                                                           const platform::PictureOptions& request)
{
    if (fails(WidgetKind::PictureBox))
        return nullptr;
    FakeWidget& w = add(WidgetKind::PictureBox, request.tag, request.place);
    w.description = request.description;
    // Held through a shared pointer, so a test can still read the picture from the record after
    // the control is deleted.
    w.picture = request.picture;
    auto control = std::make_unique<FakeControlOf<platform::Control>>(*this, w);
    created(w, "picture_box");
    return control;
}

inline std::unique_ptr<platform::Control> FakePlatform::create_label(platform::TabControl&,
                                                                     const platform::LabelOptions& request)
{
    if (fails(WidgetKind::Label))
        return nullptr;
    FakeWidget& w = add(WidgetKind::Label, request.tag, request.place);
    w.text = request.text;
    auto control = std::make_unique<FakeControlOf<platform::Control>>(*this, w);
    created(w, "label");
    return control;
}

// An event sink that keeps every event and answers as the test tells it.
class RecordingSink final : public EventSink {
public:
    std::vector<Event> events;
    std::vector<WindowNumber> destroyed;
    // May stay empty, in which case every event gets a default Answer.
    std::function<Answer(const Event&)> answer;

    Answer raise_event(const Event& event) override
    {
        // Stored before the answer is worked out, so the test's function can already find the
        // current event at the back of events.
        events.push_back(event);
        return answer ? answer(event) : Answer{};
    }
    void window_destroyed(WindowNumber window) override { destroyed.push_back(window); }

    std::size_t count(ControlNumber control, EventIndex index) const
    {
        // Compares only the control and the index, so events that differ in other ways are counted
        // together.
        return static_cast<std::size_t>(std::ranges::count_if(
            events, [&](const Event& e) { return e.control == control && e.index == index; }));
    }
};

} // namespace quendal::testing
