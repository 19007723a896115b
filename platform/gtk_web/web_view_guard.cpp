// Defences against what web content can do to the program: script dialog floods.
#include "platform/gtk_web/web_view.h"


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

} // namespace

std::unique_ptr<ViewPart> make_dialogs_part(ViewContext& context)
{
    return std::make_unique<DialogsPart>(context);
}

} // namespace quendal::gtk
