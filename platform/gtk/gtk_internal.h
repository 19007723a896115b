// What the GTK backend's files share among themselves.
#pragma once

#include "platform/gtk_shared/gobject_ptr.h"
#include "platform/platform.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace quendal::gtk {

// Every widget that stands for one of the program's controls carries its tag,
// so that the window can tell which control holds the focus.
void set_control_tag(GtkWidget* widget, platform::ControlTag tag);
std::optional<platform::ControlTag> control_tag_of(GtkWidget* widget);

// The container that the page controls of a tab control are placed on, at
// coordinates measured from the tab control's top-left corner.
GtkFixed* page_area_of(platform::TabControl& tabs);
GtkFixed* client_area_of(platform::Window& window);

std::unique_ptr<platform::TabControl> make_tab_control(platform::Window& window, const platform::TabOptions& options,
                                                       platform::TabListener& listener);
std::unique_ptr<platform::Control> make_button(platform::TabControl& parent, const platform::ButtonOptions& options,
                                               platform::ButtonListener& listener);
std::unique_ptr<platform::Control> make_label(platform::TabControl& parent, const platform::LabelOptions& options);
std::unique_ptr<platform::Control> make_picture_box(platform::TabControl& parent, const platform::PictureOptions& options);
std::unique_ptr<platform::Control> make_web_view(platform::TabControl& parent, const platform::WebViewOptions& options,
                                                 platform::WebViewListener& listener);
std::unique_ptr<platform::Window> make_window(const platform::WindowOptions& options, platform::WindowListener& listener);

// Starts loading the web engine's module in the background; the first web view waits for it.
void start_loading_web_engine();

// Loads the program's CSS once per process.
void install_style();

// Ends the web engine's helpers shortly after the program has gone, those
// that would not go by themselves included; call just before exiting.
void end_engine_processes();

// The directory that holds the running executable.
std::string executable_directory();

} // namespace quendal::gtk
