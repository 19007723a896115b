// The top-level window: exact outer size and place, keys, focus and closing.
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk_shared/web_module.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace quendal::gtk {
namespace {

const char* const tag_key = "quendal-control-tag";

platform::Key key_of(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        return platform::Key::Tab;
    case GDK_KEY_Escape:
        return platform::Key::Escape;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return platform::Key::Enter;
    case GDK_KEY_F1:
        return platform::Key::F1;
    case GDK_KEY_F4:
        return platform::Key::F4;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        return platform::Key::PageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        return platform::Key::PageDown;
    default:
        return platform::Key::Other;
    }
}

class GtkWindowImpl final : public platform::Window {
public:
    GtkWindowImpl(const platform::WindowOptions& options, platform::WindowListener& listener) : m_listener(listener)
    {
        m_window = GObjectPtr<GtkWidget>::sink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        GtkWindow* window = GTK_WINDOW(m_window.get());
        const std::string title(options.title);
        gtk_window_set_title(window, title.c_str());
        gtk_window_set_resizable(window, FALSE);
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);
        gtk_widget_set_name(m_window.get(), "quendal-window");
        set_icons(options.icons);

        m_client = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window), m_client);
        gtk_widget_show(m_client);
        m_outer = options.outer;
        resize_client();

        connect("key-press-event", G_CALLBACK(on_key_press));
        connect("delete-event", G_CALLBACK(on_delete));
        connect("destroy", G_CALLBACK(on_destroy));
        connect("set-focus", G_CALLBACK(on_set_focus));
        connect("notify::is-active", G_CALLBACK(on_active));
        connect("configure-event", G_CALLBACK(on_configure));
        connect("focus", G_CALLBACK(on_toolkit_focus_move));
        connect("property-notify-event", G_CALLBACK(on_property));
        gtk_widget_add_events(m_window.get(), GDK_PROPERTY_CHANGE_MASK | GDK_STRUCTURE_MASK);
        // Asked now, while the controls are made, so that the answer is in by the time the window is shown.
        gtk_widget_realize(m_window.get());
        m_frame_asked = ask_frame_extents();
    }

    ~GtkWindowImpl() override
    {
        m_frame_wait.cancel();
        m_connections.clear();
        if (m_window && !m_destroyed)
            gtk_widget_destroy(m_window.get());
    }

    // Maps the window once the window manager has said how big its frame will
    // be, so that it appears at its exact outer size at once instead of being
    // resized after it is framed; a manager that does not answer in time only
    // costs that resize. The answer usually came while the controls were made.
    void show() override
    {
        const std::optional<platform::Rect> extents = announced_frame_extents();
        if (!extents && m_frame_asked) {
            m_frame_wait = Timeout::start(frame_answer_timeout_ms, on_frame_wait_over, this);
            return;
        }
        present_in_frame(extents);
    }

    void place(int x, int y, platform::Size outer) override
    {
        m_x = x;
        m_y = y;
        m_outer = outer;
        m_placed = true;
        gtk_window_move(GTK_WINDOW(m_window.get()), x, y);
        resize_client();
    }

    void destroy() override
    {
        if (!m_destroyed)
            gtk_widget_destroy(m_window.get());
    }

    GtkFixed* client_area() const { return GTK_FIXED(m_client); }

private:
    void connect(const char* signal, GCallback callback)
    {
        m_connections.push_back(SignalConnection::connect(m_window.get(), signal, callback, this));
    }

    void set_icons(std::span<const std::span<const unsigned char>> icons)
    {
        GList* list = nullptr;
        for (auto bytes : icons) {
            if (bytes.empty())
                continue;
            g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
            if (!loader)
                continue;
            const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
            const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
            if (written && closed) {
                if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                    list = g_list_append(list, g_object_ref(pixbuf));
            }
        }
        gtk_window_set_icon_list(GTK_WINDOW(m_window.get()), list);
        g_list_free_full(list, g_object_unref);
    }

    // The toolkit sizes the client; the window manager adds its frame around it.
    // So the client gets the outer size less the frame, once the frame is known.
    // The outer size is in application pixels, the frame in device pixels: the
    // window manager draws it unscaled on a scaled screen.
    void resize_client()
    {
        const int scale = std::max(1, gtk_widget_get_scale_factor(m_window.get()));
        const int width = (m_outer.width * scale - m_frame.left - m_frame.width) / scale;
        const int height = (m_outer.height * scale - m_frame.top - m_frame.height) / scale;
        gtk_widget_set_size_request(m_client, std::max(1, width), std::max(1, height));
    }

    void present()
    {
        m_frame_wait.cancel();
        if (!m_destroyed)
            gtk_window_present(GTK_WINDOW(m_window.get()));
    }

    // Asks the window manager for the frame it will draw around the window
    // while it is not yet mapped. The answer comes as a change of the window's
    // _NET_FRAME_EXTENTS. False when there is no one to ask.
    bool ask_frame_extents()
    {
        GdkWindow* gdk_window = gtk_widget_get_window(m_window.get());
        if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
            return false;
        GdkScreen* screen = gdk_window_get_screen(gdk_window);
        if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
            return false;
        // The toolkit tells the window manager that the window has a fixed size
        // only when it maps it; told now, the answer leaves out the resize
        // handle that the frame of a fixed-size window does not have.
        GtkRequisition size;
        gtk_widget_get_preferred_size(m_window.get(), nullptr, &size);
        GdkGeometry fixed{};
        fixed.min_width = fixed.max_width = size.width;
        fixed.min_height = fixed.max_height = size.height;
        gdk_window_set_geometry_hints(gdk_window, &fixed, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
        Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = GDK_WINDOW_XID(gdk_window);
        request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &request);
        XFlush(display);
        return true;
    }

    // The window manager's answer has come: size the client inside the frame, then map.
    void present_in_frame(const std::optional<platform::Rect>& extents)
    {
        if (extents) {
            m_frame = *extents;
            resize_client();
        }
        present();
    }

    // The frame as the window manager announces it on the window: left, top,
    // right, bottom, in device pixels and exact even on a scaled screen.
    std::optional<platform::Rect> announced_frame_extents() const
    {
        GdkWindow* gdk_window = gtk_widget_get_window(m_window.get());
        if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
            return std::nullopt;
        Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(display, GDK_WINDOW_XID(gdk_window), XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0,
                               4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
        std::optional<platform::Rect> extents;
        if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
            const auto* values = reinterpret_cast<const long*>(data);
            extents = platform::Rect{static_cast<int>(values[0]), static_cast<int>(values[2]),
                                     static_cast<int>(values[1]), static_cast<int>(values[3])};
        }
        if (data)
            XFree(data);
        return extents;
    }

    static void on_frame_wait_over(gpointer self) { static_cast<GtkWindowImpl*>(self)->present(); }

    void update_frame()
    {
        GdkWindow* gdk_window = gtk_widget_get_window(m_window.get());
        if (!gdk_window || !gtk_widget_get_mapped(m_window.get()))
            return;
        // The toolkit gives the frame and the origin in application pixels, rounded
        // on a scaled screen; the announced extents are exact, so they come first.
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk_window, &frame);
        int x, y;
        gdk_window_get_origin(gdk_window, &x, &y);
        const int scale = gdk_window_get_scale_factor(gdk_window);
        // Stored as left, top, right, bottom extents in device pixels.
        const platform::Rect extents = announced_frame_extents().value_or(platform::Rect{
            (x - frame.x) * scale, (y - frame.y) * scale,
            (frame.x + frame.width - x - gdk_window_get_width(gdk_window)) * scale,
            (frame.y + frame.height - y - gdk_window_get_height(gdk_window)) * scale});
        if (extents.left < 0 || extents.top < 0 || extents.width < 0 || extents.height < 0)
            return;
        // A window manager may pull a new window's title bar onto the screen, more
        // than once while it settles the new window in. The window's place is its
        // own, so it is put back during that first moment; later moves are the user's.
        const gint64 now = g_get_monotonic_time();
        if (m_first_framed == 0)
            m_first_framed = now;
        const bool settling = now - m_first_framed < settle_time_us && m_corrections < max_corrections;
        const bool misplaced = m_placed && settling && (frame.x != m_x || frame.y != m_y);
        if (misplaced)
            ++m_corrections;
        if (extents == m_frame && !misplaced)
            return;
        m_frame = extents;
        resize_client();
        if (!m_placed)
            return;
        // The toolkit asks for a move only when its own idea of the place changed,
        // and a queued request of its own would pull the window back again.
        if (misplaced)
            gdk_window_move(gdk_window, m_x, m_y);
        else
            gtk_window_move(GTK_WINDOW(m_window.get()), m_x, m_y);
    }

    // A bar laid over a view (find in page) has its keys before the window's rules: its Esc closes the
    // bar, not the window.
    static bool keys_go_first(GtkWidget* focus)
    {
        for (GtkWidget* widget = focus; widget; widget = gtk_widget_get_parent(widget))
            if (g_object_get_data(G_OBJECT(widget), keys_first_key))
                return true;
        return false;
    }

    static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self)
    {
        auto* window = static_cast<GtkWindowImpl*>(self);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
        if (focus && keys_go_first(focus) && gtk_window_propagate_key_event(GTK_WINDOW(widget), event))
            return TRUE;
        const platform::Modifiers modifiers{(event->state & GDK_SHIFT_MASK) != 0 || event->keyval == GDK_KEY_ISO_Left_Tab,
                                            (event->state & GDK_CONTROL_MASK) != 0,
                                            (event->state & GDK_MOD1_MASK) != 0};
        return window->m_listener.on_key(key_of(event->keyval), modifiers);
    }

    // The window moves the focus itself (Tab, page switch). The toolkit's own focus
    // chain would also reach the parked views of hidden pages, so it is kept out.
    static gboolean on_toolkit_focus_move(GtkWidget*, GtkDirectionType, gpointer) { return TRUE; }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self)
    {
        static_cast<GtkWindowImpl*>(self)->m_listener.on_close_requested();
        return TRUE; // the listener destroys the window itself when the close goes ahead
    }

    static void on_destroy(GtkWidget*, gpointer self)
    {
        auto* window = static_cast<GtkWindowImpl*>(self);
        if (window->m_destroyed)
            return;
        window->m_destroyed = true;
        window->m_frame_wait.cancel();
        window->m_listener.on_destroyed();
    }

    static void on_set_focus(GtkWindow*, GtkWidget* widget, gpointer self)
    {
        auto* window = static_cast<GtkWindowImpl*>(self);
        if (!window->m_destroyed)
            window->m_listener.on_focus_moved(widget ? control_tag_of(widget) : std::nullopt);
    }

    static void on_active(GObject*, GParamSpec*, gpointer self)
    {
        auto* window = static_cast<GtkWindowImpl*>(self);
        if (!window->m_destroyed)
            window->m_listener.on_activation_changed(gtk_window_is_active(GTK_WINDOW(window->m_window.get())));
    }

    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self)
    {
        static_cast<GtkWindowImpl*>(self)->update_frame();
        return FALSE;
    }

    static gboolean on_property(GtkWidget*, GdkEventProperty* event, gpointer self)
    {
        if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
            return FALSE;
        auto* window = static_cast<GtkWindowImpl*>(self);
        if (window->m_frame_wait.pending())
            window->present_in_frame(window->announced_frame_extents());
        else
            window->update_frame();
        return FALSE;
    }

    platform::WindowListener& m_listener;
    GObjectPtr<GtkWidget> m_window;
    GtkWidget* m_client = nullptr;
    std::vector<SignalConnection> m_connections;
    platform::Size m_outer;
    platform::Rect m_frame; // left, top, right, bottom
    int m_x = 0;
    int m_y = 0;
    bool m_placed = false;
    static constexpr gint64 settle_time_us = 500'000;
    static constexpr int max_corrections = 4;
    gint64 m_first_framed = 0;
    int m_corrections = 0;
    // The window manager was asked for the frame's size when the window was made.
    bool m_frame_asked = false;
    // Set while the window waits for the frame's size before it is mapped.
    Timeout m_frame_wait;
    // openbox answers within a few milliseconds; a busy machine may take longer.
    static constexpr guint frame_answer_timeout_ms = 200;
    bool m_destroyed = false;
};

} // namespace

void set_control_tag(GtkWidget* widget, platform::ControlTag tag)
{
    g_object_set_data(G_OBJECT(widget), tag_key, GUINT_TO_POINTER(tag));
}

std::optional<platform::ControlTag> control_tag_of(GtkWidget* widget)
{
    for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
        if (gpointer data = g_object_get_data(G_OBJECT(w), tag_key))
            return static_cast<platform::ControlTag>(GPOINTER_TO_UINT(data));
    }
    return std::nullopt;
}

GtkFixed* client_area_of(platform::Window& window) { return static_cast<GtkWindowImpl&>(window).client_area(); }

std::unique_ptr<platform::Window> make_window(const platform::WindowOptions& options, platform::WindowListener& listener)
{
    return std::make_unique<GtkWindowImpl>(options, listener);
}

} // namespace quendal::gtk
