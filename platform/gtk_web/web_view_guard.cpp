// Defences against what web content can do to the program and the user's files.
#include "platform/gtk_web/web_view.h"
#include "platform/rules/engine_facts.h"

#include <string>
#include <utility>

namespace quendal::gtk {

void ViewController::user_acted()
{
    m_last_user_action = g_get_monotonic_time();
    m_dialogs.user_acted();
    m_memory_kills.user_acted();
    m_network_cuts.user_acted();
}

void ViewController::user_gave_input()
{
    user_acted();
    const gint64 now = g_get_monotonic_time();
    m_window_grant.user_acted(now);
    m_print_grant.user_acted(now);
}

bool ViewController::user_acted_lately() const
{
    return m_last_user_action != 0 && g_get_monotonic_time() - m_last_user_action < platform::user_action_lasts;
}

// Only input for the page counts: keys and clicks that reach the view from the
// engine's own dialog on top of it (its OK button) are the dialog's, and
// dismissing a flood of dialogs must not count as acting on the page.
bool ViewController::meant_for_page(GdkEvent* event) const
{
    // What the program itself sends the page is no user's doing.
    if (event->any.send_event)
        return false;
    GtkWidget* view = GTK_WIDGET(m_view.get());
    if (event->type == GDK_KEY_PRESS) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(view);
        return GTK_IS_WINDOW(toplevel) && gtk_window_get_focus(GTK_WINDOW(toplevel)) == view;
    }
    gpointer target = nullptr;
    gdk_window_get_user_data(event->any.window, &target);
    return target == view;
}

gboolean ViewController::on_input(GtkWidget*, GdkEvent* event, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. The find bar's keys are the user's to the program, not to the page.
    if (event->type == GDK_KEY_PRESS && controller->find_key(&event->key))
        return TRUE;
    // 2. Whatever the input does next, the user acted on the page.
    if (controller->meant_for_page(event))
        controller->user_gave_input();
    // 3. The browsing keys and buttons are the view's, before the page sees them:
    //    a page that took Alt+Left or F5 would leave the user stuck on it.
    const platform::BrowseAction action = browse_action_of(event);
    if (action == platform::BrowseAction::None)
        return FALSE;
    controller->browse(action);
    return TRUE;
}

gboolean ViewController::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                         WebKitHitTestResult* hit, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. The menu's "open in a new window" is the user's choice too.
    controller->user_gave_input();
    // 2. The engine's entries stay; ours hand the address to the desktop's browser.
    controller->add_open_outside(menu, hit);
    return FALSE;
}

gboolean ViewController::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    if (!controller->m_silent && controller->m_dialogs.show_next())
        return FALSE; // the engine's own dialog
    // Answered as if the user had taken every default.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT)
        webkit_script_dialog_prompt_set_text(dialog, webkit_script_dialog_prompt_get_default_text(dialog));
    return TRUE;
}

void ViewController::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. The ended process will answer no request: the next view goes now, and
    //    the reload below is this view's own business.
    if (controller->m_starts)
        controller->m_starts->through(*controller);
    // 2. The next process owes no answer to the probes the ended one had, nor
    //    is it near the memory limit.
    controller->m_hangs.process_ended();
    const bool near_memory_limit = std::exchange(controller->m_near_memory_limit, false);
    // 3. A crash reloads the page, unless the page keeps crashing; a process
    //    that was ended on purpose (a hang) has its own page shown already.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    // 4. A page ended for its memory once more after its reload stays ended.
    if (near_memory_limit && !controller->m_memory_kills.reload_after_kill()) {
        webkit_web_view_load_uri(view, "about:blank");
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    if (controller->m_crashes.on_crash(g_get_monotonic_time()) == platform::CrashPolicy::Action::ShowEmptyPage) {
        // The error page says why the page stopped; it runs nothing of the page's.
        controller->show_error_page(platform::LoadFailure::ProcessGone, uri && *uri ? uri : "about:blank");
        return;
    }
    if (uri && *uri)
        webkit_web_view_load_uri(view, uri);
    else
        webkit_web_view_reload(view);
}

// The memory watch in the view's web process says the process is near its limit.
gboolean ViewController::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self)
{
    if (g_strcmp0(webkit_user_message_get_name(message), platform::engine::near_memory_limit_message) != 0)
        return FALSE;
    static_cast<ViewController*>(self)->m_near_memory_limit = true;
    return TRUE;
}

namespace {

std::string downloads_folder()
{
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
}

// Where a download goes is the user's choice, in the desktop's save dialog,
// which asks before it replaces a file. Cancelling the dialog cancels the download.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer)
{
    GtkWindow* parent = nullptr;
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
        if (GTK_IS_WINDOW(toplevel))
            parent = GTK_WINDOW(toplevel);
    }
    GtkWidget* chooser = gtk_file_chooser_dialog_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                     GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), downloads_folder().c_str());
    // A suggested name is the server's word: only its last component is offered.
    g_autofree char* name = g_path_get_basename(suggested && *suggested ? suggested : "download");
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
    const bool accepted = gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT;
    g_autofree char* uri = accepted ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(chooser)) : nullptr;
    gtk_widget_destroy(chooser);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // The user has already said yes to replacing the file, if there was one.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    return TRUE;
}

// A download that no user action asked for is cancelled before it writes
// anything; so is one from a view that none of ours owns.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    const ViewController* controller = view ? ViewController::of(view) : nullptr;
    if (!controller || !controller->user_acted_lately()) {
        webkit_download_cancel(download);
        return;
    }
    // The download is the handler's only object, and it lives until it ends.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

} // namespace

void guard_downloads(WebKitWebContext* context)
{
    // The context lives as long as the process, and so does this handler.
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

} // namespace quendal::gtk
