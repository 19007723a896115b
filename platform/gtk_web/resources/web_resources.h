// The scripts, style sheets and page that the web module gives its views' pages and its own widgets.
#pragma once

#include <string_view>

namespace quendal::platform {

// One file each in this folder; README.md says what a page can observe of them.
enum class WebResource {
    FullScreenVideoScript, // full_screen_video.js
    FullScreenVideoStyle,  // full_screen_video.css
    ExitFullScreenScript,  // exit_full_screen.js
    ParkedStyle,           // parked.css
    FindMatchStyle,        // find_match.css
    ErrorPage,             // error_page.html, a template that platform/rules/load_error.h fills
    OverlayStyle,          // overlays.css: the toolkit's style of the widgets laid over the views
};

// The text of a resource, compiled into the build product. A NUL byte follows it, so that data() can go
// to C functions as it is.
std::string_view web_resource(WebResource id);

} // namespace quendal::platform
