// A parked view: the page of a page the user left keeps running, without drawing its videos for nobody.
#include "platform/gtk_web/web_view.h"

#include <algorithm>

namespace quendal::gtk {
namespace {

// The host keeps a parked view mapped and at its size, so the engine takes the page for one on screen
// and draws it as one: a playing video costs the most, every frame converted and drawn again for
// nobody. Hidden, a video is left out of the page's drawing, and plays on (the web context keeps the
// engine from stopping the clock of a video it cannot see). Made transparent, or scaled or clipped
// to nothing, it is still drawn. At the user's level and important, the rule outweighs the page's own;
// the page's layout, and so its viewport, stay as they are.
constexpr const char* parked_style = "video { visibility: hidden !important; }";

} // namespace

void ViewController::set_parked(bool parked)
{
    m_parked = parked;
    apply_parking();
}

// A view in full screen is on screen whatever its page's host says. The engine gives the windows that a
// page opens the user content of the page's view: while one is open, what the view would be spared
// would be taken from that window too, so the view draws as before.
void ViewController::apply_parking()
{
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_view.get());
    const bool window_shares = std::ranges::any_of(m_shared.popups, [&](const auto& popup) {
        return popup.get() != this && webkit_web_view_get_user_content_manager(popup->m_view.get()) == content;
    });
    const bool wanted = m_parked && !m_full_screen && !window_shares;
    if (wanted == static_cast<bool>(m_parked_style))
        return;
    if (wanted) {
        m_parked_style.reset(webkit_user_style_sheet_new(parked_style, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                         WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
        webkit_user_content_manager_add_style_sheet(content, m_parked_style.get());
    } else {
        webkit_user_content_manager_remove_style_sheet(content, m_parked_style.get());
        m_parked_style.reset();
    }
}

} // namespace quendal::gtk
