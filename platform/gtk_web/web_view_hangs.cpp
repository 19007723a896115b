// Pages whose web process stops answering: found by a probe with a deadline, ended, and replaced by a page of ours.
#include "platform/gtk_web/web_view.h"
#include "platform/rules/engine_facts.h"

#include <cstring>
#include <string>

namespace quendal::gtk {
namespace {

constexpr guint tick_ms = static_cast<guint>(platform::HangWatch::probe_every / 1000);
constexpr const char* probe_message = platform::engine::probe_message;

// What a probe carries to its answer: the probe's process and whom to tell.
struct ProbeAnswer {
    ViewController* controller;
    platform::HangWatch::Probe probe;
};

// The view also holds widgets of its own that are never seen (a text view for
// input methods); its script dialogs are the ones named as dialogs.
void find_dialog(GtkWidget* child, gpointer found)
{
    if (std::strstr(G_OBJECT_TYPE_NAME(child), platform::engine::dialog_type_marker))
        *static_cast<bool*>(found) = true;
}

} // namespace

// The engine's own view property (is-web-process-responsive) never turns false
// for a view that has not been shown, so the watch asks by itself, one probe
// at a time, with the deadlines of the rule. A probe is a message to the page
// that nothing in the web process handles: the engine answers it from the
// page's own thread, the one a runaway script holds, and nothing runs a
// script for it on either side (a script's answer would keep a script
// engine of its own in the program, about 0.7 MiB, for the probes alone).
void ViewController::watch_hangs()
{
    m_hang_tick = Timeout::start(tick_ms, on_hang_tick, this);
}

void ViewController::on_hang_tick(gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    platform::HangWatch& hangs = controller->m_hangs;
    const gint64 now = g_get_monotonic_time();
    hangs.set_shown(controller->shown(), now);
    hangs.set_dialog_up(controller->m_page_waits_for_dialog || controller->engine_dialog_up(), now);
    if (hangs.hung(now)) {
        controller->end_page(platform::LoadFailure::Unresponsive);
    } else if (hangs.should_probe()) {
        auto* answer = new ProbeAnswer{controller, hangs.probe_sent(now)};
        webkit_web_view_send_message_to_page(controller->m_view.get(), webkit_user_message_new(probe_message, nullptr),
                                             controller->m_probes.get(), on_probe_answered, answer);
    }
    controller->watch_hangs();
}

void ViewController::on_probe_answered(GObject* view, GAsyncResult* result, gpointer data)
{
    auto* answer = static_cast<ProbeAnswer*>(data);
    GError* error = nullptr;
    if (WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(reply);
    // Cancelled: the controller is gone. Any other error (the message unhandled,
    // as every probe is) still came from the engine's side of the view, which
    // is what the probe asks about.
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (!cancelled)
        answer->controller->m_hangs.answered(answer->probe);
    delete answer;
}

// On screen: mapped, inside its window (a hidden page's view is parked
// outside it, still mapped), and the window not minimised.
bool ViewController::shown() const
{
    GtkWidget* view = widget();
    if (!gtk_widget_get_mapped(view))
        return false;
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(view, toplevel, 0, 0, &x, &y))
        return false;
    const GdkRectangle place{x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view)};
    const GdkRectangle window_area{0, 0, gtk_widget_get_allocated_width(toplevel),
                                   gtk_widget_get_allocated_height(toplevel)};
    if (!gdk_rectangle_intersect(&place, &window_area, nullptr))
        return false;
    GdkWindow* window = gtk_widget_get_window(toplevel);
    return !window || !(gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED);
}

// The engine draws its script dialogs as a widget inside the view; while one
// is there the page waits for the user's answer and cannot answer a probe.
bool ViewController::engine_dialog_up() const
{
    bool found = false;
    gtk_container_forall(GTK_CONTAINER(m_view.get()), find_dialog, &found);
    return found;
}

void ViewController::end_page(platform::LoadFailure why)
{
    WebKitWebView* view = m_view.get();
    const char* uri = webkit_web_view_get_uri(view);
    const std::string ended = uri && *uri ? uri : "about:blank";
    m_hangs.process_ended();
    // Ended on purpose: the view's crash handler leaves it to the page below.
    webkit_web_view_terminate_web_process(view);
    show_error_page(why, ended);
}

} // namespace quendal::gtk
