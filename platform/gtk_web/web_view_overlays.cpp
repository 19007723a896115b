// Small overlays the controller lays over its own view: where the link under the pointer goes, the find bar
// and the zoom level.
#include "platform/gtk_web/web_view.h"
#include "platform/gtk_web/resources/web_resources.h"
#include "platform/rules/elide.h"

#include <algorithm>
#include <cstdio>

namespace quendal::gtk {

// One sheet for the screen (resources/overlays.css), whose selectors name the widgets, rather than one
// provider for each widget. It ranks above the window's own sheet: the overlays lie inside the window's
// page area, whose rules for buttons would otherwise reach the find bar's.
void install_overlay_style()
{
    static bool installed = false;
    GdkScreen* screen = gdk_screen_get_default();
    if (installed || !screen)
        return;
    installed = true;
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    const std::string_view sheet = platform::web_resource(platform::WebResource::OverlayStyle);
    g_autoptr(GError) error = nullptr;
    if (!gtk_css_provider_load_from_data(provider, sheet.data(), static_cast<gssize>(sheet.size()), &error))
        std::fprintf(stderr, "quendal: the overlays' style sheet did not load: %s\n", error->message);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

namespace {

// An address takes at most about half the view's width, as the peers' bubbles do; a
// character of the bubble's font is about this wide.
constexpr int char_width_px = 7;
constexpr std::size_t least_chars = 24;

} // namespace

// Each overlay is made the first time it shows: most views never show a find
// bar, and making all three cost a few milliseconds of each view's start.
void ViewController::place_overlays()
{
    for (GtkWidget* part : {m_link_bubble.get(), m_find_bar.get(), m_zoom_label.get()})
        if (part)
            lay_over_view(part);
}

// Into the view's home, when the home is an overlay.
void ViewController::lay_over_view(GtkWidget* part)
{
    GtkWidget* home = m_home;
    if (!GTK_IS_OVERLAY(home))
        return;
    if (GtkWidget* old = gtk_widget_get_parent(part)) {
        if (old == home)
            return;
        gtk_container_remove(GTK_CONTAINER(old), part);
    }
    gtk_overlay_add_overlay(GTK_OVERLAY(home), part);
    // The pointer goes on to the page under the bubble and the zoom level: they
    // must not take the page's hover or clicks.
    if (part != m_find_bar.get())
        gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(home), part, TRUE);
}

GtkWidget* ViewController::link_bubble()
{
    if (!m_link_bubble && GTK_IS_OVERLAY(m_home)) {
        install_overlay_style();
        m_link_bubble = GObjectPtr<GtkWidget>::sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
        m_link_label = GObjectPtr<GtkWidget>::sink(gtk_label_new(nullptr));
        gtk_widget_set_name(m_link_bubble.get(), "quendal-link-bubble");
        gtk_widget_set_halign(m_link_bubble.get(), GTK_ALIGN_START);
        gtk_widget_set_valign(m_link_bubble.get(), GTK_ALIGN_END);
        gtk_label_set_single_line_mode(GTK_LABEL(m_link_label.get()), TRUE);
        gtk_container_add(GTK_CONTAINER(m_link_bubble.get()), m_link_label.get());
        gtk_widget_show(m_link_label.get());
        // Only shown while the pointer is over a link, whatever shows the window's children.
        gtk_widget_set_no_show_all(m_link_bubble.get(), TRUE);
        lay_over_view(m_link_bubble.get());
    }
    return m_link_bubble.get();
}

void ViewController::show_link(WebKitHitTestResult* hit)
{
    const char* address = hit && webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit)
                                                                            : nullptr;
    if (!address || !*address || m_full_screen) {
        if (m_link_bubble)
            gtk_widget_hide(m_link_bubble.get());
        return;
    }
    GtkWidget* bubble = link_bubble();
    if (!bubble)
        return;
    const int width = gtk_widget_get_allocated_width(widget());
    const auto room = std::max(least_chars, static_cast<std::size_t>(std::max(width, 0) / 2 / char_width_px));
    gtk_label_set_text(GTK_LABEL(m_link_label.get()), platform::elide_middle(address, room).c_str());
    gtk_widget_show(bubble);
}

// The engine says nothing when the pointer leaves the view over a link (into another window, off the
// view's edge): the bubble goes then too.
gboolean ViewController::on_pointer_left(GtkWidget*, GdkEventCrossing* event, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    if (event->detail != GDK_NOTIFY_INFERIOR && controller->m_link_bubble)
        gtk_widget_hide(controller->m_link_bubble.get());
    return FALSE;
}

} // namespace quendal::gtk
