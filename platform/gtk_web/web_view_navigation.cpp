// A page's navigation as its listener hears it: the start order among the pages' views,
// the history's back and forward, the load's progress and the page's title.
#include "platform/gtk_web/view_part.h"

namespace quendal::gtk {
namespace {

// Progress arrives as a fraction; events carry whole percent of a maximum.
constexpr std::int64_t progress_scale = 1'000'000;

class NavigationPart final : public ViewPart, StartClient {
public:
    explicit NavigationPart(ViewContext& context) : m_context(context)
    {
        // A window that a page opened keeps no start order and has no listener.
        if (!context.listener())
            return;
        m_starts = &context.shared().starts;
        m_starts->join(*this);
        WebKitWebView* view = context.view();
        auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
            m_connections.push_back(SignalConnection::connect(instance, signal, callback, this));
        };
        connect(view, "notify::estimated-load-progress", G_CALLBACK(on_loading_progress));
        connect(view, "notify::title", G_CALLBACK(on_title));
        connect(webkit_web_view_get_back_forward_list(view), "changed", G_CALLBACK(on_history_changed));
    }

    ~NavigationPart() override
    {
        m_connections.clear();
        // A view that goes before its turn starts nothing, and holds nobody back.
        if (auto held = std::move(m_held_start))
            webkit_policy_decision_ignore(held.get());
        if (m_starts)
            m_starts->destroyed(*this);
    }

    bool hold_navigation(WebKitPolicyDecision* decision) override
    {
        if (!m_starts || !m_starts->hold(*this))
            return false;
        m_held_start = GObjectPtr<WebKitPolicyDecision>::share(decision);
        return true;
    }
    void first_answer() override
    {
        if (m_starts)
            m_starts->through(*this);
    }
    void navigation_refused() override
    {
        if (m_starts)
            m_starts->refused(*this);
    }
    void release_start() override
    {
        if (auto held = std::move(m_held_start))
            webkit_policy_decision_use(held.get());
    }

private:
    static void on_loading_progress(WebKitWebView* view, GParamSpec*, gpointer self)
    {
        const double fraction = webkit_web_view_get_estimated_load_progress(view);
        static_cast<NavigationPart*>(self)->m_context.listener()->on_loading_progress(
            static_cast<std::int64_t>(fraction * progress_scale), progress_scale);
    }
    static void on_title(WebKitWebView*, GParamSpec*, gpointer self)
    {
        static_cast<NavigationPart*>(self)->m_context.listener()->on_title_changed();
    }
    static void on_history_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer self)
    {
        auto* part = static_cast<NavigationPart*>(self);
        WebKitWebView* view = part->m_context.view();
        const bool back = webkit_web_view_can_go_back(view);
        const bool forward = webkit_web_view_can_go_forward(view);
        using Command = platform::WebViewListener::Command;
        if (forward != part->m_can_go_forward) {
            part->m_can_go_forward = forward;
            if (!part->m_context.tell([&](platform::WebViewListener& l) { l.on_command_state_changed(Command::Forward, forward); }))
                return;
        }
        if (back != part->m_can_go_back) {
            part->m_can_go_back = back;
            part->m_context.listener()->on_command_state_changed(Command::Back, back);
        }
    }

    ViewContext& m_context;
    StartQueue* m_starts = nullptr; // a page's view only
    GObjectPtr<WebKitPolicyDecision> m_held_start;
    bool m_can_go_back = false;
    bool m_can_go_forward = false;
    std::vector<SignalConnection> m_connections;
};

} // namespace

std::unique_ptr<ViewPart> make_navigation_part(ViewContext& context)
{
    return std::make_unique<NavigationPart>(context);
}

} // namespace quendal::gtk
