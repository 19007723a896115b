// Downloads that a view's page starts: one save dialog per input, the desktop's own, holding nothing else up.
#include "platform/gtk_web/web_view.h"

#include <string>

namespace quendal::gtk {
namespace {

std::string downloads_folder()
{
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
}

// The one download of the view that waits for the user to say where it goes.
// The engine writes nothing of it until then: the destination is set when the
// user answers the save dialog, and the download is cancelled when the user
// closes the dialog, the download fails meanwhile, or the view goes first.
class DownloadsPart final : public ViewPart {
public:
    explicit DownloadsPart(ViewContext& context) : m_context(context) {}

    ~DownloadsPart() override { cancel_pending(); }

    bool take_download(WebKitDownload* download) override
    {
        if (!platform::may_download(m_context.download_grant(), g_get_monotonic_time(),
                                    static_cast<bool>(m_download))) {
            webkit_download_cancel(download);
            return true;
        }
        m_download = GObjectPtr<WebKitDownload>::share(download);
        m_connections.push_back(
            SignalConnection::connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this));
        m_connections.push_back(SignalConnection::connect(download, "failed", G_CALLBACK(on_failed), this));
        return true;
    }

private:
    // Where a download goes is the user's choice, in the desktop's save dialog
    // (through its portal when one runs), which asks before it replaces a file.
    // It is answered later: a nested loop here would hold the program, and a
    // modal dialog the main window.
    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer self)
    {
        auto* part = static_cast<DownloadsPart*>(self);
        GtkWidget* toplevel = gtk_widget_get_toplevel(part->m_context.widget());
        GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
        GtkFileChooserNative* chooser =
            gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), FALSE);
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), downloads_folder().c_str());
        // A suggested name is the server's word: only its last component is offered.
        g_autofree char* name = g_path_get_basename(suggested && *suggested ? suggested : "download");
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
        part->m_chooser = GObjectPtr<GtkFileChooserNative>::adopt(chooser);
        part->m_connections.push_back(SignalConnection::connect(chooser, "response", G_CALLBACK(on_response), part));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        return TRUE;
    }

    static void on_response(GtkNativeDialog* chooser, gint response, gpointer self)
    {
        auto* part = static_cast<DownloadsPart*>(self);
        g_autofree char* uri =
            response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(chooser)) : nullptr;
        if (!uri) {
            part->cancel_pending();
            return;
        }
        GObjectPtr<WebKitDownload> download = part->forget();
        // The user has already said yes to replacing the file, if there was one.
        webkit_download_set_allow_overwrite(download.get(), TRUE);
        webkit_download_set_destination(download.get(), uri);
    }

    // Failed before the user answered, the network's doing or the engine's: nothing is left to ask.
    static void on_failed(WebKitDownload*, GError*, gpointer self) { static_cast<DownloadsPart*>(self)->forget(); }

    void cancel_pending()
    {
        // Forgotten first: the cancel reports the download failed at once.
        if (GObjectPtr<WebKitDownload> download = forget())
            webkit_download_cancel(download.get());
    }

    // Closes the dialog, if it is up, and hands back the pending download.
    GObjectPtr<WebKitDownload> forget()
    {
        m_connections.clear();
        if (GObjectPtr<GtkFileChooserNative> chooser = std::move(m_chooser))
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser.get()));
        return std::move(m_download);
    }

    ViewContext& m_context;
    GObjectPtr<WebKitDownload> m_download;
    GObjectPtr<GtkFileChooserNative> m_chooser;
    std::vector<SignalConnection> m_connections;
};

// A download that no user input on its view asked for is cancelled before it
// writes anything; so is one from a view that none of ours owns.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    ViewOwner* owner = view ? ViewOwner::of(view) : nullptr;
    if (!owner || !owner->take_download(download))
        webkit_download_cancel(download);
}

} // namespace

std::unique_ptr<ViewPart> make_downloads_part(ViewContext& context)
{
    return std::make_unique<DownloadsPart>(context);
}

void guard_downloads(WebKitWebContext* context)
{
    // The context lives as long as the process, and so does this handler.
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

} // namespace quendal::gtk
