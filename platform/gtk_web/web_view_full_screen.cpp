// Full screen: the view moves into a window of its own that fills the screen, and back home.
#include "platform/gtk_web/view_part.h"
#include "platform/gtk_web/web_view.h"
#include "platform/gtk_web/resources/web_resources.h"

namespace quendal::gtk {
namespace {

class FullScreenPart final : public ViewPart {
public:
    explicit FullScreenPart(ViewContext& context) : m_context(context)
    {
        m_connections.push_back(SignalConnection::connect(context.view(), "enter-fullscreen",
                                                          G_CALLBACK(on_enter_full_screen), this));
        m_connections.push_back(SignalConnection::connect(context.view(), "leave-fullscreen",
                                                          G_CALLBACK(on_leave_full_screen), this));
    }

    ~FullScreenPart() override
    {
        m_connections.clear();
        m_home_destroyed.disconnect();
        m_window_connections.clear();
        // The full-screen window exists only for the view, which is in it now.
        if (auto window = std::move(m_window))
            gtk_widget_destroy(window.get());
    }

    // While full screen, the view is away from its home; should the home go (the
    // main window closes), the full-screen window goes with it, and the view too.
    void home_changed() override
    {
        GtkWidget* home = m_context.home();
        GtkWidget* popup = m_context.popup_window();
        // A popup's window holds its home, and the view's owner goes with that window anyway.
        if (!home || (popup && gtk_widget_get_toplevel(home) == popup))
            m_home_destroyed.disconnect();
        else
            m_home_destroyed = SignalConnection::connect(home, "destroy", G_CALLBACK(on_home_destroyed), this);
    }

private:
    static gboolean on_enter_full_screen(WebKitWebView*, gpointer self)
    {
        auto* part = static_cast<FullScreenPart*>(self);
        ViewContext& context = part->m_context;
        GtkWidget* widget = context.widget();
        GtkWidget* home = gtk_widget_get_parent(widget);
        if (part->m_window || !home)
            return TRUE;
        if (home != context.home())
            context.set_home(home);
        part->m_window = GObjectPtr<GtkWidget>::share(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        GtkWindow* window = GTK_WINDOW(part->m_window.get());
        GtkWidget* toplevel = gtk_widget_get_toplevel(home);
        if (GTK_IS_WINDOW(toplevel)) {
            gtk_window_set_title(window, gtk_window_get_title(GTK_WINDOW(toplevel)));
            gtk_window_set_transient_for(window, GTK_WINDOW(toplevel));
        }
        // Before the view moves: its new parent is no new home, and the user sees it from now on.
        context.set_full_screen(true);
        // The owner's reference keeps the view alive between its two containers.
        gtk_container_remove(GTK_CONTAINER(home), widget);
        gtk_container_add(GTK_CONTAINER(window), widget);
        part->m_window_connections.push_back(
            SignalConnection::connect(window, "delete-event", G_CALLBACK(on_delete), part));
        part->m_window_connections.push_back(
            SignalConnection::connect(window, "key-press-event", G_CALLBACK(on_key), part));
        gtk_window_fullscreen(window);
        gtk_widget_show_all(GTK_WIDGET(window));
        gtk_window_present(window);
        gtk_widget_grab_focus(widget);
        // Once the window has the view: a video of the page may need the gesture to show.
        if (shows_full_screen_video_through_page(context.view()))
            part->m_video_gesture = Timeout::start(0, on_video_gesture, part);
        // The window is ours, so the engine must not make the program's main window full screen.
        return TRUE;
    }

    static void on_video_gesture(gpointer self)
    {
        give_full_screen_video_a_gesture(static_cast<FullScreenPart*>(self)->m_context.view());
    }

    static gboolean on_leave_full_screen(WebKitWebView*, gpointer self)
    {
        static_cast<FullScreenPart*>(self)->leave();
        return TRUE;
    }

    void leave()
    {
        auto window = std::move(m_window);
        if (!window)
            return;
        m_window_connections.clear();
        GtkWidget* view = m_context.widget();
        GtkWidget* home = m_context.home();
        gtk_container_remove(GTK_CONTAINER(window.get()), view);
        if (home)
            gtk_container_add(GTK_CONTAINER(home), view);
        gtk_widget_destroy(window.get());
        m_context.set_full_screen(false);
        if (home) {
            gtk_widget_show(view);
            GtkWidget* toplevel = gtk_widget_get_toplevel(home);
            if (GTK_IS_WINDOW(toplevel))
                gtk_window_present(GTK_WINDOW(toplevel));
            gtk_widget_grab_focus(view);
        }
    }

    // Closing the full-screen window (Alt+F4, the window manager) ends full screen;
    // it never takes the view with it.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self)
    {
        webkit_web_view_evaluate_javascript(static_cast<FullScreenPart*>(self)->m_context.view(),
                                            platform::web_resource(platform::WebResource::ExitFullScreenScript).data(),
                                            -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        return TRUE;
    }

    // Esc leaves full screen through the page as well as through the engine: when a
    // video's full screen is moved over to its page, the engine can be left between
    // its two full screens and no longer take Esc for itself. A second request to
    // leave is one the page refuses, harmlessly.
    static gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer self)
    {
        const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
        if (event->keyval == GDK_KEY_Escape && modifiers == 0)
            on_delete(window, nullptr, self);
        return FALSE;
    }

    static void on_home_destroyed(GtkWidget* home, gpointer self)
    {
        auto* part = static_cast<FullScreenPart*>(self);
        if (home != part->m_context.home())
            return;
        part->m_home_destroyed.disconnect();
        part->m_window_connections.clear();
        part->m_context.set_home(nullptr);
        if (auto window = std::move(part->m_window)) {
            gtk_widget_destroy(window.get());
            part->m_context.set_full_screen(false);
        }
    }

    ViewContext& m_context;
    GObjectPtr<GtkWidget> m_window; // the window the view fills while full screen
    Timeout m_video_gesture;
    SignalConnection m_home_destroyed;
    std::vector<SignalConnection> m_window_connections; // of the full-screen window
    std::vector<SignalConnection> m_connections;
};

} // namespace

std::unique_ptr<ViewPart> make_full_screen_part(ViewContext& context)
{
    return std::make_unique<FullScreenPart>(context);
}

} // namespace quendal::gtk
