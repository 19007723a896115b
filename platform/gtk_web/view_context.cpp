// What a view's parts share: its home, whether the user can see it, the user's actions on it,
// and the requests that one part makes of another.
#include "platform/gtk_web/view_part.h"

namespace quendal::gtk {

// The list of parts is held by reference, not copied, so parts the owner adds after this
// constructor are told of events too.
ViewContext::ViewContext(EngineShared& shared, WebKitWebView* view, platform::WebViewListener* listener, bool silent,
                         GtkWidget* popup_window, const ViewParts& parts)
    : m_shared(shared), m_view(view), m_listener(listener), m_silent(silent), m_popup_window(popup_window),
      m_parts(parts)
{
}

void ViewContext::set_home(GtkWidget* home)
{
    // Stored before the parts are told, since home_changed() carries no argument and they read
    // home() from here.
    m_home = home;
    each([](ViewPart& part) { part.home_changed(); });
}

// Into the view's home, when the home is an overlay.
void ViewContext::lay_over_view(GtkWidget* part, bool pass_pointer_through) const
{
    GtkWidget* home = m_home;
    // Also true of a null home, so before set_home() this leaves the part where it is.
    if (!GTK_IS_OVERLAY(home))
        return;
    if (GtkWidget* old = gtk_widget_get_parent(part)) {
        if (old == home)
            return;
        // A widget can have only one parent. Removal drops the old container's reference, so the
        // caller must hold its own for the part to survive until it is added below.
        gtk_container_remove(GTK_CONTAINER(old), part);
    }
    gtk_overlay_add_overlay(GTK_OVERLAY(home), part);
    if (pass_pointer_through)
        gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(home), part, TRUE);
}

void ViewContext::set_parked(bool parked)
{
    const bool before = user_sees();
    m_parked = parked;
    visibility_may_have_changed(before);
}

void ViewContext::set_minimised(bool minimised)
{
    const bool before = user_sees();
    m_minimised = minimised;
    visibility_may_have_changed(before);
}

void ViewContext::set_full_screen(bool full_screen)
{
    const bool before = user_sees();
    m_full_screen = full_screen;
    each([](ViewPart& part) { part.full_screen_changed(); });
    visibility_may_have_changed(before);
}

// Takes the value from before the change, so that parts hear only real flips: minimising a parked
// view leaves it at false and tells nobody, while full screen on a parked view turns false into
// true.
void ViewContext::visibility_may_have_changed(bool before)
{
    if (user_sees() != before)
        each([](ViewPart& part) { part.visibility_changed(); });
}

void ViewContext::user_acted()
{
    each([](ViewPart& part) { part.user_acted(); });
}

void ViewContext::user_gave_input()
{
    user_acted();
    // One reading of the clock gives the three grants the same start.
    const gint64 now = g_get_monotonic_time();
    m_window_grant.user_acted(now);
    m_print_grant.user_acted(now);
    m_download_grant.user_acted(now);
}

void ViewContext::show_error_page(platform::LoadFailure failure, const std::string& address)
{
    each([&](ViewPart& part) { part.error_page_wanted(failure, address); });
}

void ViewContext::end_page(platform::LoadFailure why)
{
    const char* uri = webkit_web_view_get_uri(m_view);
    // Copied, because the view owns the string and may replace it once its process ends.
    const std::string ended = uri && *uri ? uri : "about:blank";
    each([](ViewPart& part) { part.process_ended(); });
    // Ended on purpose: the view's steps on the process's end leave it to the page below.
    webkit_web_view_terminate_web_process(m_view);
    show_error_page(why, ended);
}

void PageStyle::set(WebKitWebView* view, bool in)
{
    // m_in is both the flag and the handle for removal; adding twice would lose the first sheet's
    // handle and leave that sheet in the pages.
    if (in == static_cast<bool>(m_in))
        return;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    if (in) {
        const std::string_view sheet = platform::web_resource(m_sheet);
        // The two null lists, allowed and blocked addresses, make the sheet apply at every
        // address.
        m_in.reset(webkit_user_style_sheet_new(sheet.data(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
        webkit_user_content_manager_add_style_sheet(content, m_in.get());
    } else {
        // Takes out this one sheet, leaving others in the same content manager, and comes before
        // reset() gives up our reference.
        webkit_user_content_manager_remove_style_sheet(content, m_in.get());
        m_in.reset();
    }
}

} // namespace quendal::gtk
