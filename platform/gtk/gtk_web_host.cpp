// The HTML view's host: a white area at the control's place holding the engine's view.
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_web_loader.h"

namespace quendal::gtk {
namespace {

// A hidden page's view is parked outside the window instead of being unmapped:
// the engine pauses muted video and throttles timers in unmapped views, and a
// page the user left must keep playing and loading.
constexpr int parking_offset = -30000;

class GtkWebHost final : public platform::Control {
public:
    GtkWebHost(std::unique_ptr<WebView> view, GtkFixed* parent, const platform::WebViewOptions& options)
        : m_view(std::move(view)), m_parent(parent), m_place(options.place)
    {
        m_host = GObjectPtr<GtkWidget>::sink(gtk_event_box_new());
        gtk_widget_set_name(m_host.get(), "quendal-web-host");
        gtk_widget_set_size_request(m_host.get(), options.place.width, options.place.height);
        gtk_widget_set_sensitive(m_host.get(), options.enabled);
        gtk_container_add(GTK_CONTAINER(m_host.get()), m_view->widget());
        gtk_widget_show(m_view->widget());
        gtk_fixed_put(parent, m_host.get(), parking_offset, options.place.top);
        set_control_tag(m_host.get(), options.tag);
        gtk_widget_show(m_host.get());
    }

    // The engine's side of the view goes first, while the widget is still
    // whole; the widget then goes with its host.
    ~GtkWebHost() override
    {
        m_view.reset();
        gtk_widget_destroy(m_host.get());
    }

    void set_shown(bool shown) override
    {
        if (shown == m_shown)
            return;
        m_shown = shown;
        gtk_fixed_move(m_parent, m_host.get(), shown ? m_place.left : parking_offset, m_place.top);
    }
    bool is_shown() const override { return m_shown; }
    // Focus given to the host goes straight on to the page.
    void focus() override { gtk_widget_grab_focus(m_view->widget()); }

private:
    std::unique_ptr<WebView> m_view;
    GtkFixed* m_parent;
    platform::Rect m_place;
    GObjectPtr<GtkWidget> m_host;
    bool m_shown = false;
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
    return std::make_unique<GtkWebHost>(std::move(view), page_area_of(parent), options);
}

} // namespace quendal::gtk
