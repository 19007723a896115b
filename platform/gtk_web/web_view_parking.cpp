// A hidden view: the page of a page the user left keeps running, without drawing its videos for nobody.
#include "platform/gtk_web/view_part.h"
#include "platform/gtk_web/web_view.h"

#include <algorithm>

namespace quendal::gtk {
namespace {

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
        // Hides the page's videos (resources/parked.css says why): the engine leaves them out of its drawing.
        m_style.set(m_context.view(), !m_context.user_sees() && !window_shares);
    }

    ViewContext& m_context;
    PageStyle m_style{platform::WebResource::ParkedStyle}; // in the view's pages while it is hidden
};

} // namespace

std::unique_ptr<ViewPart> make_parking_part(ViewContext& context)
{
    return std::make_unique<ParkingPart>(context);
}

} // namespace quendal::gtk
