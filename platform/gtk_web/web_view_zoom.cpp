// Whole-page zoom of a view: its steps from keys and the wheel, the level shown
// for a moment over the view, and each site's level kept for the next run.
#include "platform/gtk_web/web_view.h"

#include <cmath>

namespace quendal::gtk {
namespace {

constexpr const char* zoom_file_name = "zoom-levels";
// Long enough to read the level, short enough not to stand in the way.
constexpr guint overlay_ms = 1500;
// Inside the view's top-right corner, clear of its scroll bar.
constexpr int overlay_margin = 24;

} // namespace

void ZoomStore::open(const std::string& folder)
{
    if (folder.empty())
        return; // this run keeps no data: levels last as long as the run
    g_autofree char* file = g_build_filename(folder.c_str(), zoom_file_name, nullptr);
    m_file = file;
    g_autofree char* text = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(file, &text, &length, &error)) {
        g_printerr("quendal: no zoom levels of sites are read (%s): %s\n", file, error->message);
        return;
    }
    platform::ZoomFileContents contents = platform::read_zoom_levels(std::string_view(text, length));
    if (!contents.problem.empty()) {
        // Written over with the next level the user sets.
        g_printerr("quendal: the zoom levels of sites in %s are not used: %s\n", file, contents.problem.c_str());
        return;
    }
    m_levels = std::move(contents.levels);
}

double ZoomStore::level(std::string_view host) const
{
    const auto it = m_levels.find(host);
    return it == m_levels.end() ? 1.0 : it->second;
}

void ZoomStore::set(const std::string& host, double level)
{
    if (host.empty())
        return;
    if (platform::is_default_zoom(level))
        m_levels.erase(host);
    else
        m_levels.insert_or_assign(host, level);
    if (m_file.empty())
        return;
    // A new file renamed over the old one: a crash halfway leaves the old levels, never half of them.
    const std::string text = platform::write_zoom_levels(m_levels);
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents(m_file.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error))
        g_printerr("quendal: the zoom levels of sites could not be kept: %s\n", error->message);
}

std::string ViewController::site() const
{
    const char* uri = webkit_web_view_get_uri(m_view.get());
    if (!uri)
        return {};
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
    if (!host)
        return {};
    g_autofree char* lower = g_ascii_strdown(host, -1);
    return lower;
}

void ViewController::apply_site_zoom()
{
    const double level = m_shared.zoom.level(site());
    if (std::abs(level - m_zoom) < platform::zoom_same)
        return;
    m_zoom = level;
    webkit_web_view_set_zoom_level(m_view.get(), m_zoom);
}

void ViewController::zoom_to(double level)
{
    m_zoom = level;
    webkit_web_view_set_zoom_level(m_view.get(), m_zoom);
    m_shared.zoom.set(site(), m_zoom);
    show_zoom_level();
}

GtkWidget* ViewController::zoom_label()
{
    if (m_zoom_label || !GTK_IS_OVERLAY(m_home))
        return m_zoom_label.get();
    m_zoom_label = GObjectPtr<GtkWidget>::sink(gtk_label_new(nullptr));
    GtkWidget* label = m_zoom_label.get();
    gtk_widget_set_name(label, "quendal-zoom-level");
    install_overlay_style();
    gtk_widget_set_halign(label, GTK_ALIGN_END);
    gtk_widget_set_valign(label, GTK_ALIGN_START);
    gtk_widget_set_margin_end(label, overlay_margin);
    gtk_widget_set_margin_top(label, overlay_margin / 2);
    // Only shown for a moment after the level changed, whatever shows the window's children.
    gtk_widget_set_no_show_all(label, TRUE);
    lay_over_view(label);
    return label;
}

void ViewController::show_zoom_level()
{
    // Laid over the view in its home (the host's overlay); a full-screen view is away from it.
    if (m_full_screen)
        return;
    GtkWidget* label = zoom_label();
    if (!label || !gtk_widget_get_parent(label))
        return;
    gtk_label_set_text(GTK_LABEL(label), platform::zoom_percent(m_zoom).c_str());
    gtk_widget_show(label);
    m_zoom_overlay_time = Timeout::start(overlay_ms, on_zoom_overlay_time, this);
}

void ViewController::on_zoom_overlay_time(gpointer self)
{
    if (GtkWidget* label = static_cast<ViewController*>(self)->m_zoom_label.get())
        gtk_widget_hide(label);
}

gboolean ViewController::on_scroll(GtkWidget*, GdkEvent* event, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    const GdkEventScroll& scroll = event->scroll;
    if ((scroll.state & GDK_CONTROL_MASK) == 0)
        return FALSE; // the page's scrolling
    // A wheel's notch is one step; a touchpad's smooth motion adds up to one.
    double steps = 0;
    if (scroll.direction == GDK_SCROLL_UP)
        steps = 1;
    else if (scroll.direction == GDK_SCROLL_DOWN)
        steps = -1;
    else if (scroll.direction == GDK_SCROLL_SMOOTH) {
        controller->m_wheel -= scroll.delta_y;
        steps = std::trunc(controller->m_wheel);
        controller->m_wheel -= steps;
    }
    double level = controller->m_zoom;
    for (; steps > 0; --steps)
        level = platform::zoom_in(level);
    for (; steps < 0; ++steps)
        level = platform::zoom_out(level);
    if (std::abs(level - controller->m_zoom) >= platform::zoom_same)
        controller->zoom_to(level);
    return TRUE; // Ctrl with the wheel never scrolls the page
}

} // namespace quendal::gtk
