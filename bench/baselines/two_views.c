/* The floor for everything the web views cost: a GTK 3 window with a notebook
 * whose first two pages are WebKitWebViews on the engine's default context,
 * both loads asked for at once before the window is shown. No sandbox request,
 * no start order, no parking: page 2 is an ordinary hidden notebook page. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char* const captions[] = {"B站视频观看", "视频播放~", "友情链接"};
static const char* const addresses[] = {
    "http://www.bilibili.com/",
    "http://v.example.net/player/180795835/?to=38#fr=0005-002f",
};

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quendal bench: two views");
    gtk_window_set_default_size(GTK_WINDOW(window), 880, 616);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* notebook = gtk_notebook_new();
    for (unsigned i = 0; i < G_N_ELEMENTS(captions); i++) {
        GtkWidget* page;
        if (i < G_N_ELEMENTS(addresses)) {
            page = webkit_web_view_new();
            webkit_web_view_load_uri(WEBKIT_WEB_VIEW(page), addresses[i]);
        } else {
            page = gtk_label_new(NULL);
        }
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), page, gtk_label_new(captions[i]));
    }
    gtk_container_add(GTK_CONTAINER(window), notebook);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
