// Find in page: a bar over the bottom edge of the view with the text, the count and the buttons.
#include "platform/gtk_web/view_part.h"
#include "platform/gtk_web/web_view.h"
#include "platform/rules/find_count.h"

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

using Step = platform::FindCount::Step;

class FindPart final : public ViewPart {
public:
    explicit FindPart(ViewContext& context) : m_context(context)
    {
        WebKitFindController* finder = webkit_web_view_get_find_controller(context.view());
        connect(finder, "found-text", G_CALLBACK(on_found_text));
        connect(finder, "failed-to-find-text", G_CALLBACK(on_failed_to_find));
    }

    // Ctrl+F and F3 from the page; true when the key was the find bar's.
    bool find(platform::BrowseAction action) override
    {
        // In full screen the view is away from the bar's place: the keys stay the page's.
        if (m_context.full_screen() || !GTK_IS_OVERLAY(m_context.home()))
            return false;
        if (action == platform::BrowseAction::Find || !open())
            open_bar();
        else
            find_again(action == platform::BrowseAction::FindPrevious ? Step::Previous : Step::Next);
        return true;
    }

    // An ended process answers none of the finds it was asked.
    void process_ended() override { set_finds_out(0); }

    void home_changed() override
    {
        if (m_bar)
            m_context.lay_over_view(m_bar.get(), false);
    }

private:
    void connect(gpointer instance, const char* signal, GCallback callback)
    {
        m_connections.push_back(SignalConnection::connect(instance, signal, callback, this));
    }

    // Made at its first showing: most views never show a find bar.
    GtkWidget* bar()
    {
        if (m_bar || !GTK_IS_OVERLAY(m_context.home()))
            return m_bar.get();
        install_overlay_style();
        m_bar = GObjectPtr<GtkWidget>::sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4));
        GtkWidget* bar = m_bar.get();
        gtk_widget_set_name(bar, "quendal-find-bar");
        // Over the bottom edge, on the right: the link bubble keeps the left corner.
        gtk_widget_set_halign(bar, GTK_ALIGN_END);
        gtk_widget_set_valign(bar, GTK_ALIGN_END);
        gtk_widget_set_margin_end(bar, 16);
        // The toolkit's search entry: it waits for a pause in the typing before it
        // says the text changed, and has the usual keys for the next and previous
        // match (Ctrl+G, Ctrl+Shift+G) and for stopping (Esc).
        m_entry = gtk_search_entry_new();
        gtk_entry_set_width_chars(GTK_ENTRY(m_entry), 22);
        gtk_entry_set_placeholder_text(GTK_ENTRY(m_entry), "在页面中查找");
        atk_object_set_name(gtk_widget_get_accessible(m_entry), "在页面中查找");
        m_count_label = gtk_label_new(nullptr);
        gtk_label_set_width_chars(GTK_LABEL(m_count_label), 6);
        GtkWidget* previous = text_button("↑", "上一个");
        GtkWidget* next = text_button("↓", "下一个");
        GtkWidget* close = text_button("×", "关闭");
        for (GtkWidget* part : {m_entry, m_count_label, previous, next, close})
            gtk_box_pack_start(GTK_BOX(bar), part, FALSE, FALSE, 0);
        gtk_widget_show_all(bar);
        gtk_widget_hide(bar);
        gtk_widget_set_no_show_all(bar, TRUE);
        // The window's own key rules (Esc closes it) wait until the bar has had its keys.
        g_object_set_data(G_OBJECT(bar), keys_first_key, GINT_TO_POINTER(1));
        connect(m_entry, "key-press-event", G_CALLBACK(on_entry_key));
        connect(m_entry, "search-changed", G_CALLBACK(on_search_changed));
        connect(m_entry, "next-match", G_CALLBACK(on_next));
        connect(m_entry, "previous-match", G_CALLBACK(on_previous));
        connect(m_entry, "stop-search", G_CALLBACK(on_close));
        connect(previous, "clicked", G_CALLBACK(on_previous));
        connect(next, "clicked", G_CALLBACK(on_next));
        connect(close, "clicked", G_CALLBACK(on_close));
        // The bar takes its own clicks: it is no pass-through overlay.
        m_context.lay_over_view(bar, false);
        return bar;
    }

    bool open() const { return m_bar && gtk_widget_get_visible(m_bar.get()); }

    void open_bar()
    {
        if (!bar())
            return;
        const bool was_open = open();
        gtk_widget_show(m_bar.get());
        gtk_widget_grab_focus(m_entry);
        if (was_open)
            return;
        // The engine marks the current match as the page's selection, pale while the focus is in
        // the bar: resources/find_match.css colours it while the bar is open.
        m_match_style.set(m_context.view(), true);
        // The text of the last find stays, selected: typed over, or looked for again.
        if (gtk_entry_get_text_length(GTK_ENTRY(m_entry)) > 0) {
            gtk_editable_select_region(GTK_EDITABLE(m_entry), 0, -1);
            find_again(Step::NewSearch);
        }
    }

    void close_bar()
    {
        if (!open())
            return;
        gtk_widget_hide(m_bar.get());
        m_match_style.set(m_context.view(), false);
        webkit_find_controller_search_finish(webkit_web_view_get_find_controller(m_context.view()));
        gtk_widget_grab_focus(m_context.widget());
    }

    void find_again(Step step)
    {
        WebKitFindController* finder = webkit_web_view_get_find_controller(m_context.view());
        const char* text = gtk_entry_get_text(GTK_ENTRY(m_entry));
        if (!text || !*text) {
            webkit_find_controller_search_finish(finder);
            m_count.nothing_found();
            show_count();
            return;
        }
        m_count.asked(step);
        set_finds_out(m_finds_out + 1);
        // A step asked for before the entry's pause is over looks for the text as it is now.
        if (step == Step::NewSearch || g_strcmp0(webkit_find_controller_get_search_text(finder), text) != 0)
            webkit_find_controller_search(finder, text, find_options, platform::FindCount::most_counted);
        else if (step == Step::Next)
            webkit_find_controller_search_next(finder);
        else
            webkit_find_controller_search_previous(finder);
    }

    void show_count()
    {
        const bool searching = gtk_entry_get_text_length(GTK_ENTRY(m_entry)) > 0;
        gtk_label_set_text(GTK_LABEL(m_count_label), m_count.text(searching).c_str());
    }

    // Each request gets one answer, found or not; until the last one's, the page's process works
    // for the program and its hang watch must not count the time against the page.
    void set_finds_out(unsigned out)
    {
        m_finds_out = out;
        m_context.set_program_working(out > 0);
    }

    void count_found(std::optional<guint> matches)
    {
        if (m_finds_out > 0)
            set_finds_out(m_finds_out - 1);
        if (!m_bar)
            return;
        if (matches)
            m_count.found(*matches);
        else
            m_count.nothing_found();
        show_count();
    }

    // The keys that the search entry has no signal for: Enter and F3 step, with Shift back, Ctrl+F again
    // selects the text, to be typed over.
    static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self)
    {
        auto* part = static_cast<FindPart*>(self);
        const auto mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
        switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_F3:
            if (mods & ~GDK_SHIFT_MASK)
                return FALSE;
            part->find_again(mods ? Step::Previous : Step::Next);
            return TRUE;
        default:
            if ((event->keyval == GDK_KEY_f || event->keyval == GDK_KEY_F) && mods == GDK_CONTROL_MASK) {
                gtk_editable_select_region(GTK_EDITABLE(part->m_entry), 0, -1);
                return TRUE;
            }
            return FALSE;
        }
    }
    static void on_search_changed(GtkSearchEntry*, gpointer self) { static_cast<FindPart*>(self)->find_again(Step::NewSearch); }
    static void on_previous(GtkWidget*, gpointer self) { static_cast<FindPart*>(self)->find_again(Step::Previous); }
    static void on_next(GtkWidget*, gpointer self) { static_cast<FindPart*>(self)->find_again(Step::Next); }
    static void on_close(GtkWidget*, gpointer self) { static_cast<FindPart*>(self)->close_bar(); }
    static void on_found_text(WebKitFindController*, guint matches, gpointer self)
    {
        static_cast<FindPart*>(self)->count_found(matches);
    }
    static void on_failed_to_find(WebKitFindController*, gpointer self)
    {
        static_cast<FindPart*>(self)->count_found(std::nullopt);
    }

    ViewContext& m_context;
    GObjectPtr<GtkWidget> m_bar;
    GtkWidget* m_entry = nullptr; // the bar's children, owned by it
    GtkWidget* m_count_label = nullptr;
    platform::FindCount m_count;
    unsigned m_finds_out = 0;
    PageStyle m_match_style{platform::WebResource::FindMatchStyle}; // in the page while the bar is open
    std::vector<SignalConnection> m_connections;
};

} // namespace

std::unique_ptr<ViewPart> make_find_part(ViewContext& context)
{
    return std::make_unique<FindPart>(context);
}

} // namespace quendal::gtk
