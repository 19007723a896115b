// The web context: where the engine keeps website data and how it runs web content.
#include "platform/gtk/gtk_web_engine_internal.h"

#include <glib.h>

namespace quendal::gtk {
namespace {

// A video page needs a few hundred megabytes; two gigabytes is a runaway.
constexpr guint memory_limit_mb = 2048;

// The engine aborts the whole process when its sandbox cannot start, so the
// sandbox is asked for only after a quick trial run of the same tools.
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

WebKitWebContext* make_context()
{
    // Website data lives where the desktop keeps a program's data, so that a
    // user who logs in to a site is still logged in next time.
    g_autofree char* data = g_build_filename(g_get_user_data_dir(), "quendal", nullptr);
    g_autofree char* cache = g_build_filename(g_get_user_cache_dir(), "quendal", nullptr);
    g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, nullptr);
    g_autofree char* cookies = g_build_filename(data, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // One runaway page must not take the machine's memory: past the limit the
    // engine releases what it can, and at the kill threshold it ends the page's
    // process, which the view then treats as a crash.
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, memory_limit_mb);
    // Each threshold must stay below the next one up, so the higher ones go first.
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    webkit_memory_pressure_settings_set_strict_threshold(memory, 0.75);
    webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.5);
    webkit_memory_pressure_settings_set_poll_interval(memory, 1.0);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                    "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    guard_context(context);
    if (sandbox_can_run())
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    return context;
}

} // namespace

WebKitWebContext* shared_web_context()
{
    static WebKitWebContext* context = make_context();
    return context;
}

} // namespace quendal::gtk
