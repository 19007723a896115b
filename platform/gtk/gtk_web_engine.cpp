// The web-engine module: WebKitGTK views and the translation of their signals.
// Built as a module of its own so that the program itself never links the engine.
#include "platform/gtk/gtk_web_engine.h"
#include "platform/gtk/gtk_web_engine_internal.h"

#include <gmodule.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quendal::gtk {
namespace {

// Text size steps as text-only zoom factors. Text zoom keeps a page's layout and
// pictures as the site drew them and changes only what the user asked for: the
// size of the text. Step 2 is the engine's usual size.
constexpr std::array<double, 5> text_zoom = {0.7, 0.85, 1.0, 1.15, 1.3};

// Progress arrives as a fraction; events carry whole percent of a maximum.
constexpr std::int64_t progress_scale = 1'000'000;

// Views start their pages in the order they were made. Each view has a web
// process of its own, and a later view's process could reach the network
// first; so every view begins loading at once, but a later view's first
// request waits at its navigation decision until the previous view's first
// request has been answered (or has failed, or was refused, or its process
// ended, or a few seconds have passed). Its web process starts in the
// meantime, so the wait costs it little.
class StartOrder {
public:
    void start(WebKitWebView* view, const char* address)
    {
        if (m_gate)
            m_waiting.push_back({WEBKIT_WEB_VIEW(g_object_ref(view)), nullptr});
        else
            open_gate_on(view);
        webkit_web_view_load_uri(view, address);
    }

    // A view's navigation was refused: it will not start, so it holds nobody back.
    void refused(WebKitWebView* view)
    {
        if (view == m_gate)
            pass();
    }

    // Keeps `decision` when it is the first one of a view that must still wait.
    bool hold(WebKitWebView* view, WebKitPolicyDecision* decision)
    {
        for (Waiting& waiting : m_waiting) {
            if (waiting.view == view && !waiting.decision) {
                waiting.decision = WEBKIT_POLICY_DECISION(g_object_ref(decision));
                return true;
            }
        }
        return false;
    }

private:
    struct Waiting {
        WebKitWebView* view;
        WebKitPolicyDecision* decision; // null until the view's first navigation asks
    };

    static void release(Waiting& waiting)
    {
        if (waiting.decision) {
            webkit_policy_decision_use(waiting.decision);
            g_object_unref(waiting.decision);
        }
        g_object_unref(waiting.view);
    }

    void open_gate_on(WebKitWebView* view)
    {
        m_gate = WEBKIT_WEB_VIEW(g_object_ref(view));
        m_answered = g_signal_connect(view, "load-changed", G_CALLBACK(on_gate_load), this);
        m_failed = g_signal_connect(view, "load-failed", G_CALLBACK(on_gate_failed), this);
        m_ended = g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_gate_process_ended), this);
        m_timeout = g_timeout_add(gate_timeout_ms, on_gate_timeout, this);
    }

    void close_gate()
    {
        if (!m_gate)
            return;
        g_signal_handler_disconnect(m_gate, m_answered);
        g_signal_handler_disconnect(m_gate, m_failed);
        g_signal_handler_disconnect(m_gate, m_ended);
        if (m_timeout)
            g_source_remove(m_timeout);
        m_timeout = 0;
        g_object_unref(std::exchange(m_gate, nullptr));
    }

    // The gate's view is through: the next view may go, and is the gate for the rest.
    void pass()
    {
        close_gate();
        if (m_waiting.empty())
            return;
        Waiting next = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        open_gate_on(next.view);
        release(next);
    }

    // A redirect or a committed page both mean that the first request got its answer.
    static void on_gate_load(WebKitWebView*, WebKitLoadEvent event, gpointer self)
    {
        if (event != WEBKIT_LOAD_STARTED)
            static_cast<StartOrder*>(self)->pass();
    }
    static void on_gate_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
    {
        static_cast<StartOrder*>(self)->pass();
    }
    static gboolean on_gate_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self)
    {
        static_cast<StartOrder*>(self)->pass();
        return FALSE;
    }
    static gboolean on_gate_timeout(gpointer self)
    {
        auto* order = static_cast<StartOrder*>(self);
        order->m_timeout = 0;
        order->pass();
        return G_SOURCE_REMOVE;
    }

    // Only a safety net: a page that neither answers nor fails for this long.
    static constexpr guint gate_timeout_ms = 5000;
    WebKitWebView* m_gate = nullptr;
    gulong m_answered = 0;
    gulong m_failed = 0;
    gulong m_ended = 0;
    guint m_timeout = 0;
    std::vector<Waiting> m_waiting;
};

struct ViewState {
    platform::WebViewListener* listener = nullptr;
    StartOrder* starts = nullptr;
    bool can_go_back = false;
    bool can_go_forward = false;
};

ViewState* state_of(gpointer view)
{
    return static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), "quendal-view-state"));
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data)
{
    auto* state = static_cast<ViewState*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    if (!state->listener->on_about_to_navigate()) {
        webkit_policy_decision_ignore(decision);
        if (state->starts)
            state->starts->refused(view);
        return TRUE;
    }
    if (state->starts && state->starts->hold(view, decision))
        return TRUE; // answered when the earlier views' loads are under way
    return FALSE;    // the engine's own decision
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* listener = static_cast<ViewState*>(data)->listener;
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        listener->on_loading_started();
        break;
    case WEBKIT_LOAD_COMMITTED:
        listener->on_navigation_done();
        break;
    case WEBKIT_LOAD_FINISHED:
        listener->on_loading_done();
        listener->on_document_ready();
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    }
}

void on_loading_progress(WebKitWebView* view, GParamSpec*, gpointer data)
{
    const double fraction = webkit_web_view_get_estimated_load_progress(view);
    static_cast<ViewState*>(data)->listener->on_loading_progress(static_cast<std::int64_t>(fraction * progress_scale),
                                                         progress_scale);
}

void on_title(WebKitWebView*, GParamSpec*, gpointer data) { static_cast<ViewState*>(data)->listener->on_title_changed(); }

void on_mouse_target(WebKitWebView*, WebKitHitTestResult*, guint, gpointer data)
{
    static_cast<ViewState*>(data)->listener->on_status_text_changed();
}

void on_history_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer view)
{
    auto* state = state_of(view);
    if (!state)
        return;
    const bool back = webkit_web_view_can_go_back(WEBKIT_WEB_VIEW(view));
    const bool forward = webkit_web_view_can_go_forward(WEBKIT_WEB_VIEW(view));
    using Command = platform::WebViewListener::Command;
    if (forward != state->can_go_forward) {
        state->can_go_forward = forward;
        state->listener->on_command_state_changed(Command::Forward, forward);
    }
    if (back != state->can_go_back) {
        state->can_go_back = back;
        state->listener->on_command_state_changed(Command::Back, back);
    }
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer data)
{
    // The view's own page stays as it is; the new one gets a window of its own.
    if (!static_cast<ViewState*>(data)->listener->on_about_to_open_window())
        return nullptr;
    return open_page_window(view);
}

class WebKitEngine final : public WebEngine {
public:
    explicit WebKitEngine(const WebEngineSetup& setup) : m_context(make_web_context(setup)) {}

    GtkWidget* create_view(const platform::WebViewOptions& options, platform::WebViewListener& listener) override
    {
        GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, nullptr));
        if (!widget)
            return nullptr;
        auto* view = WEBKIT_WEB_VIEW(widget);
        auto* state = new ViewState{&listener, &m_starts};
        g_object_set_data_full(G_OBJECT(view), "quendal-view-state", state,
                               [](gpointer p) { delete static_cast<ViewState*>(p); });
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
        g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(on_loading_progress), state);
        g_signal_connect(view, "notify::title", G_CALLBACK(on_title), state);
        g_signal_connect(view, "mouse-target-changed", G_CALLBACK(on_mouse_target), state);
        g_signal_connect(view, "create", G_CALLBACK(on_create), state);
        g_signal_connect_object(webkit_web_view_get_back_forward_list(view), "changed",
                                G_CALLBACK(on_history_changed), view, G_CONNECT_DEFAULT);

        guard_view(view, options.silent);
        apply_common_settings(view);
        support_full_screen(view);

        // The engine has no offline mode, so the offline flag asks for nothing here.
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_zoom_text_only(settings, TRUE);
        webkit_web_view_set_zoom_level(view, text_zoom[static_cast<std::size_t>(std::clamp(options.text_size, 0, 4))]);
        if (!options.start_address.empty())
            m_starts.start(view, std::string(options.start_address).c_str());
        return widget;
    }

private:
    WebKitWebContext* m_context; // lives as long as the process
    StartOrder m_starts;
};

} // namespace

void apply_common_settings(WebKitWebView* view)
{
    // Without a GPU the engine's GL compositing runs on the CPU and costs several
    // times what plain software drawing does, video above all.
    static const bool has_gpu = [] {
        g_autoptr(GDir) dri = g_dir_open("/dev/dri", 0, nullptr);
        if (!dri)
            return false;
        while (const char* name = g_dir_read_name(dri))
            if (g_str_has_prefix(name, "renderD"))
                return true;
        return false;
    }();
    if (!has_gpu)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace quendal::gtk

extern "C" G_MODULE_EXPORT quendal::gtk::WebEngine* quendal_web_engine(const quendal::gtk::WebEngineSetup& setup)
{
    static quendal::gtk::WebKitEngine engine(setup);
    return &engine;
}
