// The HTML view's host: a white area at the control's place holding the engine's view, and page 1's notice.
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_web_loader.h"

#include <string>
#include <utility>

namespace quendal::gtk {
namespace {

// A hidden page's view is parked outside the window instead of being unmapped:
// the engine pauses muted video and throttles timers in unmapped views, and a
// page the user left must keep playing and loading. The view is told, so that
// it spares the drawing that nobody sees.
constexpr int parking_offset = -30000;

// The notice about website data stays this long unless the user closes it first.
constexpr guint notice_ms = 20000;

// A small note over the top of the page that the user can close, and that goes by itself after a while. It
// lies over the view without taking any of its room, so the window's layout stays as its controls say.
// The window's style sheet gives it its look, by its name.
GtkWidget* make_notice(const std::string& text)
{
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_name(box, "quendal-website-data-notice");
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_START);
    gtk_widget_set_margin_top(box, 8);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    GtkWidget* close = gtk_button_new_with_label("×");
    gtk_widget_set_tooltip_text(close, "关闭");
    atk_object_set_name(gtk_widget_get_accessible(close), "关闭");
    gtk_widget_set_valign(close, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), close, FALSE, FALSE, 0);
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), box);
    gtk_widget_show_all(box);
    return box;
}

class GtkWebHost final : public platform::Control {
public:
    GtkWebHost(std::unique_ptr<WebView> view, GtkFixed* parent, const platform::WebViewOptions& options,
               const std::string& notice)
        : m_view(std::move(view)), m_parent(parent), m_place(options.place)
    {
        m_host = GObjectPtr<GtkWidget>::sink(gtk_event_box_new());
        gtk_widget_set_name(m_host.get(), "quendal-web-host");
        gtk_widget_set_size_request(m_host.get(), options.place.width, options.place.height);
        gtk_widget_set_sensitive(m_host.get(), options.enabled);
        // The view lies in an overlay: the notice, and the view's own overlays, take none of its room.
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(m_host.get()), overlay);
        gtk_container_add(GTK_CONTAINER(overlay), m_view->widget());
        gtk_widget_show(overlay);
        if (!notice.empty()) {
            m_notice = make_notice(notice);
            m_notice_gone = SignalConnection::connect(m_notice, "destroy", G_CALLBACK(on_notice_destroyed), this);
            gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_notice);
            m_notice_timeout = Timeout::start(notice_ms, on_notice_time, this);
        }
        gtk_widget_show(m_view->widget());
        gtk_fixed_put(parent, m_host.get(), parking_offset, options.place.top);
        m_view->set_parked(true);
        set_control_tag(m_host.get(), options.tag);
        gtk_widget_show(m_host.get());
    }

    // The engine's side of the view goes first, while the widget is still
    // whole; the widget then goes with its host.
    ~GtkWebHost() override
    {
        m_notice_gone.disconnect();
        m_notice_timeout.cancel();
        m_view.reset();
        gtk_widget_destroy(m_host.get());
    }

    void set_shown(bool shown) override
    {
        if (shown == m_shown)
            return;
        m_shown = shown;
        gtk_fixed_move(m_parent, m_host.get(), shown ? m_place.left : parking_offset, m_place.top);
        m_view->set_parked(!shown);
    }
    bool is_shown() const override { return m_shown; }
    // Focus given to the host goes straight on to the page.
    void focus() override { gtk_widget_grab_focus(m_view->widget()); }

private:
    static void on_notice_time(gpointer self)
    {
        if (GtkWidget* notice = static_cast<GtkWebHost*>(self)->m_notice)
            gtk_widget_destroy(notice);
    }
    static void on_notice_destroyed(GtkWidget*, gpointer self)
    {
        auto* host = static_cast<GtkWebHost*>(self);
        host->m_notice = nullptr;
        host->m_notice_gone.disconnect();
        host->m_notice_timeout.cancel();
    }

    std::unique_ptr<WebView> m_view;
    GtkFixed* m_parent;
    platform::Rect m_place;
    GObjectPtr<GtkWidget> m_host;
    bool m_shown = false;
    GtkWidget* m_notice = nullptr; // owned by the overlay until it is closed
    SignalConnection m_notice_gone;
    Timeout m_notice_timeout;
};

} // namespace

std::unique_ptr<platform::Control> make_web_view(platform::TabControl& parent, const platform::WebViewOptions& options,
                                                 platform::WebViewListener& listener)
{
    WebEngine* engine = load_web_engine();
    if (!engine)
        return nullptr;
    std::unique_ptr<WebView> view = engine->create_view(options, listener);
    if (!view)
        return nullptr;
    // The first view made is page 1's, the one on screen at the start: the
    // notice is shown there, once.
    static bool noticed = false;
    std::string notice;
    if (!std::exchange(noticed, true))
        notice = engine->website_data_notice();
    return std::make_unique<GtkWebHost>(std::move(view), page_area_of(parent), options, notice);
}

} // namespace quendal::gtk
