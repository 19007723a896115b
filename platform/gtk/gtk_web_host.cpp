// The HTML view's host: a white area at the control's place holding the engine's view.
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_web_engine.h"

#include <gmodule.h>

#include <future>
#include <string>

namespace quendal::gtk {
namespace {

// Where the module may stand, relative to the executable: beside it in the build
// tree, in the program's private library folder once installed.
constexpr const char* module_folders[] = {".", QUENDAL_WEB_MODULE_RELATIVE_DIR};

// Finds and opens the module, and returns its entry point; nullptr when there
// is none to use. Only loads code: nothing of the engine is started here.
WebModuleEntry open_module()
{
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
        if (g_module_symbol(module, web_module_entry, &symbol) && symbol)
            return reinterpret_cast<WebModuleEntry>(symbol);
    }
    return nullptr;
}

// A trial run of the sandbox's tools: bwrap with every namespace unshared, as
// the engine will run it, and xdg-dbus-proxy present beside it.
bool sandbox_can_run()
{
    constexpr const char* bwrap = "/usr/bin/bwrap";
    constexpr const char* dbus_proxy = "/usr/bin/xdg-dbus-proxy";
    if (!g_file_test(bwrap, G_FILE_TEST_IS_EXECUTABLE) || !g_file_test(dbus_proxy, G_FILE_TEST_IS_EXECUTABLE))
        return false;
    const char* argv[] = {bwrap, "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
    int status = -1;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                      nullptr, nullptr, nullptr, &status, nullptr))
        return false;
    return g_spawn_check_wait_status(status, nullptr);
}

// Loading the engine's libraries takes longer than setting the toolkit up, and
// the sandbox's trial run is a process start of its own, so both start first,
// on threads of their own, and the first view waits for them.
struct EngineLoading {
    std::future<WebModuleEntry> entry;
    std::future<bool> sandbox;
};

EngineLoading& engine_loading()
{
    static EngineLoading loading;
    return loading;
}

template <typename T, typename F> T result_of(std::future<T>& pending, F now)
{
    return pending.valid() ? pending.get() : now();
}

WebEngine* load_engine()
{
    static bool tried = false;
    static WebEngine* engine = nullptr;
    if (tried)
        return engine;
    tried = true;
    auto& loading = engine_loading();
    const WebModuleEntry entry = result_of(loading.entry, open_module);
    const WebEngineSetup setup{result_of(loading.sandbox, sandbox_can_run)};
    engine = entry ? entry(setup) : nullptr;
    return engine;
}

} // namespace

void start_loading_web_engine()
{
    auto& loading = engine_loading();
    if (!loading.entry.valid())
        loading.entry = std::async(std::launch::async, open_module);
    if (!loading.sandbox.valid())
        loading.sandbox = std::async(std::launch::async, sandbox_can_run);
}

namespace {

// A hidden page's view is parked outside the window instead of being unmapped:
// the engine pauses muted video and throttles timers in unmapped views, and a
// page the user left must keep playing and loading.
constexpr int parking_offset = -30000;

class GtkWebHost final : public platform::Control {
public:
    GtkWebHost(GtkWidget* view, GtkFixed* parent, const platform::WebViewOptions& options)
        : m_view(view), m_parent(parent), m_place(options.place)
    {
        m_host = GObjectPtr<GtkWidget>::sink(gtk_event_box_new());
        gtk_widget_set_name(m_host.get(), "quendal-web-host");
        gtk_widget_set_size_request(m_host.get(), options.place.width, options.place.height);
        gtk_widget_set_sensitive(m_host.get(), options.enabled);
        gtk_container_add(GTK_CONTAINER(m_host.get()), view);
        gtk_widget_show(view);
        gtk_fixed_put(parent, m_host.get(), parking_offset, options.place.top);
        set_control_tag(m_host.get(), options.tag);
        gtk_widget_show(m_host.get());
    }

    ~GtkWebHost() override { gtk_widget_destroy(m_host.get()); }

    void set_shown(bool shown) override
    {
        if (shown == m_shown)
            return;
        m_shown = shown;
        gtk_fixed_move(m_parent, m_host.get(), shown ? m_place.left : parking_offset, m_place.top);
    }
    bool is_shown() const override { return m_shown; }
    // Focus given to the host goes straight on to the page.
    void focus() override { gtk_widget_grab_focus(m_view); }

private:
    GtkWidget* m_view; // owned by the host container
    GtkFixed* m_parent;
    platform::Rect m_place;
    GObjectPtr<GtkWidget> m_host;
    bool m_shown = false;
};

} // namespace

std::unique_ptr<platform::Control> make_web_view(platform::TabControl& parent, const platform::WebViewOptions& options,
                                                 platform::WebViewListener& listener)
{
    WebEngine* engine = load_engine();
    if (!engine)
        return nullptr;
    GtkWidget* view = engine->create_view(options, listener);
    if (!view)
        return nullptr;
    return std::make_unique<GtkWebHost>(view, page_area_of(parent), options);
}

} // namespace quendal::gtk
