// Windows that web content asks for: each page opened in a window of its own.
#include "platform/gtk_web/view_part.h"
#include "platform/gtk_web/web_view.h"

#include <algorithm>

namespace quendal::gtk {
namespace {

// What a page asks for is a wish: a window is never smaller than this, nor
// larger than the screen. A `target=_blank` link asks for 100 × 100, which
// means "no size given".
constexpr int min_page_window_width = 480;
constexpr int min_page_window_height = 360;
constexpr int default_page_window_width = 1000;
constexpr int default_page_window_height = 720;

class WindowsPart final : public ViewPart {
public:
    explicit WindowsPart(ViewContext& context) : m_context(context)
    {
        GtkWidget* window = context.popup_window();
        if (!window)
            return;
        auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
            m_connections.push_back(SignalConnection::connect(instance, signal, callback, this));
        };
        connect(context.view(), "ready-to-show", G_CALLBACK(on_ready_to_show));
        connect(context.view(), "close", G_CALLBACK(on_close));
        connect(context.view(), "notify::title", G_CALLBACK(on_title));
        connect(window, "destroy", G_CALLBACK(on_window_destroyed));
    }

    GtkWidget* open_window() override
    {
        EngineShared& shared = m_context.shared();
        // Related: the new page shares the opener's web process, so `window.opener`
        // and windows that a script fills in afterwards work.
        auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(m_context.view()));
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The owner lives exactly as long as the window: it is destroyed when the window is.
        shared.popups.push_back(ViewOwner::make_popup(shared, view, window));
        // The window shares this view's user content from now on.
        m_context.each([](ViewPart& part) { part.page_windows_changed(); });
        // The overlay gives the page's own overlays their place over the view.
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(window), overlay);
        gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
        // The engine takes the view as it comes from its "create" signal.
        return GTK_WIDGET(view);
    }

    // Ctrl+W asks the page to close as its own window.close() does: the engine asks the
    // page's leave-page question if it has one, and its "close" destroys the window and
    // with it the view's owner (at once when the page has no process to ask).
    void browse(platform::BrowseAction action) override
    {
        if (action == platform::BrowseAction::CloseWindow && m_context.popup_window())
            webkit_web_view_try_close(m_context.view());
    }

private:
    static void on_ready_to_show(WebKitWebView* view, gpointer self)
    {
        GtkWidget* window = static_cast<WindowsPart*>(self)->m_context.popup_window();
        WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
        GdkRectangle asked{};
        webkit_window_properties_get_geometry(properties, &asked);
        GdkRectangle screen{0, 0, 1920, 1080};
        if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default()))
            gdk_monitor_get_workarea(monitor, &screen);
        const bool size_given = asked.width > 100 || asked.height > 100;
        int width = size_given ? std::max(asked.width, min_page_window_width) : default_page_window_width;
        int height = size_given ? std::max(asked.height, min_page_window_height) : default_page_window_height;
        width = std::min(width, screen.width);
        height = std::min(height, screen.height);
        gtk_window_set_default_size(GTK_WINDOW(window), width, height);
        gtk_widget_show_all(window);
    }

    // A window that a page opened is named after its page.
    static void on_title(WebKitWebView* view, GParamSpec*, gpointer self)
    {
        const char* title = webkit_web_view_get_title(view);
        if (!title || !*title)
            title = webkit_web_view_get_uri(view);
        gtk_window_set_title(GTK_WINDOW(static_cast<WindowsPart*>(self)->m_context.popup_window()), title ? title : "");
    }

    static void on_close(WebKitWebView*, gpointer self)
    {
        // The view's owner goes with its window: nothing of it is touched after this.
        gtk_widget_destroy(static_cast<WindowsPart*>(self)->m_context.popup_window());
    }

    // Runs before the window destroys its children, so the view loses its
    // owner while it is still whole.
    static void on_window_destroyed(GtkWidget*, gpointer self)
    {
        ViewContext& context = static_cast<WindowsPart*>(self)->m_context;
        EngineShared& shared = context.shared();
        WebKitWebView* view = context.view();
        // This part goes with its owner here.
        shared.popups.remove_if([view](const auto& popup) { return popup->view() == view; });
        // A parked view that this window shared its user content with may be spared drawing again.
        for (ViewOwner* page : shared.pages)
            page->page_windows_changed();
    }

    ViewContext& m_context;
    std::vector<SignalConnection> m_connections;
};

} // namespace

std::unique_ptr<ViewPart> make_windows_part(ViewContext& context)
{
    return std::make_unique<WindowsPart>(context);
}

} // namespace quendal::gtk
