// Whole-page zoom of a view: its steps from keys and the wheel, the level shown
// for a moment over the view, and each site's level kept for the next run.
#include "platform/gtk_web/view_part.h"
#include "platform/gtk_web/web_view.h"
#include "platform/gtk_web_data/zoom_file.h"

#include <cmath>

namespace quendal::gtk {
namespace {

constexpr const char* zoom_file_name = "zoom-levels";
// Long enough to read the level, short enough not to stand in the way.
constexpr guint overlay_ms = 1500;
// Inside the view's top-right corner, clear of its scroll bar.
constexpr int overlay_margin = 24;

// A new file renamed over the old one: a crash halfway leaves the old levels, never half of them.
void write_levels(const std::string& file, const std::string& text)
{
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents(file.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error))
        g_printerr("quendal: the zoom levels of sites could not be kept: %s\n", error->message);
}

} // namespace

ZoomStore::~ZoomStore()
{
    if (m_reader.joinable())
        m_reader.join();
    if (m_writer.joinable())
        m_writer.join();
}

void ZoomStore::open(const std::string& folder)
{
    if (folder.empty())
        return; // this run keeps no data: levels last as long as the run
    g_autofree char* file = g_build_filename(folder.c_str(), zoom_file_name, nullptr);
    m_file = file;
    // Read beside the window's making, so that the window never waits on the disk: the first
    // page's level, a network's round trip later, waits instead if it must (tens of ms at most).
    m_reader = std::thread([this] {
        ZoomFileRead contents = read_zoom_file(m_file);
        if (contents.unreadable)
            g_printerr("quendal: no zoom levels of sites are read (%s): %s\n", m_file.c_str(),
                       contents.problem.c_str());
        else if (!contents.problem.empty()) // a damaged or huge file is written over with the next level set
            g_printerr("quendal: the zoom levels of sites in %s are not used: %s\n", m_file.c_str(),
                       contents.problem.c_str());
        else
            m_levels = std::move(contents.levels);
    });
}

void ZoomStore::await_read()
{
    if (m_reader.joinable())
        m_reader.join();
}

double ZoomStore::level(std::string_view host)
{
    await_read();
    const auto it = m_levels.find(host);
    return it == m_levels.end() ? 1.0 : it->second;
}

void ZoomStore::set(const std::string& host, double level)
{
    if (host.empty())
        return;
    await_read();
    if (platform::is_default_zoom(level))
        m_levels.erase(host);
    else
        m_levels.insert_or_assign(host, level);
    if (m_file.empty())
        return;
    m_unwritten = true;
    m_quiet = Timeout::start(quiet_ms, on_quiet, this);
}

void ZoomStore::on_quiet(gpointer self)
{
    static_cast<ZoomStore*>(self)->write_behind();
}

// One write at a time, each with the levels as they were when it began; the text is made on the
// writer's thread too, as a few thousand sites take a moment. A write still under way (a slow disk)
// puts the next off for another quiet period rather than holding the window until it ends.
void ZoomStore::write_behind()
{
    if (m_writing.load()) {
        m_quiet = Timeout::start(quiet_ms, on_quiet, this);
        return;
    }
    if (m_writer.joinable())
        m_writer.join(); // it has ended
    m_unwritten = false;
    m_writing = true;
    m_writer = std::thread([this, file = m_file, levels = m_levels] {
        write_levels(file, write_zoom_file(levels));
        m_writing = false;
    });
}

void ZoomStore::flush()
{
    await_read();
    m_quiet.cancel();
    if (m_writer.joinable())
        m_writer.join();
    if (std::exchange(m_unwritten, false))
        write_levels(m_file, write_zoom_file(m_levels));
}

namespace {

class ZoomPart final : public ViewPart {
public:
    explicit ZoomPart(ViewContext& context)
        : m_context(context),
          m_scroll(SignalConnection::connect(context.view(), "scroll-event", G_CALLBACK(on_scroll), this))
    {
    }

    // A new document opens at its site's level, before anything reacts to it.
    void load_moved(platform::LoadEvent event) override
    {
        if (event != platform::LoadEvent::Committed)
            return;
        const double level = m_context.shared().zoom.level(site());
        if (std::abs(level - m_zoom) < platform::zoom_same)
            return;
        m_zoom = level;
        webkit_web_view_set_zoom_level(m_context.view(), m_zoom);
    }

    void browse(platform::BrowseAction action) override
    {
        using enum platform::BrowseAction;
        if (action == ZoomIn)
            zoom_to(platform::zoom_in(m_zoom));
        else if (action == ZoomOut)
            zoom_to(platform::zoom_out(m_zoom));
        else if (action == ZoomReset)
            zoom_to(1.0);
    }

    void home_changed() override
    {
        if (m_label)
            m_context.lay_over_view(m_label.get(), true);
    }

private:
    std::string site() const
    {
        const char* uri = webkit_web_view_get_uri(m_context.view());
        if (!uri)
            return {};
        g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
        const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
        if (!host)
            return {};
        g_autofree char* lower = g_ascii_strdown(host, -1);
        return lower;
    }

    void zoom_to(double level)
    {
        m_zoom = level;
        webkit_web_view_set_zoom_level(m_context.view(), m_zoom);
        m_context.shared().zoom.set(site(), m_zoom);
        show_level();
    }

    // Made at its first showing, as are the link bubble and the find bar.
    GtkWidget* label()
    {
        if (m_label || !GTK_IS_OVERLAY(m_context.home()))
            return m_label.get();
        m_label = GObjectPtr<GtkWidget>::sink(gtk_label_new(nullptr));
        GtkWidget* label = m_label.get();
        gtk_widget_set_name(label, "quendal-zoom-level");
        install_overlay_style();
        gtk_widget_set_halign(label, GTK_ALIGN_END);
        gtk_widget_set_valign(label, GTK_ALIGN_START);
        gtk_widget_set_margin_end(label, overlay_margin);
        gtk_widget_set_margin_top(label, overlay_margin / 2);
        // Only shown for a moment after the level changed, whatever shows the window's children.
        gtk_widget_set_no_show_all(label, TRUE);
        // The pointer goes on to the page under it: it must not take the page's hover or clicks.
        m_context.lay_over_view(label, true);
        return label;
    }

    void show_level()
    {
        // Laid over the view in its home (the host's overlay); a full-screen view is away from it.
        if (m_context.full_screen())
            return;
        GtkWidget* shown = label();
        if (!shown || !gtk_widget_get_parent(shown))
            return;
        gtk_label_set_text(GTK_LABEL(shown), platform::zoom_percent(m_zoom).c_str());
        gtk_widget_show(shown);
        m_overlay_time = Timeout::start(overlay_ms, on_overlay_time, this);
    }

    static void on_overlay_time(gpointer self)
    {
        if (GtkWidget* label = static_cast<ZoomPart*>(self)->m_label.get())
            gtk_widget_hide(label);
    }

    static gboolean on_scroll(GtkWidget*, GdkEvent* event, gpointer self)
    {
        auto* part = static_cast<ZoomPart*>(self);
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
            part->m_wheel -= scroll.delta_y;
            steps = std::trunc(part->m_wheel);
            part->m_wheel -= steps;
        }
        double level = part->m_zoom;
        for (; steps > 0; --steps)
            level = platform::zoom_in(level);
        for (; steps < 0; ++steps)
            level = platform::zoom_out(level);
        if (std::abs(level - part->m_zoom) >= platform::zoom_same)
            part->zoom_to(level);
        return TRUE; // Ctrl with the wheel never scrolls the page
    }

    ViewContext& m_context;
    double m_zoom = 1.0; // the whole page's, on top of the text size
    double m_wheel = 0;  // a smooth wheel's motion short of a step
    GObjectPtr<GtkWidget> m_label; // laid over the view with the link bubble
    Timeout m_overlay_time;
    SignalConnection m_scroll;
};

} // namespace

std::unique_ptr<ViewPart> make_zoom_part(ViewContext& context)
{
    return std::make_unique<ZoomPart>(context);
}

} // namespace quendal::gtk
