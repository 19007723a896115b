// Pages whose web process stops answering: found by a probe with a deadline, ended, and replaced by a page of ours.
#include "platform/gtk_web/view_part.h"
#include "platform/rules/engine_facts.h"
#include "platform/rules/hang_watch.h"

#include <cstring>
#include <string>

namespace quendal::gtk {
namespace {

constexpr guint tick_ms = static_cast<guint>(platform::HangWatch::probe_every / 1000);
constexpr const char* probe_message = platform::engine::probe_message;

// The view also holds widgets of its own that are never seen (a text view for
// input methods); its script dialogs are the ones named as dialogs.
void find_dialog(GtkWidget* child, gpointer found)
{
    if (std::strstr(G_OBJECT_TYPE_NAME(child), platform::engine::dialog_type_marker))
        *static_cast<bool*>(found) = true;
}

// The engine's own view property (is-web-process-responsive) never turns false
// for a view that has not been shown, so the watch asks by itself, one probe
// at a time, with the deadlines of the rule. A probe is a message to the page
// that nothing in the web process handles: the engine answers it from the
// page's own thread, the one a runaway script holds, and nothing runs a
// script for it on either side (a script's answer would keep a script
// engine of its own in the program, about 0.7 MiB, for the probes alone).
class HangsPart final : public ViewPart {
public:
    explicit HangsPart(ViewContext& context) : m_context(context) { watch(); }

    ~HangsPart() override
    {
        // A probe's answer still on its way reaches nothing of this part's.
        g_cancellable_cancel(m_probes.get());
    }

    // The next process owes no answer to the probes the ended one had.
    void process_ended() override { m_hangs.process_ended(); }

private:
    // What a probe carries to its answer: the probe's process and whom to tell.
    struct ProbeAnswer {
        HangsPart* part;
        platform::HangWatch::Probe probe;
    };

    void watch() { m_tick = Timeout::start(tick_ms, on_tick, this); }

    static void on_tick(gpointer self)
    {
        auto* part = static_cast<HangsPart*>(self);
        platform::HangWatch& hangs = part->m_hangs;
        const gint64 now = g_get_monotonic_time();
        hangs.set_shown(part->m_context.user_sees(), now);
        hangs.set_dialog_up(part->engine_dialog_up(), now);
        hangs.set_program_working(part->m_context.program_working(), now);
        if (hangs.hung(now)) {
            part->m_context.end_page(platform::LoadFailure::Unresponsive);
        } else if (hangs.should_probe()) {
            auto* answer = new ProbeAnswer{part, hangs.probe_sent(now)};
            webkit_web_view_send_message_to_page(part->m_context.view(), webkit_user_message_new(probe_message, nullptr),
                                                 part->m_probes.get(), on_probe_answered, answer);
        }
        part->watch();
    }

    static void on_probe_answered(GObject* view, GAsyncResult* result, gpointer data)
    {
        auto* answer = static_cast<ProbeAnswer*>(data);
        GError* error = nullptr;
        if (WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error))
            g_object_unref(reply);
        // Cancelled: the part is gone. Any other error (the message unhandled,
        // as every probe is) still came from the engine's side of the view, which
        // is what the probe asks about.
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (!cancelled)
            answer->part->m_hangs.answered(answer->probe);
        delete answer;
    }

    // The engine draws its script dialogs as a widget inside the view; while one
    // is there the page waits for the user's answer and cannot answer a probe.
    bool engine_dialog_up() const
    {
        bool found = false;
        gtk_container_forall(GTK_CONTAINER(m_context.view()), find_dialog, &found);
        return found;
    }

    ViewContext& m_context;
    platform::HangWatch m_hangs;
    Timeout m_tick;
    GObjectPtr<GCancellable> m_probes = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
};

} // namespace

std::unique_ptr<ViewPart> make_hangs_part(ViewContext& context)
{
    return std::make_unique<HangsPart>(context);
}

} // namespace quendal::gtk
