// A parked view: the page of a page the user left keeps running, without drawing its videos for nobody.
#include "platform/gtk_web/web_view.h"
#include "platform/gtk_web/resources/web_resources.h"

#include <algorithm>

namespace quendal::gtk {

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
        // Hides the page's videos (resources/parked.css says why): the engine leaves them out of its drawing.
        const std::string_view sheet = platform::web_resource(platform::WebResource::ParkedStyle);
        m_parked_style.reset(webkit_user_style_sheet_new(sheet.data(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                         WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
        webkit_user_content_manager_add_style_sheet(content, m_parked_style.get());
    } else {
        webkit_user_content_manager_remove_style_sheet(content, m_parked_style.get());
        m_parked_style.reset();
    }
}

} // namespace quendal::gtk
