// Windows that web content asks for: pages opened in new windows, and full screen.
#include "platform/gtk/gtk_web_engine_internal.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <utility>

namespace quendal::gtk {
namespace {

// What a page asks for is a wish: a window is never smaller than this, nor
// larger than the screen. A `target=_blank` link asks for 100 × 100, which
// means "no size given".
constexpr int min_page_window_width = 480;
constexpr int min_page_window_height = 360;
constexpr int default_page_window_width = 1000;
constexpr int default_page_window_height = 720;

void follow_title(WebKitWebView* view, GParamSpec*, gpointer window)
{
    const char* title = webkit_web_view_get_title(view);
    if (!title || !*title)
        title = webkit_web_view_get_uri(view);
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

void show_page_window(WebKitWebView* view, gpointer window)
{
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
    gtk_widget_show_all(GTK_WIDGET(window));
}

void close_page_window(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer)
{
    return open_page_window(view);
}

struct FullScreen {
    GtkWidget* home = nullptr;   // the container the view lives in normally
    GtkWidget* window = nullptr; // the full-screen window while full screen lasts
};

void free_full_screen(gpointer data)
{
    auto* state = static_cast<FullScreen*>(data);
    if (state->window)
        gtk_widget_destroy(state->window);
    delete state;
}

// Closing the full-screen window (Alt+F4, the window manager) ends full screen;
// it never takes the view with it.
gboolean on_full_screen_delete(GtkWidget*, GdkEvent*, gpointer view)
{
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "document.exitFullscreen && document.exitFullscreen()",
                                        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return TRUE;
}

gboolean on_enter_full_screen(WebKitWebView* view, gpointer data)
{
    auto* state = static_cast<FullScreen*>(data);
    GtkWidget* widget = GTK_WIDGET(view);
    GtkWidget* home = gtk_widget_get_parent(widget);
    if (state->window || !home)
        return TRUE;
    state->home = home;
    state->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* toplevel = gtk_widget_get_toplevel(home);
    if (GTK_IS_WINDOW(toplevel)) {
        gtk_window_set_title(GTK_WINDOW(state->window), gtk_window_get_title(GTK_WINDOW(toplevel)));
        gtk_window_set_transient_for(GTK_WINDOW(state->window), GTK_WINDOW(toplevel));
    }
    g_object_ref(widget);
    gtk_container_remove(GTK_CONTAINER(home), widget);
    gtk_container_add(GTK_CONTAINER(state->window), widget);
    g_object_unref(widget);
    g_signal_connect_object(state->window, "delete-event", G_CALLBACK(on_full_screen_delete), view, G_CONNECT_DEFAULT);
    gtk_window_fullscreen(GTK_WINDOW(state->window));
    gtk_widget_show_all(state->window);
    gtk_window_present(GTK_WINDOW(state->window));
    gtk_widget_grab_focus(widget);
    // The window is ours, so the engine must not make the program's main window full screen.
    return TRUE;
}

gboolean on_leave_full_screen(WebKitWebView* view, gpointer data)
{
    auto* state = static_cast<FullScreen*>(data);
    if (!state->window)
        return TRUE;
    GtkWidget* widget = GTK_WIDGET(view);
    GtkWidget* window = std::exchange(state->window, nullptr);
    g_object_ref(widget);
    gtk_container_remove(GTK_CONTAINER(window), widget);
    if (state->home)
        gtk_container_add(GTK_CONTAINER(state->home), widget);
    g_object_unref(widget);
    gtk_widget_destroy(window);
    if (state->home) {
        gtk_widget_show(widget);
        GtkWidget* toplevel = gtk_widget_get_toplevel(state->home);
        if (GTK_IS_WINDOW(toplevel))
            gtk_window_present(GTK_WINDOW(toplevel));
        gtk_widget_grab_focus(widget);
    }
    return TRUE;
}

// While full screen, the view is away from its home; should the home go (the
// main window closes), the full-screen window goes with it.
void on_home_destroyed(GtkWidget* home, gpointer view)
{
    auto* state = static_cast<FullScreen*>(g_object_get_data(G_OBJECT(view), "quendal-full-screen"));
    if (state && state->home == home) {
        state->home = nullptr;
        if (state->window)
            gtk_widget_destroy(std::exchange(state->window, nullptr));
    }
}

void on_parent_set(GtkWidget* widget, GtkWidget*, gpointer data)
{
    auto* state = static_cast<FullScreen*>(data);
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent && !state->window && parent != state->home) {
        state->home = parent;
        g_signal_connect_object(parent, "destroy", G_CALLBACK(on_home_destroyed), widget, G_CONNECT_DEFAULT);
    }
}

} // namespace

void support_full_screen(WebKitWebView* view)
{
    auto* state = new FullScreen;
    g_object_set_data_full(G_OBJECT(view), "quendal-full-screen", state, free_full_screen);
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(on_enter_full_screen), state);
    g_signal_connect(view, "leave-fullscreen", G_CALLBACK(on_leave_full_screen), state);
    g_signal_connect(view, "parent-set", G_CALLBACK(on_parent_set), state);
}

GtkWidget* open_page_window(WebKitWebView* opener)
{
    // Related: the new page shares the opener's web process, so `window.opener`
    // and windows that a script fills in afterwards work.
    GtkWidget* view = webkit_web_view_new_with_related_view(opener);
    apply_common_settings(WEBKIT_WEB_VIEW(view));
    guard_view(WEBKIT_WEB_VIEW(view), false);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect_object(view, "ready-to-show", G_CALLBACK(show_page_window), window, G_CONNECT_DEFAULT);
    g_signal_connect_object(view, "close", G_CALLBACK(close_page_window), window, G_CONNECT_DEFAULT);
    g_signal_connect_object(view, "notify::title", G_CALLBACK(follow_title), window, G_CONNECT_DEFAULT);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    support_full_screen(WEBKIT_WEB_VIEW(view));
    // The window holds the view; the engine expects a floating reference back.
    return view;
}

} // namespace quendal::gtk
