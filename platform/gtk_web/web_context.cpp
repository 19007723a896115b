// The web context: where the engine keeps website data and how it runs web content.
#include "platform/gtk_shared/web_module.h"
#include "platform/gtk_web/web_view.h"

#include <glib.h>

#include <dlfcn.h>

#include <string>

namespace quendal::gtk {
namespace {

// A video page needs a few hundred megabytes; two gigabytes is a runaway.
constexpr guint memory_limit_mb = 2048;

// The watch module stands in a folder of its own beside this module, which the
// engine makes readable inside its sandbox.
std::string web_process_watch_folder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&web_process_watch_folder), &info) || !info.dli_fname)
        return {};
    g_autofree char* here = g_path_get_dirname(info.dli_fname);
    g_autofree char* folder = g_build_filename(here, "web-extensions", nullptr);
    return g_file_test(folder, G_FILE_TEST_IS_DIR) ? folder : "";
}

} // namespace

GObjectPtr<WebKitWebContext> make_web_context(const WebEngineSetup& setup, const WebsiteDataPlace& place)
{
    // Website data lives where the desktop keeps a program's data, so that a
    // user who logs in to a site is still logged in next time; when that place
    // cannot be used, this run keeps it in memory and writes nothing.
    GObjectPtr<WebKitWebsiteDataManager> manager;
    if (place.data.empty()) {
        manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    } else {
        manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
            "base-data-directory", place.data.c_str(), "base-cache-directory", place.cache.c_str(), nullptr));
        g_autofree char* cookies = g_build_filename(place.data.c_str(), "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                     cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    // One runaway page must not take the machine's memory: a watch in each web
    // process ends it past the limit, and the view treats that as a crash. The
    // engine's own memory monitor would do it too, but it reads the process's
    // whole memory map at every look, which costs an idle page a steady 1 %.
    if (const std::string watch = web_process_watch_folder(); !watch.empty()) {
        webkit_web_context_set_web_extensions_directory(context.get(), watch.c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(context.get(),
                                                                       g_variant_new_uint32(memory_limit_mb));
    }
    guard_downloads(context.get());
    if (setup.sandbox_can_run)
        webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    return context;
}

} // namespace quendal::gtk
