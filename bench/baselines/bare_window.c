/* The floor for the window's appearance: a bare GTK 3 window holding a
 * notebook with three pages, the same size and tab captions as Quendal's, and
 * nothing else. */
#include <gtk/gtk.h>

static const char* const captions[] = {"B站视频观看", "视频播放~", "友情链接"};

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quendal bench: bare window");
    gtk_window_set_default_size(GTK_WINDOW(window), 880, 616);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* notebook = gtk_notebook_new();
    for (unsigned i = 0; i < G_N_ELEMENTS(captions); i++)
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), gtk_label_new(NULL), gtk_label_new(captions[i]));
    gtk_container_add(GTK_CONTAINER(window), notebook);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
