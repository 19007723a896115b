// Defences against what web content can do to the program and the user's files: dialog floods and
// downloads nobody asked for.
#include "platform/gtk_web/web_view.h"

#include <string>
#include <utility>

namespace quendal::gtk {
namespace {

// A page's script dialogs: a few in a row are shown, the rest of a flood answered with their defaults.
class DialogsPart final : public ViewPart {
public:
    explicit DialogsPart(ViewContext& context)
        : m_context(context),
          m_script_dialog(SignalConnection::connect(context.view(), "script-dialog", G_CALLBACK(on_script_dialog), this))
    {
    }

    void user_acted() override { m_dialogs.user_acted(); }
    // A new document starts with a fresh count, before anything reacts to it.
    void load_moved(platform::LoadEvent event) override
    {
        if (event == platform::LoadEvent::Committed)
            m_dialogs.navigated();
    }

private:
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self)
    {
        auto* part = static_cast<DialogsPart*>(self);
        if (!part->m_context.silent() && part->m_dialogs.show_next())
            return FALSE; // the engine's own dialog
        // Answered as if the user had taken every default.
        if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT)
            webkit_script_dialog_prompt_set_text(dialog, webkit_script_dialog_prompt_get_default_text(dialog));
        return TRUE;
    }

    ViewContext& m_context;
    platform::DialogFlood m_dialogs;
    SignalConnection m_script_dialog;
};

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
    const ViewOwner* owner = view ? ViewOwner::of(view) : nullptr;
    if (!owner || !owner->user_acted_lately()) {
        webkit_download_cancel(download);
        return;
    }
    // The download is the handler's only object, and it lives until it ends.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

} // namespace

std::unique_ptr<ViewPart> make_dialogs_part(ViewContext& context)
{
    return std::make_unique<DialogsPart>(context);
}

void guard_downloads(WebKitWebContext* context)
{
    // The context lives as long as the process, and so does this handler.
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

} // namespace quendal::gtk
