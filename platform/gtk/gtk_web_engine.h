// The contract between the GTK backend and the web-engine module that it loads
// when the first web view is made. The engine is a large shared library; keeping
// it in a module lets the program report a missing engine in its own words.
#pragma once

#include "platform/platform.h"

#include <gtk/gtk.h>

namespace quendal::gtk {

class WebEngine {
public:
    // A new engine view for `options`, with a floating reference, already told its
    // settings and navigating to the start address; nullptr when the engine
    // refuses. The listener must outlive the view.
    virtual GtkWidget* create_view(const platform::WebViewSpec& options, platform::WebViewListener& listener) = 0;

protected:
    ~WebEngine() = default;
};

inline constexpr const char* web_module_file = "libquendal-web.so";
inline constexpr const char* web_module_entry = "quendal_web_engine";
using WebModuleEntry = WebEngine* (*)();

} // namespace quendal::gtk
