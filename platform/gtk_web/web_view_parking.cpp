// A hidden view: the page of a page the user left keeps running, without drawing its videos for nobody.
#include "platform/gtk_web/view_part.h"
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

// While the user cannot see the view (its page not shown, its window minimised), its videos are
// not drawn. The engine gives the windows that a page opens the user content of the page's view:
// while one is open, what the view would be spared would be taken from that window too, so the
// view draws as before; a window that a page opened never does without, for its opener's sake.
class ParkingPart final : public ViewPart {
public:
    explicit ParkingPart(ViewContext& context) : m_context(context) { apply(); }

    void visibility_changed() override { apply(); }
    void page_windows_changed() override { apply(); }

private:
    void apply()
    {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_context.view());
        const EngineShared& shared = m_context.shared();
        const auto shares = [&](WebKitWebView* other) {
            return other != m_context.view() && webkit_web_view_get_user_content_manager(other) == content;
        };
        const bool window_shares =
            std::ranges::any_of(shared.popups, [&](const auto& popup) { return shares(popup->view()); }) ||
            std::ranges::any_of(shared.pages, [&](const ViewOwner* page) { return shares(page->view()); });
        const bool wanted = !m_context.user_sees() && !window_shares;
        if (wanted == static_cast<bool>(m_style))
            return;
        if (wanted) {
            m_style.reset(webkit_user_style_sheet_new(parked_style, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
            webkit_user_content_manager_add_style_sheet(content, m_style.get());
        } else {
            webkit_user_content_manager_remove_style_sheet(content, m_style.get());
            m_style.reset();
        }
    }

    struct StyleSheetUnref {
        void operator()(WebKitUserStyleSheet* sheet) const { webkit_user_style_sheet_unref(sheet); }
    };

    ViewContext& m_context;
    std::unique_ptr<WebKitUserStyleSheet, StyleSheetUnref> m_style; // in the view's content while it is hidden
};

} // namespace

std::unique_ptr<ViewPart> make_parking_part(ViewContext& context)
{
    return std::make_unique<ParkingPart>(context);
}

} // namespace quendal::gtk
