// The GTK 3 backend's process services: loop, screen, error box, open action.
#include "platform/gtk/gtk_platform.h"

#include "platform/gtk/gtk_internal.h"
#include "platform/rules/desktop_address.h"
#include "platform/rules/engine_facts.h"

#include <X11/Xlib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quendal::gtk {
namespace {

class GtkPlatform final : public platform::Platform {
public:
    // `bus_disabled`: the program itself set the session bus aside (see keep_from_starting_a_bus).
    explicit GtkPlatform(bool bus_disabled) : m_bus_disabled(bus_disabled) {}

    std::string executable_path() override
    {
        g_autofree char* path = g_file_read_link("/proc/self/exe", nullptr);
        return path ? path : "";
    }

    bool change_directory(const std::string& directory) override { return ::chdir(directory.c_str()) == 0; }

    platform::Size primary_screen_size() override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        if (!monitor && display)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return {};
        // In application pixels, the unit the window is sized and moved in: on a
        // scaled screen both are that many device pixels larger.
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        return {area.width, area.height};
    }

    void process_pending() override
    {
        while (!m_quit_posted && gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }

    int run_loop() override
    {
        if (!m_quit_posted)
            gtk_main();
        return m_quit_code;
    }

    void post_quit(int code) override
    {
        if (m_quit_posted)
            return;
        m_quit_posted = true;
        m_quit_code = code;
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }

    void show_error_box(std::string_view title, std::string_view text) override
    {
        // Built by hand: the toolkit's message dialog no longer shows an icon.
        const std::string caption(title);
        GtkWidget* dialog = gtk_dialog_new_with_buttons(caption.c_str(), nullptr, GTK_DIALOG_MODAL, "OK",
                                                        GTK_RESPONSE_OK, nullptr);
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
        gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        atk_object_set_role(gtk_widget_get_accessible(dialog), ATK_ROLE_ALERT);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        gtk_container_set_border_width(GTK_CONTAINER(row), 12);
        GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        const std::string message(text);
        GtkWidget* label = gtk_label_new(message.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_selectable(GTK_LABEL(label), FALSE);
        gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row);
        gtk_widget_show_all(dialog);
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }

    [[noreturn]] void exit_process(int status) override
    {
        std::fflush(nullptr);
        end_engine_processes();
        std::_Exit(status);
    }

    void open_address(std::string_view address) override
    {
        const std::string uri = platform::desktop_uri(address);
        // The browser gets the environment the program was started with: the
        // bus this process set aside is not the browser's to go without.
        GObjectPtr<GAppLaunchContext> launch;
        if (m_bus_disabled) {
            launch = GObjectPtr<GAppLaunchContext>::adopt(g_app_launch_context_new());
            g_app_launch_context_unsetenv(launch.get(), platform::engine::session_bus_variable);
        }
        // Asynchronous: a handler that is slow to start must not freeze the window.
        g_app_info_launch_default_for_uri_async(uri.c_str(), launch.get(), nullptr, nullptr, nullptr);
    }

    std::unique_ptr<platform::Window> create_window(const platform::WindowOptions& options,
                                                    platform::WindowListener& listener) override
    {
        return make_window(options, listener);
    }
    std::unique_ptr<platform::TabControl> create_tab_control(platform::Window& window, const platform::TabOptions& options,
                                                             platform::TabListener& listener) override
    {
        return make_tab_control(window, options, listener);
    }
    std::unique_ptr<platform::Control> create_web_view(platform::TabControl& parent, const platform::WebViewOptions& options,
                                                       platform::WebViewListener& listener) override
    {
        return make_web_view(parent, options, listener);
    }
    std::unique_ptr<platform::Control> create_button(platform::TabControl& parent, const platform::ButtonOptions& options,
                                                     platform::ButtonListener& listener) override
    {
        return make_button(parent, options, listener);
    }
    std::unique_ptr<platform::Control> create_picture_box(platform::TabControl& parent,
                                                          const platform::PictureOptions& options) override
    {
        return make_picture_box(parent, options);
    }
    std::unique_ptr<platform::Control> create_label(platform::TabControl& parent,
                                                    const platform::LabelOptions& options) override
    {
        return make_label(parent, options);
    }

private:
    bool m_bus_disabled;
    bool m_quit_posted = false;
    int m_quit_code = 0;
};

// A bus that dbus-launch started for this display before (for a screen reader,
// say), which GLib would find and use: it owns a selection named for the user
// and the machine.
bool display_has_a_bus()
{
    g_autofree char* id = nullptr;
    if (!g_file_get_contents("/etc/machine-id", &id, nullptr, nullptr) &&
        !g_file_get_contents("/var/lib/dbus/machine-id", &id, nullptr, nullptr))
        return false;
    g_strstrip(id);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    g_autofree char* name = g_strdup_printf("_DBUS_SESSION_BUS_SELECTION_%s_%s", g_get_user_name(), id);
    const Atom selection = XInternAtom(display, name, True);
    const bool owned = selection != None && XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

// With no session bus to find, GLib would start one through dbus-launch the
// first time anything asks for it (the accessibility bridge does at once), and
// that bus stays after the program. No bus is started: what uses it here does
// without (accessibility, with no session for a reader to run in anyway).
// Only when GLib itself would find none, so that a running bus is always used.
bool keep_from_starting_a_bus()
{
    const char* address = g_getenv(platform::engine::session_bus_variable);
    if (address && *address)
        return false;
    g_autofree char* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    GStatBuf info;
    if (g_stat(socket, &info) == 0 && S_ISSOCK(info.st_mode))
        return false;
    if (display_has_a_bus())
        return false;
    g_setenv(platform::engine::session_bus_variable, platform::engine::no_session_bus, TRUE);
    return true;
}

} // namespace

std::string executable_directory()
{
    g_autofree char* path = g_file_read_link("/proc/self/exe", nullptr);
    if (!path)
        return {};
    g_autofree char* directory = g_path_get_dirname(path);
    return directory;
}

std::unique_ptr<platform::Platform> make_platform()
{
    // A program that places its own window needs X11; on Wayland that is XWayland.
    gdk_set_allowed_backends("x11,*");
    g_set_prgname("quendal");
    const bool no_bus = keep_from_starting_a_bus();
    // The engine's module holds the loader for as long as it loads, and anything
    // else that opens a module meanwhile waits for all of it. So what opens
    // modules comes first: the toolkit's first step, and GIO's file system
    // layer, whose first use loads GIO's modules and through which the toolkit
    // reads its theme. The engine then loads while the toolkit opens the
    // display, reads its theme and the window is made.
    // The command line is not the toolkit's to read either: arguments change nothing.
    gtk_parse_args(nullptr, nullptr);
    g_vfs_get_default();
    start_loading_web_engine();
    if (!gtk_init_check(nullptr, nullptr))
        return nullptr;
    install_style();
    return std::make_unique<GtkPlatform>(no_bus);
}

} // namespace quendal::gtk
