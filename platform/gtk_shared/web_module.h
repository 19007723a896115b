// The contract between the GTK backend and the web-engine module that it loads
// when the first web view is made. The engine is a large shared library; keeping
// it in a module lets the program report a missing engine in its own words.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <string>

// The toolkit's own declaration, so that the loader needs no toolkit header.
typedef struct _GtkWidget GtkWidget;

namespace quendal::gtk {

// One engine view and everything the engine attached to it. Destroying it
// disconnects all of that from the widget, which stays with its container:
// the owner destroys this object first and the widget after it.
class WebView {
public:
    virtual ~WebView() = default;
    virtual GtkWidget* widget() const = 0;
    // The host parks the view of a page that is not shown outside its window, still mapped and at its
    // size, and brings it back when the page is shown.
    virtual void set_parked(bool parked) = 0;
};

class WebEngine {
public:
    // A new engine view for `options`, already told its settings and navigating
    // to the start address; nullptr when the engine refuses. The listener must
    // outlive the returned object.
    virtual std::unique_ptr<WebView> create_view(const platform::WebViewOptions& options,
                                                 platform::WebViewListener& listener) = 0;
    // What the user should know about where website data is kept this run (it
    // may not be kept at all, or a damaged store was set aside), in the
    // program's language; empty when all is as usual. Fixed once the engine is made.
    virtual std::string website_data_notice() const = 0;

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

// Set on a widget whose keys go to it before the window's own key rules: a bar laid over a view, where
// Esc closes the bar and not the window.
inline constexpr const char* keys_first_key = "quendal-keys-first";

inline constexpr const char* web_module_file = "libquendal-web.so";
inline constexpr const char* web_module_entry = "quendal_web_engine";
using WebModuleEntry = WebEngine* (*)(const WebEngineSetup&);

} // namespace quendal::gtk
