/* The engine module of the two_views_sandboxed floor: one web context made as a
 * program with website data on disk makes it, and its views. The executable
 * opens this module at start and never links the engine itself. */
#include <gmodule.h>
#include <webkit2/webkit2.h>

static WebKitWebContext* context_for(gboolean sandbox)
{
    static WebKitWebContext* context;
    if (context)
        return context;
    g_autofree char* data = g_build_filename(g_get_user_data_dir(), "two_views_sandboxed", NULL);
    g_autofree char* cache = g_build_filename(g_get_user_cache_dir(), "two_views_sandboxed", NULL);
    g_autoptr(WebKitWebsiteDataManager) manager =
        webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, NULL);
    g_autofree char* cookies = g_build_filename(data, "cookies.sqlite", NULL);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    context = webkit_web_context_new_with_website_data_manager(manager);
    if (sandbox)
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    return context;
}

/* Software drawing when there is no GPU: GL compositing on the CPU costs more. */
static gboolean has_render_node(void)
{
    g_autoptr(GDir) dri = g_dir_open("/dev/dri", 0, NULL);
    const char* name;
    while (dri && (name = g_dir_read_name(dri)))
        if (g_str_has_prefix(name, "renderD"))
            return TRUE;
    return FALSE;
}

G_MODULE_EXPORT GtkWidget* two_views_make_view(const char* address, gboolean sandbox)
{
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_for(sandbox), NULL));
    if (!has_render_node())
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    return view;
}
