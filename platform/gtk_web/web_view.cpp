// The view's owner: its life, its parts, and the engine's signals that more than one part follows.
#include "platform/gtk_web/web_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace quendal::gtk {
namespace {

// Text size steps as factors of the text's size. They scale the engine's default
// font sizes and so keep a page's layout and pictures as the site drew them; the
// engine's one zoom factor is the whole page's, which the user sets on top with
// the zoom keys. Step 2 is the engine's usual size.
constexpr std::array<double, 5> text_factor = {0.7, 0.85, 1.0, 1.15, 1.3};

// The one piece of data a view carries: the way back from the engine's objects
// that name only the view (a download) to its owner. It owns nothing.
constexpr const char* owner_key = "quendal-view-owner";

} // namespace

void StartQueue::apply(const platform::StartOrder<StartClient*>::Step& step)
{
    if (step.gate_moved)
        m_timeout = m_order.gate() ? Timeout::start(timeout_ms, on_timeout, this) : Timeout{};
    if (step.release)
        (*step.release)->release_start();
}

void StartQueue::on_timeout(gpointer self)
{
    auto* queue = static_cast<StartQueue*>(self);
    queue->apply(queue->m_order.timed_out());
}

std::unique_ptr<ViewOwner> ViewOwner::make_page(EngineShared& shared, WebKitWebContext* context,
                                                const platform::WebViewOptions& options,
                                                platform::WebViewListener& listener)
{
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    if (!view)
        return nullptr;
    std::unique_ptr<ViewOwner> owner(new ViewOwner(shared, view, &listener, options.silent, nullptr));
    shared.pages.push_back(owner.get());
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    const double factor = text_factor[static_cast<std::size_t>(std::clamp(options.text_size, 0, 4))];
    const auto scaled = [factor](guint size) { return static_cast<guint>(std::lround(size * factor)); };
    webkit_settings_set_default_font_size(settings, scaled(webkit_settings_get_default_font_size(settings)));
    webkit_settings_set_default_monospace_font_size(settings,
                                                    scaled(webkit_settings_get_default_monospace_font_size(settings)));
    // A page's view joins the start order as it is made; one that loads nothing
    // holds nobody back, as if its first navigation had been refused.
    if (options.start_address.empty())
        owner->m_context.each([](ViewPart& part) { part.navigation_refused(); });
    else
        webkit_web_view_load_uri(view, std::string(options.start_address).c_str());
    return owner;
}

std::unique_ptr<ViewOwner> ViewOwner::make_popup(EngineShared& shared, WebKitWebView* view, GtkWidget* window)
{
    return std::unique_ptr<ViewOwner>(new ViewOwner(shared, view, nullptr, false, window));
}

ViewOwner::ViewOwner(EngineShared& shared, WebKitWebView* view, platform::WebViewListener* listener, bool silent,
                     GtkWidget* popup_window)
    : m_view(GObjectPtr<WebKitWebView>::sink(view)), m_popup_window(GObjectPtr<GtkWidget>::share(popup_window)),
      m_context(shared, view, listener, silent, popup_window, m_parts)
{
    g_object_set_data(G_OBJECT(view), owner_key, this);
    apply_common_settings(view);
    connect_view();
    attach_parts();
}

// One line per behaviour. The order here is no order of steps: where the steps
// of a report have an order, page_steps.h has it. The parts go in the reverse
// order, each disconnecting its own first: the four whose going sets something
// off (the held start, the full-screen window, the print and save dialogs) go
// last, once nothing of the others can run.
void ViewOwner::attach_parts()
{
    m_parts.push_back(make_print_part(m_context));
    m_parts.push_back(make_downloads_part(m_context));
    m_parts.push_back(make_full_screen_part(m_context));
    m_parts.push_back(make_navigation_part(m_context));
    m_parts.push_back(make_error_part(m_context));
    m_parts.push_back(make_dialogs_part(m_context));
    m_parts.push_back(make_browse_part(m_context));
    m_parts.push_back(make_zoom_part(m_context));
    m_parts.push_back(make_find_part(m_context));
    m_parts.push_back(make_link_bubble_part(m_context));
    m_parts.push_back(make_windows_part(m_context));
    m_parts.push_back(make_hangs_part(m_context));
    m_parts.push_back(make_limits_part(m_context));
    m_parts.push_back(make_parking_part(m_context));
    m_parts.push_back(make_window_state_part(m_context));
}

// The signals that several parts follow, or whose handling has an order of
// steps, are connected here, once each; every other signal is its part's own.
void ViewOwner::connect_view()
{
    auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
        m_connections.push_back(SignalConnection::connect(instance, signal, callback, this));
    };
    WebKitWebView* view = m_view.get();
    connect(view, "decide-policy", G_CALLBACK(on_decide_policy));
    connect(view, "load-changed", G_CALLBACK(on_load_changed));
    connect(view, "load-failed", G_CALLBACK(on_load_failed));
    connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated));
    connect(view, "create", G_CALLBACK(on_create));
    connect(view, "button-press-event", G_CALLBACK(on_input));
    connect(view, "key-press-event", G_CALLBACK(on_input));
    connect(view, "context-menu", G_CALLBACK(on_context_menu));
    connect(view, "mouse-target-changed", G_CALLBACK(on_mouse_target));
    connect(view, "parent-set", G_CALLBACK(on_parent_set));
}

ViewOwner::~ViewOwner()
{
    // First of all, nothing of the view's reaches this object or its parts any
    // more, whatever the steps below set off: the parts hear nothing more, and
    // each disconnects its own as it goes, before anything else of it.
    m_context.end();
    m_connections.clear();
    EngineShared& shared = m_context.shared();
    std::erase(shared.pages, this);
    g_object_set_data(G_OBJECT(m_view.get()), owner_key, nullptr);
    while (!m_parts.empty())
        m_parts.pop_back();
    // The last page's going is the program's end: the sites' levels are kept now.
    if (m_context.listener() && shared.pages.empty())
        shared.zoom.flush();
}

ViewOwner* ViewOwner::of(WebKitWebView* view)
{
    return static_cast<ViewOwner*>(g_object_get_data(G_OBJECT(view), owner_key));
}

void ViewOwner::page_windows_changed() const
{
    m_context.each([](ViewPart& part) { part.page_windows_changed(); });
}

gboolean ViewOwner::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                    gpointer self)
{
    auto& context = static_cast<ViewOwner*>(self)->m_context;
    // 1. The menu's "open in a new window" is the user's choice too.
    context.user_gave_input();
    // 2. The engine's entries stay; the parts add theirs.
    context.each([&](ViewPart& part) { part.context_menu(menu, hit); });
    return FALSE;
}

void ViewOwner::on_mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self)
{
    auto& context = static_cast<ViewOwner*>(self)->m_context;
    // 1. Ours first: the listener may destroy the view and its owner.
    context.each([&](ViewPart& part) { part.pointer_target(hit); });
    // 2. The listener's status text.
    if (context.listener())
        context.listener()->on_status_text_changed();
}

// The view's home is wherever its owner's host puts it, outside full screen.
void ViewOwner::on_parent_set(GtkWidget* widget, GtkWidget*, gpointer self)
{
    auto& context = static_cast<ViewOwner*>(self)->m_context;
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent || context.full_screen() || parent == context.home())
        return;
    context.set_home(parent);
}

} // namespace quendal::gtk
