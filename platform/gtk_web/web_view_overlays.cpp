// The link bubble laid over a view, and the style sheet of the parts' own widgets.
#include "platform/gtk_web/view_part.h"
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

// Where the link under the pointer goes: a bubble at the bottom-left of the view's own area, made
// the first time it shows (most views never show one, and each overlay made at the start costs
// a view's start a millisecond or more).
class LinkBubblePart final : public ViewPart {
public:
    explicit LinkBubblePart(ViewContext& context)
        : m_context(context),
          m_left(SignalConnection::connect(context.view(), "leave-notify-event", G_CALLBACK(on_pointer_left), this))
    {
    }

    void home_changed() override
    {
        if (m_bubble)
            m_context.lay_over_view(m_bubble.get(), true);
    }
    void full_screen_changed() override
    {
        if (m_context.full_screen())
            hide();
    }
    // A click on a link leaves the pointer where it was: the engine says nothing more of it until the
    // pointer moves, and the bubble would stay over the next page.
    void load_moved(platform::LoadEvent event) override
    {
        if (event == platform::LoadEvent::Started)
            hide();
    }

    void pointer_target(WebKitHitTestResult* hit) override
    {
        const char* address =
            hit && webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
        if (!address || !*address || m_context.full_screen()) {
            hide();
            return;
        }
        GtkWidget* shown = bubble();
        if (!shown)
            return;
        const int width = gtk_widget_get_allocated_width(m_context.widget());
        const auto room = std::max(least_chars, static_cast<std::size_t>(std::max(width, 0) / 2 / char_width_px));
        gtk_label_set_text(GTK_LABEL(m_label.get()), platform::elide_middle(address, room).c_str());
        gtk_widget_show(shown);
    }

private:
    GtkWidget* bubble()
    {
        if (m_bubble || !GTK_IS_OVERLAY(m_context.home()))
            return m_bubble.get();
        install_overlay_style();
        m_bubble = GObjectPtr<GtkWidget>::sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
        m_label = GObjectPtr<GtkWidget>::sink(gtk_label_new(nullptr));
        gtk_widget_set_name(m_bubble.get(), "quendal-link-bubble");
        gtk_widget_set_halign(m_bubble.get(), GTK_ALIGN_START);
        gtk_widget_set_valign(m_bubble.get(), GTK_ALIGN_END);
        gtk_label_set_single_line_mode(GTK_LABEL(m_label.get()), TRUE);
        gtk_container_add(GTK_CONTAINER(m_bubble.get()), m_label.get());
        gtk_widget_show(m_label.get());
        // Only shown while the pointer is over a link, whatever shows the window's children.
        gtk_widget_set_no_show_all(m_bubble.get(), TRUE);
        // The pointer goes on to the page under the bubble: it must not take the page's hover or clicks.
        m_context.lay_over_view(m_bubble.get(), true);
        return m_bubble.get();
    }

    void hide() const
    {
        if (m_bubble)
            gtk_widget_hide(m_bubble.get());
    }

    // The engine says nothing when the pointer leaves the view over a link (into another window, off the
    // view's edge): the bubble goes then too.
    static gboolean on_pointer_left(GtkWidget*, GdkEventCrossing* event, gpointer self)
    {
        if (event->detail != GDK_NOTIFY_INFERIOR)
            static_cast<LinkBubblePart*>(self)->hide();
        return FALSE;
    }

    ViewContext& m_context;
    GObjectPtr<GtkWidget> m_bubble;
    GObjectPtr<GtkWidget> m_label;
    SignalConnection m_left;
};

} // namespace

std::unique_ptr<ViewPart> make_link_bubble_part(ViewContext& context)
{
    return std::make_unique<LinkBubblePart>(context);
}

} // namespace quendal::gtk
