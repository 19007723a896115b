// Windows that web content asks for: pages opened in new windows, and full screen.
#include "platform/gtk_web/web_view.h"
#include "platform/gtk_web/resources/web_resources.h"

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

} // namespace

GtkWidget* ViewController::open_popup()
{
    // Related: the new page shares the opener's web process, so `window.opener`
    // and windows that a script fills in afterwards work.
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(m_view.get()));
    auto window = GObjectPtr<GtkWidget>::share(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWidget* container = window.get();
    // The controller lives exactly as long as the window: it is destroyed
    // when the window is (on_popup_window_destroyed).
    m_shared.popups.push_back(
        std::unique_ptr<ViewController>(new ViewController(m_shared, view, nullptr, false, std::move(window))));
    // The window shares this view's user content from now on.
    apply_parking();
    // The overlay gives the page's own overlays their place over the view.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(container), overlay);
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    // The engine takes the view as it comes from its "create" signal.
    return GTK_WIDGET(view);
}

void ViewController::on_ready_to_show(WebKitWebView* view, gpointer self)
{
    GtkWidget* window = static_cast<ViewController*>(self)->m_popup_window.get();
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

void ViewController::on_close(WebKitWebView*, gpointer self)
{
    // This controller goes with its window: nothing of it is touched after this.
    gtk_widget_destroy(static_cast<ViewController*>(self)->m_popup_window.get());
}

// Runs before the window destroys its children, so the view loses its
// controller while it is still whole.
void ViewController::on_popup_window_destroyed(GtkWidget*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    EngineShared& shared = controller->m_shared;
    shared.popups.remove_if([controller](const auto& popup) { return popup.get() == controller; });
    // A parked view that this window shared its user content with may be spared drawing again.
    for (ViewController* page : shared.pages)
        page->apply_parking();
}

// Closing the full-screen window (Alt+F4, the window manager) ends full screen;
// it never takes the view with it.
gboolean ViewController::on_full_screen_delete(GtkWidget*, GdkEvent*, gpointer self)
{
    webkit_web_view_evaluate_javascript(static_cast<ViewController*>(self)->m_view.get(),
                                        platform::web_resource(platform::WebResource::ExitFullScreenScript).data(), -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return TRUE;
}

// Esc leaves full screen through the page as well as through the engine: when a
// video's full screen is moved over to its page, the engine can be left between
// its two full screens and no longer take Esc for itself. A second request to
// leave is one the page refuses, harmlessly.
gboolean ViewController::on_full_screen_key(GtkWidget* window, GdkEventKey* event, gpointer self)
{
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (event->keyval == GDK_KEY_Escape && modifiers == 0)
        on_full_screen_delete(window, nullptr, self);
    return FALSE;
}

gboolean ViewController::on_enter_full_screen(WebKitWebView*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    GtkWidget* widget = controller->widget();
    GtkWidget* home = gtk_widget_get_parent(widget);
    if (controller->m_full_screen || !home)
        return TRUE;
    controller->m_home = home;
    if (controller->m_link_bubble)
        gtk_widget_hide(controller->m_link_bubble.get());
    controller->m_full_screen = GObjectPtr<GtkWidget>::share(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = GTK_WINDOW(controller->m_full_screen.get());
    GtkWidget* toplevel = gtk_widget_get_toplevel(home);
    if (GTK_IS_WINDOW(toplevel)) {
        gtk_window_set_title(window, gtk_window_get_title(GTK_WINDOW(toplevel)));
        gtk_window_set_transient_for(window, GTK_WINDOW(toplevel));
    }
    // The controller's reference keeps the view alive between its two containers.
    gtk_container_remove(GTK_CONTAINER(home), widget);
    gtk_container_add(GTK_CONTAINER(window), widget);
    controller->m_full_screen_connections.push_back(
        SignalConnection::connect(window, "delete-event", G_CALLBACK(on_full_screen_delete), controller));
    controller->m_full_screen_connections.push_back(
        SignalConnection::connect(window, "key-press-event", G_CALLBACK(on_full_screen_key), controller));
    gtk_window_fullscreen(window);
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
    gtk_widget_grab_focus(widget);
    controller->apply_parking();
    // Once the window has the view: a video of the page may need the gesture to show.
    if (shows_full_screen_video_through_page(controller->m_view.get()))
        controller->m_full_screen_video_gesture = Timeout::start(0, on_full_screen_video_gesture, controller);
    // The window is ours, so the engine must not make the program's main window full screen.
    return TRUE;
}

void ViewController::on_full_screen_video_gesture(gpointer self)
{
    give_full_screen_video_a_gesture(static_cast<ViewController*>(self)->m_view.get());
}

gboolean ViewController::on_leave_full_screen(WebKitWebView*, gpointer self)
{
    static_cast<ViewController*>(self)->leave_full_screen();
    return TRUE;
}

void ViewController::leave_full_screen()
{
    auto window = std::move(m_full_screen);
    if (!window)
        return;
    m_full_screen_connections.clear();
    GtkWidget* view = widget();
    gtk_container_remove(GTK_CONTAINER(window.get()), view);
    if (m_home)
        gtk_container_add(GTK_CONTAINER(m_home), view);
    gtk_widget_destroy(window.get());
    apply_parking();
    if (m_home) {
        gtk_widget_show(view);
        GtkWidget* toplevel = gtk_widget_get_toplevel(m_home);
        if (GTK_IS_WINDOW(toplevel))
            gtk_window_present(GTK_WINDOW(toplevel));
        gtk_widget_grab_focus(view);
    }
}

// The view's home is wherever its owner puts it, outside full screen.
void ViewController::on_parent_set(GtkWidget* widget, GtkWidget*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent || controller->m_full_screen || parent == controller->m_home)
        return;
    controller->m_home = parent;
    controller->place_overlays();
    // A popup's window holds its home, and the controller goes with that window anyway.
    if (controller->m_popup_window && gtk_widget_get_toplevel(parent) == controller->m_popup_window.get())
        controller->m_home_destroyed.disconnect();
    else
        controller->m_home_destroyed =
            SignalConnection::connect(parent, "destroy", G_CALLBACK(on_home_destroyed), controller);
}

// While full screen, the view is away from its home; should the home go (the
// main window closes), the full-screen window goes with it, and the view too.
void ViewController::on_home_destroyed(GtkWidget* home, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    if (home != controller->m_home)
        return;
    controller->m_home = nullptr;
    controller->m_home_destroyed.disconnect();
    controller->m_full_screen_connections.clear();
    if (auto window = std::move(controller->m_full_screen))
        gtk_widget_destroy(window.get());
}

} // namespace quendal::gtk
