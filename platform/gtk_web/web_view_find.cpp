// Find in page: a bar over the bottom edge of the view with the text, the count and the buttons.
#include "platform/gtk_web/web_view.h"

namespace quendal::gtk {
namespace {

constexpr auto find_options = static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE) |
                              static_cast<guint32>(WEBKIT_FIND_OPTIONS_WRAP_AROUND);

GtkWidget* text_button(const char* label, const char* name)
{
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_widget_set_tooltip_text(button, name);
    atk_object_set_name(gtk_widget_get_accessible(button), name);
    gtk_widget_set_focus_on_click(button, FALSE);
    return button;
}

} // namespace

GtkWidget* ViewController::find_bar()
{
    if (m_find_bar || !GTK_IS_OVERLAY(m_home))
        return m_find_bar.get();
    install_overlay_style();
    m_find_bar = GObjectPtr<GtkWidget>::sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4));
    GtkWidget* bar = m_find_bar.get();
    gtk_widget_set_name(bar, "quendal-find-bar");
    // Over the bottom edge, on the right: the link bubble keeps the left corner.
    gtk_widget_set_halign(bar, GTK_ALIGN_END);
    gtk_widget_set_valign(bar, GTK_ALIGN_END);
    gtk_widget_set_margin_end(bar, 16);
    m_find_entry = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(m_find_entry), 22);
    gtk_entry_set_placeholder_text(GTK_ENTRY(m_find_entry), "在页面中查找");
    atk_object_set_name(gtk_widget_get_accessible(m_find_entry), "在页面中查找");
    m_find_count_label = gtk_label_new(nullptr);
    gtk_label_set_width_chars(GTK_LABEL(m_find_count_label), 6);
    GtkWidget* previous = text_button("↑", "上一个");
    GtkWidget* next = text_button("↓", "下一个");
    GtkWidget* close = text_button("×", "关闭");
    for (GtkWidget* part : {m_find_entry, m_find_count_label, previous, next, close})
        gtk_box_pack_start(GTK_BOX(bar), part, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
    gtk_widget_hide(bar);
    gtk_widget_set_no_show_all(bar, TRUE);
    // The window's own key rules (Esc closes it) wait until the bar has had its keys.
    g_object_set_data(G_OBJECT(bar), keys_first_key, GINT_TO_POINTER(1));
    auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
        m_connections.push_back(SignalConnection::connect(instance, signal, callback, this));
    };
    connect(m_find_entry, "key-press-event", G_CALLBACK(on_find_key));
    connect(m_find_entry, "changed", G_CALLBACK(on_find_text_changed));
    connect(previous, "clicked", G_CALLBACK(on_find_previous));
    connect(next, "clicked", G_CALLBACK(on_find_next));
    connect(close, "clicked", G_CALLBACK(on_find_close));
    lay_over_view(bar);
    return bar;
}

bool ViewController::find_bar_open() const { return m_find_bar && gtk_widget_get_visible(m_find_bar.get()); }

void ViewController::open_find_bar()
{
    if (!find_bar())
        return;
    const bool was_open = find_bar_open();
    gtk_widget_show(m_find_bar.get());
    gtk_widget_grab_focus(m_find_entry);
    // The text of the last find stays, ready to be typed over or looked for again.
    if (!was_open && gtk_entry_get_text_length(GTK_ENTRY(m_find_entry)) > 0)
        find_again(platform::FindCount::Step::NewSearch);
}

void ViewController::close_find_bar()
{
    if (!find_bar_open())
        return;
    gtk_widget_hide(m_find_bar.get());
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(m_view.get()));
    gtk_widget_grab_focus(widget());
}

void ViewController::find_again(platform::FindCount::Step step)
{
    WebKitFindController* finder = webkit_web_view_get_find_controller(m_view.get());
    const char* text = gtk_entry_get_text(GTK_ENTRY(m_find_entry));
    if (!text || !*text) {
        webkit_find_controller_search_finish(finder);
        m_find_count.nothing_found();
        show_find_count();
        return;
    }
    m_find_count.asked(step);
    using Step = platform::FindCount::Step;
    if (step == Step::NewSearch || g_strcmp0(webkit_find_controller_get_search_text(finder), text) != 0)
        webkit_find_controller_search(finder, text, find_options, G_MAXUINT);
    else if (step == Step::Next)
        webkit_find_controller_search_next(finder);
    else
        webkit_find_controller_search_previous(finder);
}

void ViewController::show_find_count()
{
    const bool searching = gtk_entry_get_text_length(GTK_ENTRY(m_find_entry)) > 0;
    gtk_label_set_text(GTK_LABEL(m_find_count_label), m_find_count.text(searching).c_str());
}

bool ViewController::find_key(const GdkEventKey* event)
{
    // In full screen the view is away from the bar's place: the keys stay the page's.
    if (m_full_screen || !GTK_IS_OVERLAY(m_home))
        return false;
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
    if ((event->keyval == GDK_KEY_f || event->keyval == GDK_KEY_F) && mods == GDK_CONTROL_MASK) {
        open_find_bar();
        return true;
    }
    if (event->keyval != GDK_KEY_F3 || (mods & ~GDK_SHIFT_MASK))
        return false;
    if (!find_bar_open())
        open_find_bar();
    else
        find_again(mods ? platform::FindCount::Step::Previous : platform::FindCount::Step::Next);
    return true;
}

gboolean ViewController::on_find_key(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
    using Step = platform::FindCount::Step;
    switch (event->keyval) {
    case GDK_KEY_Escape:
        controller->close_find_bar();
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_F3:
        if (mods & ~GDK_SHIFT_MASK)
            return FALSE;
        controller->find_again(mods ? Step::Previous : Step::Next);
        return TRUE;
    default:
        // Ctrl+F again selects the text, to be typed over.
        if ((event->keyval == GDK_KEY_f || event->keyval == GDK_KEY_F) && mods == GDK_CONTROL_MASK) {
            gtk_editable_select_region(GTK_EDITABLE(controller->m_find_entry), 0, -1);
            return TRUE;
        }
        return FALSE;
    }
}

void ViewController::on_find_text_changed(GtkEditable*, gpointer self)
{
    static_cast<ViewController*>(self)->find_again(platform::FindCount::Step::NewSearch);
}

void ViewController::on_find_previous(GtkButton*, gpointer self)
{
    static_cast<ViewController*>(self)->find_again(platform::FindCount::Step::Previous);
}

void ViewController::on_find_next(GtkButton*, gpointer self)
{
    static_cast<ViewController*>(self)->find_again(platform::FindCount::Step::Next);
}

void ViewController::on_find_close(GtkButton*, gpointer self) { static_cast<ViewController*>(self)->close_find_bar(); }

void ViewController::on_found_text(WebKitFindController*, guint matches, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    if (!controller->m_find_bar)
        return;
    controller->m_find_count.found(matches);
    controller->show_find_count();
}

void ViewController::on_failed_to_find(WebKitFindController*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    if (!controller->m_find_bar)
        return;
    controller->m_find_count.nothing_found();
    controller->show_find_count();
}

} // namespace quendal::gtk
