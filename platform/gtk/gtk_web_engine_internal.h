// What the web-engine module's files share among themselves.
#pragma once

#include "platform/platform.h"

#include <webkit2/webkit2.h>

namespace quendal::gtk {

struct WebEngineSetup;

// A web context: website data under the user's XDG folders, the web-process
// sandbox where `setup` says it can run. The engine makes one for the process.
WebKitWebContext* make_web_context(const WebEngineSetup& setup);

// New windows that a page asks for open here: a top-level window of the
// program's own around a view related to `opener`. Returns the new view with a
// floating reference, as the engine's "create" signal expects.
GtkWidget* open_page_window(WebKitWebView* opener);

// Wires a view that a page may put into full screen: it then fills the screen in
// a window of its own and goes back to its place when full screen ends.
void support_full_screen(WebKitWebView* view);

// Defences against what pages can do: dialog floods, crash loops, downloads
// that nobody asked for. `silent` answers every script dialog with its default.
void guard_view(WebKitWebView* view, bool silent);
void guard_context(WebKitWebContext* context);

// Configuration shared by the views of the pages and the windows pages open.
void apply_common_settings(WebKitWebView* view);

} // namespace quendal::gtk
