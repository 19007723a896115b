// The web-engine module: WebKitGTK views for the program's pages and its entry point.
// Built as a module of its own so that the program itself never links the engine.
#include "platform/gtk_shared/web_module.h"
#include "platform/gtk_web/web_view.h"

#include <gmodule.h>
#include <webkit2/webkit2.h>

#include <string>

namespace quendal::gtk {
namespace {

class WebKitEngine final : public WebEngine {
public:
    explicit WebKitEngine(const WebEngineSetup& setup)
        : m_place(said(prepare_website_data(own_folder(g_get_user_data_dir()), own_folder(g_get_user_cache_dir())))),
          m_context(make_web_context(setup, m_place))
    {
        m_shared.zoom.open(m_place.data);
    }

    std::unique_ptr<WebView> create_view(const platform::WebViewOptions& options,
                                         platform::WebViewListener& listener) override
    {
        return ViewOwner::make_page(m_shared, m_context.get(), options, listener);
    }

    std::string website_data_notice() const override { return m_place.notice; }

private:
    // The program's folder in one of the desktop's folders for all programs.
    static std::string own_folder(const char* base)
    {
        g_autofree char* folder = g_build_filename(base, "quendal", nullptr);
        return folder;
    }
    // Each problem is said once, as the engine is made once.
    static WebsiteDataPlace said(WebsiteDataPlace place)
    {
        for (const std::string& report : place.reports)
            g_printerr("quendal: %s\n", report.c_str());
        return place;
    }

    // First: the folders are checked, and held, before the context can start anything.
    WebsiteDataPlace m_place;
    GObjectPtr<WebKitWebContext> m_context;
    EngineShared m_shared;
};

} // namespace

void apply_common_settings(WebKitWebView* view)
{
    // Without a GPU the engine's GL compositing runs on the CPU and costs several
    // times what plain software drawing does, video above all.
    static const bool has_gpu = [] {
        g_autoptr(GDir) dri = g_dir_open("/dev/dri", 0, nullptr);
        if (!dri)
            return false;
        while (const char* name = g_dir_read_name(dri))
            if (g_str_has_prefix(name, "renderD"))
                return true;
        return false;
    }();
    if (!has_gpu) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        show_full_screen_video_through_page(view);
    }
}

} // namespace quendal::gtk

extern "C" G_MODULE_EXPORT quendal::gtk::WebEngine* quendal_web_engine(const quendal::gtk::WebEngineSetup& setup)
{
    // Made once and never destroyed: the module stays resident, and tearing the
    // engine down while the process exits would only race the engine's own
    // shutdown. Popup windows still open at exit go with the process.
    static auto* engine = new quendal::gtk::WebKitEngine(setup);
    return engine;
}
