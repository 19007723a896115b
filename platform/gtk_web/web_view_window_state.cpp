// Whether the window that holds the view is minimised: one of the things the view's one visibility
// value is made of, watched on the window itself rather than worked out again from the geometry.
#include "platform/gtk_web/view_part.h"

namespace quendal::gtk {
namespace {

class WindowStatePart final : public ViewPart {
public:
    explicit WindowStatePart(ViewContext& context)
        : m_context(context),
          m_moved(SignalConnection::connect(context.widget(), "hierarchy-changed", G_CALLBACK(on_moved), this))
    {
        watch();
    }

    ~WindowStatePart() override
    {
        m_moved.disconnect();
        m_state.disconnect();
    }

private:
    // The view's window changes when its host puts it in one, and with full screen, whose window
    // the user sees whatever becomes of the main one: the main window is the one watched.
    void watch()
    {
        if (m_context.full_screen())
            return;
        GtkWidget* toplevel = gtk_widget_get_toplevel(m_context.widget());
        GtkWidget* window = GTK_IS_WINDOW(toplevel) ? toplevel : nullptr;
        if (window == m_window)
            return;
        m_window = window;
        m_state = window ? SignalConnection::connect(window, "window-state-event", G_CALLBACK(on_state), this)
                         : SignalConnection{};
        GdkWindow* gdk_window = window ? gtk_widget_get_window(window) : nullptr;
        m_context.set_minimised(gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED));
    }

    static void on_moved(GtkWidget*, GtkWidget*, gpointer self) { static_cast<WindowStatePart*>(self)->watch(); }

    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self)
    {
        if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
            static_cast<WindowStatePart*>(self)->m_context.set_minimised(
                (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
        return FALSE;
    }

    ViewContext& m_context;
    GtkWidget* m_window = nullptr; // watched while m_state is connected
    SignalConnection m_moved;
    SignalConnection m_state;
};

} // namespace

std::unique_ptr<ViewPart> make_window_state_part(ViewContext& context)
{
    return std::make_unique<WindowStatePart>(context);
}

} // namespace quendal::gtk
