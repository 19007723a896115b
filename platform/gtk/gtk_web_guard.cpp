// Defences against what web content can do to the program and the user's files.
#include "platform/gtk/gtk_web_engine_internal.h"
#include "platform/web_guard.h"

#include <string>

namespace quendal::gtk {
namespace {

struct Guard {
    bool silent = false;
    platform::DialogFlood dialogs;
    platform::CrashPolicy crashes;
    gint64 last_user_action = 0; // monotonic microseconds, 0 for never
};

Guard* guard_of(gpointer view) { return static_cast<Guard*>(g_object_get_data(G_OBJECT(view), "quendal-guard")); }

void user_acted(Guard* guard)
{
    guard->last_user_action = g_get_monotonic_time();
    guard->dialogs.user_acted();
}

// Only input for the page counts: keys and clicks that reach the view from the
// engine's own dialog on top of it (its OK button) are the dialog's, and
// dismissing a flood of dialogs must not count as acting on the page.
bool meant_for_page(GtkWidget* view, GdkEvent* event)
{
    if (event->type == GDK_KEY_PRESS) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(view);
        return GTK_IS_WINDOW(toplevel) && gtk_window_get_focus(GTK_WINDOW(toplevel)) == view;
    }
    gpointer target = nullptr;
    gdk_window_get_user_data(event->any.window, &target);
    return target == view;
}

gboolean on_input(GtkWidget* view, GdkEvent* event, gpointer data)
{
    if (meant_for_page(view, event))
        user_acted(static_cast<Guard*>(data));
    return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (webkit_navigation_action_is_user_gesture(action))
            user_acted(static_cast<Guard*>(data));
    }
    return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data)
{
    user_acted(static_cast<Guard*>(data));
    return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<Guard*>(data)->dialogs.navigated();
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* guard = static_cast<Guard*>(data);
    if (!guard->silent && guard->dialogs.show_next())
        return FALSE; // the engine's own dialog
    // Answered as if the user had taken every default.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT)
        webkit_script_dialog_prompt_set_text(dialog, webkit_script_dialog_prompt_get_default_text(dialog));
    return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data)
{
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto* guard = static_cast<Guard*>(data);
    if (guard->crashes.on_crash(g_get_monotonic_time()) == platform::CrashPolicy::Action::ShowEmptyPage) {
        webkit_web_view_load_uri(view, "about:blank");
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && *uri)
        webkit_web_view_load_uri(view, uri);
    else
        webkit_web_view_reload(view);
}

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

// A download that no user action asked for is cancelled before it writes anything.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    Guard* guard = view ? guard_of(view) : nullptr;
    const gint64 now = g_get_monotonic_time();
    const bool users = guard && guard->last_user_action != 0 &&
                       now - guard->last_user_action < platform::user_action_lasts;
    if (!users) {
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

} // namespace

void guard_view(WebKitWebView* view, bool silent)
{
    auto* guard = new Guard;
    guard->silent = silent;
    g_object_set_data_full(G_OBJECT(view), "quendal-guard", guard, [](gpointer p) { delete static_cast<Guard*>(p); });
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_input), guard);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_input), guard);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), guard);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), guard);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), guard);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), guard);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), guard);
}

void guard_context(WebKitWebContext* context)
{
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

} // namespace quendal::gtk
