// The engine's reports whose handling has an order of steps: the order is page_steps.h's,
// and here each step is carried out by the context and the view's parts.
#include "platform/gtk_web/web_view.h"

#include <string>

namespace quendal::gtk {
namespace {

using platform::ListenerWord;

// Finished leaves the switch by its break and shares the return below, so a value outside the four
// named cases would also be read as Finished.
platform::LoadEvent load_event_of(WebKitLoadEvent event)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        return platform::LoadEvent::Started;
    case WEBKIT_LOAD_REDIRECTED:
        return platform::LoadEvent::Redirected;
    case WEBKIT_LOAD_COMMITTED:
        return platform::LoadEvent::Committed;
    case WEBKIT_LOAD_FINISHED:
        break;
    }
    return platform::LoadEvent::Finished;
}

// A load that stopped for a reason of its own, rather than being cancelled or refused on purpose.
bool cut_short(const GError* error)
{
    // No error, or one from the policy domain whatever its code, does not count as cut short. This
    // null check also lets the lines below read the error freely.
    if (!error || error->domain == WEBKIT_POLICY_ERROR)
        return false;
    // Error codes are unique only within their domain, so the domain is compared before the code.
    // G_IO_ERROR_TIMED_OUT gives true here, G_IO_ERROR_CANCELLED false.
    if (error->domain == G_IO_ERROR)
        return error->code != G_IO_ERROR_CANCELLED;
    // An error from some other domain, such as TLS, passes on the first half alone. Within the
    // network domain only the cancelled code gives false.
    return error->domain != WEBKIT_NETWORK_ERROR || error->code != WEBKIT_NETWORK_ERROR_CANCELLED;
}

// Each report's steps are carried out by one of the structs below, on the view's context. The first
// request's answer, which the start order waits for, is a step of several reports.
struct ViewSteps {
    explicit ViewSteps(ViewContext& context) : context(context) {}
    ViewContext& context;
    // Goes to the view's parts, of which NavigationPart hands it to the start queue if it has one.
    // Not virtual: the structs below have an override of the same name that forwards here.
    void start_through() const
    {
        context.each([](ViewPart& part) { part.first_answer(); });
    }
};

// Made on the stack for one report. The decision is borrowed from the signal, so a part that keeps
// it past the call must take its own reference, as NavigationPart does.
struct PolicySteps final : platform::PolicyActions, ViewSteps {
    PolicySteps(ViewContext& context, WebKitPolicyDecision* decision) : ViewSteps(context), decision(decision) {}
    WebKitPolicyDecision* decision;

    void user_acted() override { context.user_acted(); }
    bool refuse_too_large() override
    {
        // The cast fits only a decision of the Response kind, so this step must not be run for a
        // navigation or a new window.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        return context.any([&](ViewPart& part) { return part.refuse_response(response); });
    }
    // A view without a listener, such as a window that a page opened, has nobody to object, so the
    // answer is Go.
    ListenerWord listener_word() override
    {
        if (!context.listener())
            return ListenerWord::Go;
        bool go = false;
        // A false tell is Gone and not Refused: go is then no answer, and the steps after it must
        // not count on the view. If tell is true, go holds what the listener said, and false means
        // Refused.
        if (!context.tell([&](platform::WebViewListener& listener) { go = listener.on_about_to_navigate(); }))
            return ListenerWord::Gone;
        return go ? ListenerWord::Go : ListenerWord::Refused;
    }
    void start_refused() override
    {
        context.each([](ViewPart& part) { part.navigation_refused(); });
    }
    // True means a part has kept the decision: NavigationPart later uses it in release_start, or
    // ignores it when it is destroyed first. Nobody else may answer the decision after that.
    bool wait_for_turn() override
    {
        return context.any([&](ViewPart& part) { return part.hold_navigation(decision); });
    }
};

struct LoadSteps final : platform::LoadActions, ViewSteps {
    using ViewSteps::ViewSteps;
    void parts_follow(platform::LoadEvent event) override
    {
        context.each([&](ViewPart& part) { part.load_moved(event); });
    }
    // The qualified name is needed: a plain start_through() would call this override again without
    // end.
    void start_through() override { ViewSteps::start_through(); }
    bool tell(platform::LoadNews news) override
    {
        // True here means carry on, not that somebody heard the news, so a window without a
        // listener still goes through the remaining steps.
        if (!context.listener())
            return true;
        using enum platform::LoadNews;
        return context.tell([news](platform::WebViewListener& listener) {
            switch (news) {
            case LoadingStarted:
                listener.on_loading_started();
                break;
            case NavigationDone:
                listener.on_navigation_done();
                break;
            case LoadingDone:
                listener.on_loading_done();
                break;
            case DocumentReady:
                listener.on_document_ready();
                break;
            }
        });
    }
};

// The error and address belong to the signal's caller and are good only while its handler runs, so
// this struct must not outlive that call. Either the address or its text may be missing.
struct FailureSteps final : platform::FailureActions, ViewSteps {
    FailureSteps(ViewContext& context, const GError* error, const char* address)
        : ViewSteps(context), error(error), address(address)
    {
    }
    const GError* error;
    const char* address;

    void start_through() override { ViewSteps::start_through(); }
    platform::NetworkCuts::AfterFailure after_cut() override
    {
        using AfterFailure = platform::NetworkCuts::AfterFailure;
        // If no part has an answer, the failure takes its usual course.
        return context.ask<AfterFailure>([](ViewPart& part) { return part.after_cut(); })
            .value_or(AfterFailure::AsUsual);
    }
    // The address goes to the engine unchecked, so this step needs one that is neither null nor
    // empty. on_load_failed passes that fact along with the report.
    void reload_failed_address() override { webkit_web_view_load_uri(context.view(), address); }
    void show_too_large() override
    {
        context.show_error_page(platform::LoadFailure::TooLarge, address && *address ? address : "about:blank");
    }
    bool show_error_page() override
    {
        return context.any([&](ViewPart& part) { return part.show_failure(error, address); });
    }
};

struct EndSteps final : platform::ProcessEndActions, ViewSteps {
    using ViewSteps::ViewSteps;
    void start_through() override { ViewSteps::start_through(); }
    bool forget_process() override
    {
        // Asked before process_ended reaches the parts, since that call is their cue to let go of
        // what they held about the process. In the other order the answer could already be lost.
        const bool near = context.any([](ViewPart& part) { return part.ended_near_memory_limit(); });
        context.each([](ViewPart& part) { part.process_ended(); });
        return near;
    }
    bool document_was_coming() override
    {
        return context.any([](ViewPart& part) { return part.ended_with_document_coming(); });
    }
    bool reload_after_memory_end() override
    {
        // Without an answer from a part, the page is reloaded.
        return context.ask<bool>([](ViewPart& part) { return part.reload_after_memory_end(); }).value_or(true);
    }
    void show_blank() override { webkit_web_view_load_uri(context.view(), "about:blank"); }
    void show_too_large() override { context.show_error_page(platform::LoadFailure::TooLarge, address()); }
    platform::CrashPolicy::Action crash_verdict() override
    {
        using Action = platform::CrashPolicy::Action;
        return context.ask<Action>([](ViewPart& part) { return part.crash_verdict(); }).value_or(Action::Reload);
    }
    void show_gone_page() override { context.show_error_page(platform::LoadFailure::ProcessGone, address()); }
    void reload() override
    {
        // With no address to load, null or empty, the engine's own reload is used instead.
        const char* uri = webkit_web_view_get_uri(context.view());
        if (uri && *uri)
            webkit_web_view_load_uri(context.view(), uri);
        else
            webkit_web_view_reload(context.view());
    }
    // Returns a copy, because the pointer WebKit gives belongs to the view and may not survive the
    // next load, which an error page can itself bring about.
    std::string address() const
    {
        const char* uri = webkit_web_view_get_uri(context.view());
        return uri && *uri ? uri : "about:blank";
    }
};

struct WindowSteps final : platform::WindowActions, ViewSteps {
    using ViewSteps::ViewSteps;
    bool window_granted() override
    {
        // Counts the windows already open, before the one being asked for: with two open, the rule
        // is given 2, not 3. The list is the shared one, so windows opened from other views count
        // too.
        const auto open_now = static_cast<int>(context.shared().popups.size());
        return platform::may_open_window(context.window_grant(), g_get_monotonic_time(), open_now);
    }
    ListenerWord listener_word() override
    {
        if (!context.listener())
            return ListenerWord::Go;
        // Starts as false, so a window opens only on the listener's express yes. As with
        // navigation, a false tell means Gone whatever this holds.
        bool open = false;
        if (!context.tell([&](platform::WebViewListener& listener) { open = listener.on_about_to_open_window(); }))
            return ListenerWord::Gone;
        return open ? ListenerWord::Go : ListenerWord::Refused;
    }
};

struct InputSteps final : platform::InputActions, ViewSteps {
    using ViewSteps::ViewSteps;
    bool find(platform::BrowseAction action) override
    {
        return context.any([action](ViewPart& part) { return part.find(action); });
    }
    void user_gave_input() override { context.user_gave_input(); }
    void browse(platform::BrowseAction action) override
    {
        context.each([action](ViewPart& part) { part.browse(action); });
    }
};

platform::BrowseAction browse_action_of(const GdkEvent* event)
{
    if (event->type == GDK_KEY_PRESS) {
        const GdkModifierType state = static_cast<GdkModifierType>(event->key.state);
        // Only these modifiers are passed on. Caps Lock and Num Lock bits are dropped, so Ctrl
        // with Num Lock on still gives control alone: true, false, false, false.
        const platform::KeyModifiers mods{(state & GDK_CONTROL_MASK) != 0, (state & GDK_SHIFT_MASK) != 0,
                                          (state & GDK_MOD1_MASK) != 0,
                                          (state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_HYPER_MASK)) != 0};
        return platform::browse_action_for_key(event->key.keyval, mods);
    }
    // A double click's second press is a press of its own already: it would go back twice.
    if (event->type == GDK_BUTTON_PRESS)
        return platform::browse_action_for_button(event->button.button);
    // Other events end here, among them GDK_2BUTTON_PRESS, which GTK sends in addition to the
    // second plain press.
    return platform::BrowseAction::None;
}

} // namespace

gboolean ViewOwner::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self)
{
    auto& context = static_cast<ViewOwner*>(self)->m_context;
    using enum platform::PolicyKind;
    // Types not named below stay Other with no gesture. A response also keeps gesture false, since
    // it carries no navigation action to ask.
    platform::PolicyKind kind = Other;
    bool gesture = false;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        kind = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ? Navigation : NewWindow;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        gesture = webkit_navigation_action_is_user_gesture(action);
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        kind = Response;
    }
    PolicySteps act(context, decision);
    // Past this call only the decision is touched, not the context: a step may have asked the
    // listener, and the view may be gone by then.
    switch (platform::decide_policy(kind, gesture, act)) {
    case platform::PolicyVerdict::EngineDecides:
        return FALSE;
    case platform::PolicyVerdict::Ignore:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    // Returning TRUE without using or ignoring the decision leaves the load waiting until the part
    // that holds it answers. FALSE here would let the engine decide at once and break the start
    // order.
    case platform::PolicyVerdict::Held:
        break;
    }
    return TRUE;
}

void ViewOwner::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    LoadSteps act(static_cast<ViewOwner*>(self)->m_context);
    platform::load_changed(load_event_of(event), act);
}

gboolean ViewOwner::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* address, GError* error, gpointer self)
{
    FailureSteps act(static_cast<ViewOwner*>(self)->m_context, error, address);
    // For a load the user cancelled the facts are false and true: not cut short, but with an
    // address.
    const platform::FailedLoadFacts facts{cut_short(error), address && *address};
    // TRUE tells WebKit the failure is dealt with, which keeps its own error page away.
    return platform::load_failed(facts, act) == platform::FailureVerdict::Handled;
}

void ViewOwner::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self)
{
    EndSteps act(static_cast<ViewOwner*>(self)->m_context);
    using enum platform::ProcessEnd;
    // A reason other than the two named is treated as a crash.
    platform::process_ended(reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API           ? ByProgram
                            : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? MemoryLimit
                                                                                 : Crashed,
                            act);
}

GtkWidget* ViewOwner::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self)
{
    auto& context = static_cast<ViewOwner*>(self)->m_context;
    WindowSteps act(context);
    // Returning null tells the engine that no window was made. The rules are asked first, so no
    // part builds a view for a refused request.
    if (!platform::window_asked(act))
        return nullptr;
    // The view's own page stays as it is; the new one gets a window of its own.
    return context.ask<GtkWidget*>([](ViewPart& part) -> std::optional<GtkWidget*> {
                      if (GtkWidget* view = part.open_window())
                          return view;
                      // A null pointer returned as it is would count as an answer. The empty
                      // optional says this part has none.
                      return std::nullopt;
                  })
        .value_or(nullptr);
}

// Only input for the page counts: keys and clicks that reach the view from the
// engine's own dialog on top of it (its OK button) are the dialog's, and
// dismissing a flood of dialogs must not count as acting on the page.
bool ViewOwner::meant_for_page(GdkEvent* event) const
{
    // What the program itself sends the page is no user's doing.
    if (event->any.send_event)
        return false;
    GtkWidget* view = widget();
    if (event->type == GDK_KEY_PRESS) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(view);
        // Key events arrive at the toplevel's window, so the event's own window cannot tell whom a
        // key is for, and the focus is compared instead. A view outside a window gets false.
        return GTK_IS_WINDOW(toplevel) && gtk_window_get_focus(GTK_WINDOW(toplevel)) == view;
    }
    gpointer target = nullptr;
    // GTK stores the owning widget in each GdkWindow's user data. A click on a child widget with
    // its own window gives that child, not the view, and so does not count.
    gdk_window_get_user_data(event->any.window, &target);
    return target == view;
}

gboolean ViewOwner::on_input(GtkWidget*, GdkEvent* event, gpointer self)
{
    auto* owner = static_cast<ViewOwner*>(self);
    InputSteps act(owner->m_context);
    // The action, the target and the popup fact are all worked out before a step runs, so a step
    // cannot change them. A TRUE result stops the event from reaching the page.
    return platform::input_arrived(
        {browse_action_of(event), owner->meant_for_page(event), owner->m_context.popup_window() != nullptr}, act);
}

} // namespace quendal::gtk
