// The style sheet of the window's own widgets, compiled into the backend.
#pragma once

#include <string_view>

namespace quendal::gtk {

enum class GtkResource {
    WindowStyle, // resources/window.css
};

// The text of a resource. A NUL byte follows it, so that data() can go to C functions as it is.
std::string_view gtk_resource(GtkResource id);

} // namespace quendal::gtk
