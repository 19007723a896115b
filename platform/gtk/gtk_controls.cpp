// The tab control, push buttons, transparent labels and the picture box.
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_resources.h"

#include <cairo.h>
#include <cstdio>

#include <string>
#include <vector>

namespace quendal::gtk {
namespace {

// Shared by every control: one widget, shown and hidden as its page is.
class GtkControl : public platform::Control {
public:
    explicit GtkControl(GtkWidget* widget) : m_widget(GObjectPtr<GtkWidget>::sink(widget)) {}
    ~GtkControl() override
    {
        m_connections.clear();
        gtk_widget_destroy(m_widget.get());
    }
    void set_shown(bool shown) override { gtk_widget_set_visible(m_widget.get(), shown); }
    bool is_shown() const override { return gtk_widget_get_visible(m_widget.get()); }
    void focus() override { gtk_widget_grab_focus(m_widget.get()); }

protected:
    GtkWidget* widget() const { return m_widget.get(); }
    void connect(gpointer instance, const char* signal, GCallback callback, gpointer data)
    {
        m_connections.push_back(SignalConnection::connect(instance, signal, callback, data));
    }

private:
    GObjectPtr<GtkWidget> m_widget;
    std::vector<SignalConnection> m_connections;
};

void place_on(GtkFixed* parent, GtkWidget* widget, const platform::Rect& place, platform::ControlTag tag)
{
    gtk_widget_set_size_request(widget, place.width, place.height);
    gtk_fixed_put(parent, widget, place.left, place.top);
    set_control_tag(widget, tag);
}

class GtkTabControl final : public platform::TabControl {
public:
    GtkTabControl(platform::Window& window, const platform::TabOptions& options, platform::TabListener& listener)
        : m_listener(listener)
    {
        // The tab strip and the page controls share one area: the controls stand on
        // top of the notebook, which only draws the strip and the page frame.
        m_area = GObjectPtr<GtkWidget>::sink(gtk_fixed_new());
        gtk_widget_set_name(m_area.get(), "quendal-page-area");
        place_on(client_area_of(window), m_area.get(), options.place, options.tag);

        m_notebook = gtk_notebook_new();
        gtk_widget_set_name(m_notebook, "quendal-tabs");
        gtk_notebook_set_show_border(GTK_NOTEBOOK(m_notebook), FALSE);
        gtk_notebook_set_tab_pos(GTK_NOTEBOOK(m_notebook), GTK_POS_TOP);
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(m_notebook), FALSE);
        // Not a tab stop: the strip never takes the keyboard focus.
        gtk_widget_set_can_focus(m_notebook, FALSE);
        for (std::string_view caption : options.captions) {
            const std::string text(caption);
            GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_widget_show(page);
            gtk_notebook_append_page(GTK_NOTEBOOK(m_notebook), page, gtk_label_new(text.c_str()));
        }
        gtk_widget_set_size_request(m_notebook, options.place.width, options.place.height);
        gtk_fixed_put(GTK_FIXED(m_area.get()), m_notebook, 0, 0);
        gtk_widget_show_all(m_notebook);
        m_switch = SignalConnection(m_notebook, g_signal_connect_after(m_notebook, "switch-page",
                                                                        G_CALLBACK(on_switch_page), this));
    }

    ~GtkTabControl() override
    {
        m_switch.disconnect();
        gtk_widget_destroy(m_area.get());
    }

    void set_shown(bool shown) override { gtk_widget_set_visible(m_area.get(), shown); }
    bool is_shown() const override { return gtk_widget_get_visible(m_area.get()); }
    void focus() override {}

    int current_page() const override { return gtk_notebook_get_current_page(GTK_NOTEBOOK(m_notebook)) + 1; }
    void select_page(int page) override
    {
        m_selecting = true;
        gtk_notebook_set_current_page(GTK_NOTEBOOK(m_notebook), page - 1);
        m_selecting = false;
    }

    GtkFixed* page_area() const { return GTK_FIXED(m_area.get()); }

private:
    static void on_switch_page(GtkNotebook*, GtkWidget*, guint page, gpointer self)
    {
        auto* tabs = static_cast<GtkTabControl*>(self);
        if (!tabs->m_selecting)
            tabs->m_listener.on_page_selected(static_cast<int>(page) + 1);
    }

    platform::TabListener& m_listener;
    GObjectPtr<GtkWidget> m_area;
    GtkWidget* m_notebook = nullptr;
    SignalConnection m_switch;
    bool m_selecting = false;
};

class GtkButtonControl final : public GtkControl {
public:
    GtkButtonControl(platform::TabControl& parent, const platform::ButtonOptions& options, platform::ButtonListener& listener)
        : GtkControl(gtk_button_new()), m_listener(listener)
    {
        const std::string caption(options.caption);
        GtkWidget* label = gtk_label_new(caption.c_str());
        // A caption wider than the button wraps onto further lines, centred both ways.
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
        gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
        gtk_widget_show(label);
        gtk_container_add(GTK_CONTAINER(widget()), label);
        gtk_widget_set_sensitive(widget(), options.enabled);
        gtk_widget_set_can_default(widget(), FALSE);
        gtk_widget_set_focus_on_click(widget(), TRUE);
        AtkObject* accessible = gtk_widget_get_accessible(widget());
        atk_object_set_name(accessible, caption.c_str());
        // A person should see where a link goes before following it; the address is
        // shown as stored, even without a scheme, because that is what the click hands over.
        // The toolkit's accessible reports the tooltip as the description, so a screen
        // reader hears the very text the tooltip shows.
        if (!options.address.empty()) {
            const std::string address(options.address);
            gtk_widget_set_tooltip_text(widget(), address.c_str());
        }
        place_on(page_area_of(parent), widget(), options.place, options.tag);
        connect(widget(), "clicked", G_CALLBACK(on_clicked), this);
        connect(widget(), "focus-in-event", G_CALLBACK(on_focus_in), this);
        connect(widget(), "focus-out-event", G_CALLBACK(on_focus_out), this);
    }

private:
    static void on_clicked(GtkButton*, gpointer self) { static_cast<GtkButtonControl*>(self)->m_listener.on_clicked(); }
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self)
    {
        static_cast<GtkButtonControl*>(self)->m_listener.on_focus_changed(true);
        return FALSE;
    }
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self)
    {
        static_cast<GtkButtonControl*>(self)->m_listener.on_focus_changed(false);
        return FALSE;
    }

    platform::ButtonListener& m_listener;
};

// A drawing surface without a window of its own, so that it draws over what
// lies beneath it and never takes the pointer from a neighbour.
GtkWidget* windowless_canvas()
{
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_has_window(area, FALSE);
    return area;
}

class GtkLabelControl final : public GtkControl {
public:
    GtkLabelControl(platform::TabControl& parent, const platform::LabelOptions& options)
        : GtkControl(windowless_canvas()), m_text(options.text)
    {
        AtkObject* accessible = gtk_widget_get_accessible(widget());
        atk_object_set_role(accessible, ATK_ROLE_LABEL);
        atk_object_set_name(accessible, m_text.c_str());
        place_on(page_area_of(parent), widget(), options.place, options.tag);
        connect(widget(), "draw", G_CALLBACK(on_draw), this);
    }

private:
    static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self)
    {
        auto* label = static_cast<GtkLabelControl*>(self);
        if (label->m_text.empty())
            return FALSE;
        // The glyphs alone, in black, on one line: the page shows through everywhere else.
        PangoLayout* layout = gtk_widget_create_pango_layout(widget, label->m_text.c_str());
        pango_layout_set_width(layout, -1);
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        int text_width, text_height;
        pango_layout_get_pixel_size(layout, &text_width, &text_height);
        const int height = gtk_widget_get_allocated_height(widget);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 0, (height - text_height) / 2.0);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        return FALSE;
    }

    std::string m_text;
};

class GtkPictureControl final : public GtkControl {
public:
    GtkPictureControl(platform::TabControl& parent, const platform::PictureOptions& options)
        : GtkControl(windowless_canvas()), m_source(options.picture)
    {
        AtkObject* accessible = gtk_widget_get_accessible(widget());
        atk_object_set_role(accessible, ATK_ROLE_IMAGE);
        const std::string description(options.description);
        atk_object_set_name(accessible, description.c_str());
        atk_object_set_description(accessible, description.c_str());
        place_on(page_area_of(parent), widget(), options.place, options.tag);
        connect(widget(), "draw", G_CALLBACK(on_draw), this);
    }

    ~GtkPictureControl() override
    {
        if (m_surface)
            cairo_surface_destroy(m_surface);
    }

private:
    static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self)
    {
        auto* box = static_cast<GtkPictureControl*>(self);
        GdkRGBA face{0.94, 0.94, 0.94, 1};
        gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), "theme_bg_color", &face);
        gdk_cairo_set_source_rgba(cr, &face);
        cairo_paint(cr);
        if (box->m_source)
            box->decode(std::exchange(box->m_source, nullptr));
        if (box->m_surface) {
            cairo_set_source_surface(cr, box->m_surface, 0, 0);
            cairo_paint(cr);
        }
        return FALSE;
    }

    // Once, at the first drawing: pages that are never shown keep no pixels.
    void decode(const std::shared_ptr<const platform::PictureSource>& source)
    {
        const std::optional<platform::Size> size = source->size();
        if (!size || size->width <= 0 || size->height <= 0)
            return;
        // Cairo keeps each pixel as one native 32-bit word, rows padded to its stride.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size->width, size->height);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const std::span<std::uint8_t> pixels(cairo_image_surface_get_data(surface),
                                                 static_cast<std::size_t>(stride) * static_cast<std::size_t>(size->height));
            if (source->decode(pixels, static_cast<std::size_t>(stride))) {
                cairo_surface_mark_dirty(surface);
                m_surface = surface;
                return;
            }
        }
        cairo_surface_destroy(surface);
    }

    std::shared_ptr<const platform::PictureSource> m_source;
    cairo_surface_t* m_surface = nullptr;
};

} // namespace

void install_style()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return;
    // The window's widgets and page 1's notice (resources/window.css): the strip of tabs fits above the
    // page controls, buttons are exactly the size they are given.
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    g_autoptr(GError) error = nullptr;
    const std::string_view sheet = gtk_resource(GtkResource::WindowStyle);
    gtk_css_provider_load_from_data(provider, sheet.data(), static_cast<gssize>(sheet.size()), &error);
    // The rules before the fault still apply, so the provider goes in all the
    // same; but the window will not look as it should, and that must be said.
    if (error)
        std::fprintf(stderr, "quendal: the window's style sheet did not load: %s\n", error->message);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkFixed* page_area_of(platform::TabControl& tabs) { return static_cast<GtkTabControl&>(tabs).page_area(); }

std::unique_ptr<platform::TabControl> make_tab_control(platform::Window& window, const platform::TabOptions& options,
                                                       platform::TabListener& listener)
{
    return std::make_unique<GtkTabControl>(window, options, listener);
}

std::unique_ptr<platform::Control> make_button(platform::TabControl& parent, const platform::ButtonOptions& options,
                                               platform::ButtonListener& listener)
{
    return std::make_unique<GtkButtonControl>(parent, options, listener);
}

std::unique_ptr<platform::Control> make_label(platform::TabControl& parent, const platform::LabelOptions& options)
{
    return std::make_unique<GtkLabelControl>(parent, options);
}

std::unique_ptr<platform::Control> make_picture_box(platform::TabControl& parent, const platform::PictureOptions& options)
{
    return std::make_unique<GtkPictureControl>(parent, options);
}

} // namespace quendal::gtk
