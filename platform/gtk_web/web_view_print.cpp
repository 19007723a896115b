// Printing a page: the print dialog only when the user asked, and never one that holds the program.
#include "platform/gtk_web/view_part.h"

#include <gtk/gtkunixprint.h>

namespace quendal::gtk {
namespace {

class PrintPart final : public ViewPart {
public:
    explicit PrintPart(ViewContext& context)
        : m_context(context), m_print(SignalConnection::connect(context.view(), "print", G_CALLBACK(on_print), this))
    {
    }

    ~PrintPart() override
    {
        m_print.disconnect();
        m_dialog_connections.clear();
        // A print dialog of a page that is gone has nothing to print.
        if (auto dialog = std::move(m_dialog))
            gtk_widget_destroy(dialog.get());
    }

    // Ctrl+P: the user's own asking, so no grant is needed; one dialog still, brought up again if it is open.
    void browse(platform::BrowseAction action) override
    {
        if (action != platform::BrowseAction::Print)
            return;
        if (m_dialog) {
            gtk_window_present(GTK_WINDOW(m_dialog.get()));
            return;
        }
        auto operation = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(m_context.view()));
        open_dialog(operation.get());
    }

private:
    // The engine's own dialog runs modal in a loop of its own: the tabs, Esc and
    // the window's close button stop answering, and the page can bring it back on
    // every cancel. So the engine never shows one; the view shows its own, without
    // a grab, when the rules let the page have it.
    static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self)
    {
        auto* part = static_cast<PrintPart*>(self);
        ViewContext& context = part->m_context;
        if (platform::may_print(context.print_grant(), g_get_monotonic_time(), context.user_sees(),
                                static_cast<bool>(part->m_dialog)))
            part->open_dialog(operation);
        return TRUE;
    }

    void open_dialog(WebKitPrintOperation* operation)
    {
        GtkWidget* toplevel = gtk_widget_get_toplevel(m_context.widget());
        GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
        GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
        GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
        // What the engine can lay out itself; the rest the printer's driver does.
        gtk_print_unix_dialog_set_manual_capabilities(
            print_dialog,
            static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                              GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                              GTK_PRINT_CAPABILITY_SCALE));
        gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
        if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation))
            gtk_print_unix_dialog_set_settings(print_dialog, settings);
        if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation))
            gtk_print_unix_dialog_set_page_setup(print_dialog, setup);
        // Above its window, but no grab: the rest of the program keeps answering.
        gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);

        m_operation = GObjectPtr<WebKitPrintOperation>::share(operation);
        m_dialog = GObjectPtr<GtkWidget>::share(dialog);
        m_dialog_connections.push_back(SignalConnection::connect(dialog, "response", G_CALLBACK(on_response), this));
        m_dialog_connections.push_back(
            SignalConnection::connect(dialog, "destroy", G_CALLBACK(on_dialog_destroyed), this));
        gtk_window_present(GTK_WINDOW(dialog));
    }

    static void on_response(GtkDialog* dialog, gint response, gpointer self)
    {
        auto* part = static_cast<PrintPart*>(self);
        auto operation = std::move(part->m_operation);
        if (response == GTK_RESPONSE_OK && operation) {
            GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
            GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print_dialog);
            if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog))
                gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
            webkit_print_operation_set_print_settings(operation.get(), settings);
            g_object_unref(settings);
            webkit_print_operation_set_page_setup(operation.get(), gtk_print_unix_dialog_get_page_setup(print_dialog));
            // The engine keeps the operation for as long as the printing takes.
            webkit_print_operation_print(operation.get());
        }
        // Destroying it runs on_dialog_destroyed, which forgets it.
        if (part->m_dialog)
            gtk_widget_destroy(part->m_dialog.get());
    }

    // Closed by its parent going, or by us.
    static void on_dialog_destroyed(GtkWidget*, gpointer self)
    {
        auto* part = static_cast<PrintPart*>(self);
        part->m_dialog_connections.clear();
        part->m_operation.reset();
        part->m_dialog.reset();
    }

    ViewContext& m_context;
    // The print dialog this view's page asked for, while it is up, and what it prints.
    GObjectPtr<GtkWidget> m_dialog;
    GObjectPtr<WebKitPrintOperation> m_operation;
    SignalConnection m_print;
    std::vector<SignalConnection> m_dialog_connections;
};

} // namespace

std::unique_ptr<ViewPart> make_print_part(ViewContext& context)
{
    return std::make_unique<PrintPart>(context);
}

} // namespace quendal::gtk
