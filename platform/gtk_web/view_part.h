// A view's parts: one per behaviour, each with its own state, connections and timers,
// told of the view's events through one small interface, and the context that they share.
//
// A part never reads another part's state: what one needs of the others goes through the
// context (the visibility, the input grants, the home, the requests), and what the view's
// owner needs of the parts is asked of all of them, the one that knows answering.
#pragma once

#include "platform/gtk_shared/gobject_ptr.h"
#include "platform/gtk_web/web_engine_shared.h"
#include "platform/gtk_web/resources/web_resources.h"
#include "platform/rules/load_error.h"
#include "platform/rules/network_watch.h"
#include "platform/rules/page_steps.h"
#include "platform/platform.h"
#include "platform/rules/web_guard.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quendal::gtk {

// What a view's parts hear. Every hook does nothing unless a part says otherwise;
// a question's default is "not mine".
class ViewPart {
public:
    virtual ~ViewPart() = default;

    // The user acted on the page (a gesture, input, the context menu).
    virtual void user_acted() {}
    virtual void load_moved(platform::LoadEvent) {}
    // The view's first request got its answer, failed, or its process ended.
    virtual void first_answer() {}
    virtual void navigation_refused() {}
    // The view's web process has ended or is being ended: it owes nothing any more.
    virtual void process_ended() {}
    // The view's home, the user's view of it, or its full screen changed: read them in the context.
    virtual void home_changed() {}
    virtual void visibility_changed() {}
    virtual void full_screen_changed() {}
    // A window a page opened, which may share this view's user content, opened or closed.
    virtual void page_windows_changed() {}
    virtual void pointer_target(WebKitHitTestResult*) {}
    virtual void context_menu(WebKitContextMenu*, WebKitHitTestResult*) {}
    virtual void browse(platform::BrowseAction) {}
    // The program's own page in place of the page's, with the address it failed at.
    virtual void error_page_wanted(platform::LoadFailure, const std::string&) {}

    // Questions: a part that knows answers; the others keep the default.
    virtual bool find(platform::BrowseAction) { return false; }
    virtual bool refuse_response(WebKitResponsePolicyDecision*) { return false; }
    virtual bool hold_navigation(WebKitPolicyDecision*) { return false; }
    virtual std::optional<platform::NetworkCuts::AfterFailure> after_cut() { return std::nullopt; }
    virtual bool show_failure(const GError*, const char* /*address*/) { return false; }
    // Reads and forgets: true when the ended process had said it was near its memory limit.
    virtual bool ended_near_memory_limit() { return false; }
    virtual bool ended_with_document_coming() { return false; }
    virtual std::optional<bool> reload_after_memory_end() { return std::nullopt; }
    virtual std::optional<platform::CrashPolicy::Action> crash_verdict() { return std::nullopt; }
    virtual GtkWidget* open_window() { return nullptr; }
    // A download the view's page started: the part that takes it lets it go on or cancels it.
    virtual bool take_download(WebKitDownload*) { return false; }
};

using ViewParts = std::vector<std::unique_ptr<ViewPart>>;

// A style sheet of the module's resources, at the user level in every frame of a view's pages while
// a part wants it there.
class PageStyle {
public:
    explicit PageStyle(platform::WebResource sheet) : m_sheet(sheet) {}
    void set(WebKitWebView* view, bool in);

private:
    struct Unref {
        void operator()(WebKitUserStyleSheet* sheet) const { webkit_user_style_sheet_unref(sheet); }
    };
    platform::WebResource m_sheet;
    std::unique_ptr<WebKitUserStyleSheet, Unref> m_in; // in the view's content
};

// What a view's parts share: the view, its place, whether the user can see it, the input
// grants, what the engine's views share, and a few requests that other parts carry out.
class ViewContext {
public:
    ViewContext(EngineShared& shared, WebKitWebView* view, platform::WebViewListener* listener, bool silent,
                GtkWidget* popup_window, const ViewParts& parts);

    WebKitWebView* view() const { return m_view; }
    GtkWidget* widget() const { return GTK_WIDGET(m_view); }
    EngineShared& shared() const { return m_shared; }
    platform::WebViewListener* listener() const { return m_listener; }
    // Script dialogs are answered without being shown.
    bool silent() const { return m_silent; }
    // The window a page opened this view in; none for a page's view.
    GtkWidget* popup_window() const { return m_popup_window; }

    // Calls the listener; false when what it set off destroyed the view and its parts.
    template <typename F> bool tell(F&& call) const
    {
        const std::shared_ptr<bool> alive = m_alive;
        call(*m_listener);
        return *alive;
    }

    // Where the view lives outside full screen; the parts lay their overlays into it
    // when it is an overlay, as the hosts make it.
    GtkWidget* home() const { return m_home; }
    void set_home(GtkWidget* home);
    void lay_over_view(GtkWidget* part, bool pass_pointer_through) const;

    // Whether the user can see the view: shown by its host and its window not
    // minimised, or full screen. The one value every part reads.
    bool user_sees() const { return m_full_screen || (!m_parked && !m_minimised); }
    bool full_screen() const { return m_full_screen; }
    void set_parked(bool parked);
    void set_minimised(bool minimised);
    void set_full_screen(bool full_screen);

    void user_acted();
    // Input from the user that reached the page itself: besides acting on the
    // page, it allows the page one new window, one print dialog and one download.
    void user_gave_input();
    platform::ActionGrant& window_grant() { return m_window_grant; }
    platform::ActionGrant& print_grant() { return m_print_grant; }
    platform::ActionGrant& download_grant() { return m_download_grant; }

    // The page's process works on a request of the program's (a find): the find part says so
    // from the request to its answer, the hang part gives the page the time.
    bool program_working() const { return m_program_working; }
    void set_program_working(bool working) { m_program_working = working; }

    void show_error_page(platform::LoadFailure failure, const std::string& address);
    // Ends the page's web process on purpose, with our page saying why in its place.
    void end_page(platform::LoadFailure why);

    // Each part hears `call`; nothing once the view's owner is going, nor after
    // what a part set off destroyed the view.
    template <typename F> void each(F&& call) const
    {
        const std::shared_ptr<bool> alive = m_alive;
        for (std::size_t i = 0; *alive && i < m_parts.size(); ++i)
            call(*m_parts[i]);
    }
    // The first answer of a part that has one.
    template <typename T, typename F> std::optional<T> ask(F&& question) const
    {
        const std::shared_ptr<bool> alive = m_alive;
        for (std::size_t i = 0; *alive && i < m_parts.size(); ++i)
            if (std::optional<T> answer = question(*m_parts[i]))
                return answer;
        return std::nullopt;
    }
    // Whether any part says yes.
    template <typename F> bool any(F&& question) const
    {
        return ask<bool>([&](ViewPart& part) { return question(part) ? std::optional<bool>(true) : std::nullopt; })
            .has_value();
    }
    // From the owner's destructor: no part hears anything more, and the listener's callers stop.
    void end() { *m_alive = false; }

private:
    void visibility_may_have_changed(bool before);

    EngineShared& m_shared;
    WebKitWebView* m_view; // the owner's
    platform::WebViewListener* m_listener; // none for a popup's view
    bool m_silent;
    GtkWidget* m_popup_window;
    const ViewParts& m_parts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    GtkWidget* m_home = nullptr;
    bool m_parked = false;
    bool m_minimised = false;
    bool m_full_screen = false;
    bool m_program_working = false;
    platform::ActionGrant m_window_grant;
    platform::ActionGrant m_print_grant;
    platform::ActionGrant m_download_grant{platform::download_grant_lasts};
};

// The parts, one line each in the owner's attach list.
std::unique_ptr<ViewPart> make_navigation_part(ViewContext& context);
std::unique_ptr<ViewPart> make_error_part(ViewContext& context);
std::unique_ptr<ViewPart> make_dialogs_part(ViewContext& context);
std::unique_ptr<ViewPart> make_browse_part(ViewContext& context);
std::unique_ptr<ViewPart> make_zoom_part(ViewContext& context);
std::unique_ptr<ViewPart> make_find_part(ViewContext& context);
std::unique_ptr<ViewPart> make_link_bubble_part(ViewContext& context);
std::unique_ptr<ViewPart> make_print_part(ViewContext& context);
std::unique_ptr<ViewPart> make_downloads_part(ViewContext& context);
std::unique_ptr<ViewPart> make_windows_part(ViewContext& context);
std::unique_ptr<ViewPart> make_full_screen_part(ViewContext& context);
std::unique_ptr<ViewPart> make_hangs_part(ViewContext& context);
std::unique_ptr<ViewPart> make_limits_part(ViewContext& context);
std::unique_ptr<ViewPart> make_parking_part(ViewContext& context);
std::unique_ptr<ViewPart> make_window_state_part(ViewContext& context);

} // namespace quendal::gtk
