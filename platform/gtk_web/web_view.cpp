// The view controller's life and its navigation: what the engine reports of a
// page's loading, turned into the listener's calls and the start order's steps.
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

// Progress arrives as a fraction; events carry whole percent of a maximum.
constexpr std::int64_t progress_scale = 1'000'000;

// The one piece of data a view carries: the way back from the engine's objects
// that name only the view (a download) to the controller. It owns nothing.
constexpr const char* controller_key = "quendal-view-controller";

} // namespace

void StartQueue::apply(const platform::StartOrder<ViewController*>::Step& step)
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

std::unique_ptr<ViewController> ViewController::make_page(EngineShared& shared, WebKitWebContext* context,
                                                          const platform::WebViewOptions& options,
                                                          platform::WebViewListener& listener)
{
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    if (!view)
        return nullptr;
    std::unique_ptr<ViewController> controller(new ViewController(shared, view, &listener, options.silent, {}));
    controller->m_starts = &shared.starts;
    shared.pages.push_back(controller.get());
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    const double factor = text_factor[static_cast<std::size_t>(std::clamp(options.text_size, 0, 4))];
    const auto scaled = [factor](guint size) { return static_cast<guint>(std::lround(size * factor)); };
    webkit_settings_set_default_font_size(settings, scaled(webkit_settings_get_default_font_size(settings)));
    webkit_settings_set_default_monospace_font_size(settings,
                                                    scaled(webkit_settings_get_default_monospace_font_size(settings)));
    if (!options.start_address.empty()) {
        shared.starts.join(*controller);
        webkit_web_view_load_uri(view, std::string(options.start_address).c_str());
    }
    return controller;
}

ViewController::ViewController(EngineShared& shared, WebKitWebView* view, platform::WebViewListener* listener,
                               bool silent, GObjectPtr<GtkWidget> popup_window)
    : m_shared(shared), m_view(GObjectPtr<WebKitWebView>::sink(view)), m_listener(listener), m_silent(silent),
      m_popup_window(std::move(popup_window))
{
    g_object_set_data(G_OBJECT(view), controller_key, this);
    apply_common_settings(view);
    connect_view();
    watch_hangs();
    m_shared.network.join(*this);
}

// Every signal of the view, and of what belongs to it for good, is connected
// here, one handler per signal; handlers that do several things say in which
// order and why.
void ViewController::connect_view()
{
    auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
        m_connections.push_back(SignalConnection::connect(instance, signal, callback, this));
    };
    WebKitWebView* view = m_view.get();
    connect(view, "decide-policy", G_CALLBACK(on_decide_policy));
    connect(view, "load-changed", G_CALLBACK(on_load_changed));
    connect(view, "load-failed", G_CALLBACK(on_load_failed));
    connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls));
    connect(view, "notify::title", G_CALLBACK(on_title));
    connect(view, "create", G_CALLBACK(on_create));
    connect(view, "button-press-event", G_CALLBACK(on_input));
    connect(view, "key-press-event", G_CALLBACK(on_input));
    connect(view, "scroll-event", G_CALLBACK(on_scroll));
    connect(view, "context-menu", G_CALLBACK(on_context_menu));
    connect(view, "script-dialog", G_CALLBACK(on_script_dialog));
    connect(view, "print", G_CALLBACK(on_print));
    connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated));
    connect(view, "user-message-received", G_CALLBACK(on_user_message));
    connect(view, "enter-fullscreen", G_CALLBACK(on_enter_full_screen));
    connect(view, "leave-fullscreen", G_CALLBACK(on_leave_full_screen));
    connect(view, "parent-set", G_CALLBACK(on_parent_set));
    // Only this signal says the network came back: some of the desktop's monitors emit no "network-changed".
    connect(g_network_monitor_get_default(), "notify::network-available", G_CALLBACK(on_network_changed));
    connect(view, "mouse-target-changed", G_CALLBACK(on_mouse_target));
    connect(view, "leave-notify-event", G_CALLBACK(on_pointer_left));
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    connect(finder, "found-text", G_CALLBACK(on_found_text));
    connect(finder, "failed-to-find-text", G_CALLBACK(on_failed_to_find));
    if (m_listener) {
        connect(view, "notify::estimated-load-progress", G_CALLBACK(on_loading_progress));
        connect(webkit_web_view_get_back_forward_list(view), "changed", G_CALLBACK(on_history_changed));
    }
    if (m_popup_window) {
        connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show));
        connect(view, "close", G_CALLBACK(on_close));
        connect(m_popup_window.get(), "destroy", G_CALLBACK(on_popup_window_destroyed));
    }
}

ViewController::~ViewController()
{
    *m_alive = false;
    // First of all, nothing of the view's reaches this object any more, whatever
    // the steps below set off; a probe's answer still on its way included.
    m_connections.clear();
    m_main_document_whole.disconnect();
    m_shared.network.leave(*this);
    g_cancellable_cancel(m_probes.get());
    m_home_destroyed.disconnect();
    m_full_screen_connections.clear();
    m_print_dialog_connections.clear();
    std::erase(m_shared.pages, this);
    g_object_set_data(G_OBJECT(m_view.get()), controller_key, nullptr);
    // A view that goes before its turn starts nothing, and holds nobody back.
    if (auto held = std::move(m_held_start))
        webkit_policy_decision_ignore(held.get());
    if (m_starts)
        m_starts->destroyed(*this);
    // The full-screen window exists only for the view, which is in it now.
    if (auto window = std::move(m_full_screen))
        gtk_widget_destroy(window.get());
    // A print dialog of a page that is gone has nothing to print.
    if (auto dialog = std::move(m_print_dialog))
        gtk_widget_destroy(dialog.get());
}

ViewController* ViewController::of(WebKitWebView* view)
{
    return static_cast<ViewController*>(g_object_get_data(G_OBJECT(view), controller_key));
}

void ViewController::release_start()
{
    if (auto held = std::move(m_held_start))
        webkit_policy_decision_use(held.get());
}

template <typename F> bool ViewController::tell(F&& call)
{
    const std::shared_ptr<bool> alive = m_alive;
    call(*m_listener);
    return *alive;
}

gboolean ViewController::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. A user's gesture is the user acting on the page even when the navigation
    //    is then refused or held: the click happened, and what the page does on
    //    it right after (a download) is the user's doing.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (webkit_navigation_action_is_user_gesture(action))
            controller->user_acted();
    }
    // 2. A page's own document past the size limit is refused before the
    //    engine takes it in, and a page of ours says why.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!controller->too_large(response))
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    // 3. The listener's word before the start order's: a navigation it refuses
    //    never starts, so it must not be held, nor hold later views back.
    if (controller->m_listener) {
        bool go = false;
        if (!controller->tell([&](platform::WebViewListener& listener) { go = listener.on_about_to_navigate(); })) {
            webkit_policy_decision_ignore(decision); // the view went while the listener was asked
            return TRUE;
        }
        if (!go) {
            webkit_policy_decision_ignore(decision);
            if (controller->m_starts)
                controller->m_starts->refused(*controller);
            return TRUE;
        }
    }
    // 4. A later view's first navigation waits for the views before it.
    if (controller->m_starts && controller->m_starts->hold(*controller)) {
        controller->m_held_start = GObjectPtr<WebKitPolicyDecision>::share(decision);
        return TRUE;
    }
    return FALSE; // the engine's own decision
}

void ViewController::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. A new document starts with a fresh dialog count and its site's zoom
    //    level, before anything reacts to it.
    if (event == WEBKIT_LOAD_COMMITTED) {
        controller->m_dialogs.navigated();
        controller->apply_site_zoom();
    }
    // 2. Any document but our error page means the user has moved on: nothing to retry any more.
    if (event == WEBKIT_LOAD_COMMITTED && !std::exchange(controller->m_error_page_loading, false))
        controller->m_failed.moved_on();
    // 3. Where the main document stands, should the network process be ended now.
    controller->follow_main_document(event);
    // 4. A redirect or a committed page both mean that the first request got its
    //    answer: the next view goes now, not after whatever the listener does.
    if (event != WEBKIT_LOAD_STARTED && controller->m_starts)
        controller->m_starts->through(*controller);
    // 5. The listener last: what it sets off may destroy the view and this
    //    controller with it, so nothing of ours runs after it.
    if (!controller->m_listener)
        return;
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        controller->m_listener->on_loading_started();
        break;
    case WEBKIT_LOAD_COMMITTED:
        controller->m_listener->on_navigation_done();
        break;
    case WEBKIT_LOAD_FINISHED:
        if (controller->tell([](platform::WebViewListener& listener) { listener.on_loading_done(); }))
            controller->m_listener->on_document_ready();
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    }
}

void ViewController::on_loading_progress(WebKitWebView* view, GParamSpec*, gpointer self)
{
    const double fraction = webkit_web_view_get_estimated_load_progress(view);
    static_cast<ViewController*>(self)->m_listener->on_loading_progress(static_cast<std::int64_t>(fraction * progress_scale),
                                                                progress_scale);
}

void ViewController::on_title(WebKitWebView* view, GParamSpec*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // A window that a page opened is named after its page.
    if (controller->m_popup_window) {
        const char* title = webkit_web_view_get_title(view);
        if (!title || !*title)
            title = webkit_web_view_get_uri(view);
        gtk_window_set_title(GTK_WINDOW(controller->m_popup_window.get()), title ? title : "");
    }
    if (controller->m_listener)
        controller->m_listener->on_title_changed();
}

void ViewController::on_mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. Ours first: the listener may destroy this controller.
    controller->show_link(hit);
    // 2. The listener's status text.
    if (controller->m_listener)
        controller->m_listener->on_status_text_changed();
}

void ViewController::on_history_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    WebKitWebView* view = controller->m_view.get();
    const bool back = webkit_web_view_can_go_back(view);
    const bool forward = webkit_web_view_can_go_forward(view);
    using Command = platform::WebViewListener::Command;
    if (forward != controller->m_can_go_forward) {
        controller->m_can_go_forward = forward;
        if (!controller->tell([&](platform::WebViewListener& l) { l.on_command_state_changed(Command::Forward, forward); }))
            return;
    }
    if (back != controller->m_can_go_back) {
        controller->m_can_go_back = back;
        controller->m_listener->on_command_state_changed(Command::Back, back);
    }
}

GtkWidget* ViewController::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. Ours before the listener's: a flood of requests never reaches it.
    const auto open_now = static_cast<int>(controller->m_shared.popups.size());
    if (!platform::may_open_window(controller->m_window_grant, g_get_monotonic_time(), open_now))
        return nullptr;
    // 2. The listener's word.
    if (controller->m_listener) {
        bool open = false;
        if (!controller->tell([&](platform::WebViewListener& listener) { open = listener.on_about_to_open_window(); }) || !open)
            return nullptr;
    }
    // 3. The view's own page stays as it is; the new one gets a window of its own.
    return controller->open_popup();
}

} // namespace quendal::gtk
