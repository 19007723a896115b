/* The floor for a program with Quendal's requirements on its two web views: the
 * same notebook as two_views, but
 *   - the engine is a module (two_views_engine.c) opened at start, on a thread
 *     while the toolkit sets itself up, by an executable that links only GTK;
 *   - the web-process sandbox is on whenever a trial run of bubblewrap works
 *     (the engine aborts the process when it cannot start its sandbox);
 *   - each view has a web process of its own, on one context of the floor's
 *     own with website data and cookies kept on disk;
 *   - the hidden page's view stays mapped, moved outside the window at full
 *     size, so its muted video keeps playing.
 * It keeps no start order, memory limit, guards or overlays. */
#include <gmodule.h>
#include <gtk/gtk.h>

static const char* const captions[] = {"B站视频观看", "视频播放~", "友情链接"};
static const char* const addresses[] = {
    "http://www.bilibili.com/",
    "http://v.example.net/player/180795835/?to=38#fr=0005-002f",
};
/* Where each view stands on the page area when its page is shown. */
static const GdkRectangle places[] = {{8, 24, 872, 592}, {8, 24, 864, 592}};
static const int parked_left = -30000;

typedef GtkWidget* (*MakeView)(const char* address, gboolean sandbox);

static GtkWidget* views[G_N_ELEMENTS(addresses)];

static gpointer open_engine(gpointer unused)
{
    (void)unused;
    g_autofree char* exe = g_file_read_link("/proc/self/exe", NULL);
    g_autofree char* dir = exe ? g_path_get_dirname(exe) : g_strdup(".");
    g_autofree char* path = g_build_filename(dir, "two_views_engine.so", NULL);
    GModule* module = g_module_open(path, G_MODULE_BIND_LOCAL);
    gpointer entry = NULL;
    if (!module || !g_module_symbol(module, "two_views_make_view", &entry)) {
        g_printerr("two_views_sandboxed: %s\n", g_module_error());
        return NULL;
    }
    g_module_make_resident(module);
    return entry;
}

static gpointer trial_sandbox(gpointer unused)
{
    (void)unused;
    const char* argv[] = {"/usr/bin/bwrap", "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent",
                          "/bin/true", NULL};
    int status = -1;
    if (!g_file_test("/usr/bin/xdg-dbus-proxy", G_FILE_TEST_IS_EXECUTABLE))
        return GINT_TO_POINTER(FALSE);
    if (!g_spawn_sync(NULL, (char**)argv, NULL, G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL, NULL,
                      NULL, NULL, NULL, &status, NULL))
        return GINT_TO_POINTER(FALSE);
    return GINT_TO_POINTER(g_spawn_check_wait_status(status, NULL));
}

static void on_switch_page(GtkNotebook* notebook, GtkWidget* page, guint index, gpointer area)
{
    (void)notebook;
    (void)page;
    for (guint i = 0; i < G_N_ELEMENTS(views); i++) {
        if (views[i])
            gtk_fixed_move(GTK_FIXED(area), views[i], i == index ? places[i].x : parked_left, places[i].y);
    }
}

int main(int argc, char** argv)
{
    gtk_parse_args(&argc, &argv);
    GThread* engine_thread = g_thread_new("engine", open_engine, NULL);
    GThread* sandbox_thread = g_thread_new("sandbox", trial_sandbox, NULL);
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quendal bench: two views, sandboxed");
    gtk_window_set_default_size(GTK_WINDOW(window), 880, 616);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    /* The notebook only draws the tabs; the views stand on the same area above it. */
    GtkWidget* area = gtk_fixed_new();
    GtkWidget* notebook = gtk_notebook_new();
    gtk_widget_set_size_request(notebook, 880, 616);
    for (unsigned i = 0; i < G_N_ELEMENTS(captions); i++)
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0),
                                 gtk_label_new(captions[i]));
    gtk_fixed_put(GTK_FIXED(area), notebook, 0, 0);
    gtk_container_add(GTK_CONTAINER(window), area);

    MakeView make_view = (MakeView)g_thread_join(engine_thread);
    const gboolean sandbox = GPOINTER_TO_INT(g_thread_join(sandbox_thread));
    if (!sandbox)
        g_printerr("two_views_sandboxed: the sandbox is off: a trial run of bwrap failed\n");
    for (unsigned i = 0; make_view && i < G_N_ELEMENTS(addresses); i++) {
        views[i] = make_view(addresses[i], sandbox);
        gtk_widget_set_size_request(views[i], places[i].width, places[i].height);
        gtk_fixed_put(GTK_FIXED(area), views[i], i == 0 ? places[i].x : parked_left, places[i].y);
    }
    g_signal_connect_after(notebook, "switch-page", G_CALLBACK(on_switch_page), area);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
