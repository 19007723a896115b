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
    virtual GtkWidget* create_view(const platform::WebViewOptions& options, platform::WebViewListener& listener) = 0;

protected:
    ~WebEngine() = default;
};

// What the host found out about the desktop while the module was loading.
struct WebEngineSetup {
    // bubblewrap and xdg-dbus-proxy are there and a trial run of them worked. The
    // engine aborts the whole process when its sandbox cannot start, so it asks
    // for the sandbox only then.
    bool sandbox_can_run = false;
};

inline constexpr const char* web_module_file = "libquendal-web.so";
inline constexpr const char* web_module_entry = "quendal_web_engine";
using WebModuleEntry = WebEngine* (*)(const WebEngineSetup&);

} // namespace quendal::gtk
