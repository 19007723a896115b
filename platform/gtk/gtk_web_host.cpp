// The HTML view's host: a white area at the control's place holding the engine's view.
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_web_engine.h"

#include <gmodule.h>

#include <string>

namespace quendal::gtk {
namespace {

// Where the module may stand, relative to the executable: beside it in the build
// tree, in the program's private library folder once installed.
constexpr const char* module_folders[] = {".", QUENDAL_WEB_MODULE_RELATIVE_DIR};

WebEngine* load_engine()
{
    static bool tried = false;
    static WebEngine* engine = nullptr;
    if (tried)
        return engine;
    tried = true;
    const std::string directory = executable_directory();
    if (directory.empty())
        return nullptr;
    for (const char* folder : module_folders) {
        g_autofree char* path = g_build_filename(directory.c_str(), folder, web_module_file, nullptr);
        if (!g_file_test(path, G_FILE_TEST_EXISTS))
            continue;
        // Kept resident: engine objects live until the process ends.
        GModule* module = g_module_open(path, G_MODULE_BIND_LOCAL);
        if (!module)
            continue;
        g_module_make_resident(module);
        gpointer symbol = nullptr;
        if (g_module_symbol(module, web_module_entry, &symbol) && symbol) {
            engine = reinterpret_cast<WebModuleEntry>(symbol)();
            if (engine)
                return engine;
        }
    }
    return nullptr;
}

class GtkWebHost final : public platform::Control {
public:
    GtkWebHost(WebEngine& engine, GtkWidget* view, GtkFixed* parent, const platform::WebViewSpec& spec)
        : m_engine(engine), m_view(view)
    {
        m_host = GObjectPtr<GtkWidget>::sink(gtk_event_box_new());
        gtk_widget_set_name(m_host.get(), "quendal-web-host");
        gtk_widget_set_size_request(m_host.get(), spec.place.width, spec.place.height);
        gtk_widget_set_sensitive(m_host.get(), spec.enabled);
        gtk_container_add(GTK_CONTAINER(m_host.get()), view);
        gtk_widget_show(view);
        gtk_fixed_put(parent, m_host.get(), spec.place.left, spec.place.top);
        set_control_tag(m_host.get(), spec.tag);
        m_shown = false;
        gtk_widget_hide(m_host.get());
    }

    ~GtkWebHost() override { gtk_widget_destroy(m_host.get()); }

    void set_shown(bool shown) override
    {
        m_shown = shown;
        gtk_widget_set_visible(m_host.get(), shown);
        m_engine.set_view_shown(m_view, shown);
    }
    bool is_shown() const override { return m_shown; }
    // Focus given to the host goes straight on to the page.
    void focus() override { gtk_widget_grab_focus(m_view); }

private:
    WebEngine& m_engine;
    GtkWidget* m_view; // owned by the host container
    GObjectPtr<GtkWidget> m_host;
    bool m_shown = false;
};

} // namespace

std::unique_ptr<platform::Control> make_web_view(platform::TabControl& parent, const platform::WebViewSpec& spec,
                                                 platform::WebViewListener& listener)
{
    WebEngine* engine = load_engine();
    if (!engine)
        return nullptr;
    GtkWidget* view = engine->create_view(spec, listener);
    if (!view)
        return nullptr;
    return std::make_unique<GtkWebHost>(*engine, view, page_area_of(parent), spec);
}

} // namespace quendal::gtk
