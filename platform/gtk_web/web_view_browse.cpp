// Browsing a view from the keyboard and the mouse: history and reloading, and the context
// menu's way out to the desktop's browser.
#include "platform/gtk_web/view_part.h"
#include "platform/rules/desktop_address.h"

#include <gio/gio.h>

namespace quendal::gtk {

namespace {

constexpr const char* open_link_outside = "在默认浏览器中打开链接";
constexpr const char* open_page_outside = "在默认浏览器中打开本页";

// Only what a browser can show is handed on: no about:, data: or file: address. Nor one
// too long for the desktop to pass: an entry that would start nothing is left out, and
// the engine's own "Copy Link Location" still takes such a link.
bool for_a_browser(const char* uri)
{
    const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
    return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https")) &&
           platform::desktop_can_pass(uri);
}

// The engine's entry after which a new one stands, or -1 for the end.
int position_after(WebKitContextMenu* menu, WebKitContextMenuAction action)
{
    GList* items = webkit_context_menu_get_items(menu);
    int index = 0;
    for (GList* item = items; item; item = item->next, ++index)
        if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)) == action)
            return index + 1;
    return -1;
}

class BrowsePart final : public ViewPart {
public:
    explicit BrowsePart(ViewContext& context) : m_context(context) {}

    void browse(platform::BrowseAction action) override
    {
        WebKitWebView* view = m_context.view();
        using enum platform::BrowseAction;
        switch (action) {
        case Back:
            // The engine puts the scroll position back itself.
            if (webkit_web_view_can_go_back(view))
                webkit_web_view_go_back(view);
            break;
        case Forward:
            if (webkit_web_view_can_go_forward(view))
                webkit_web_view_go_forward(view);
            break;
        case Reload:
            webkit_web_view_reload(view);
            break;
        case ReloadBypassingCache:
            webkit_web_view_reload_bypass_cache(view);
            break;
        default:
            break; // the zoom part's, the find bar's
        }
    }

    void context_menu(WebKitContextMenu* menu, WebKitHitTestResult* hit) override
    {
        if (!m_open_outside) {
            m_open_outside =
                GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("open-outside", G_VARIANT_TYPE_STRING));
            m_activate = SignalConnection::connect(m_open_outside.get(), "activate", G_CALLBACK(on_open_outside), this);
        }
        GAction* action = G_ACTION(m_open_outside.get());
        // Beside the engine's own ways of opening the link; the page's at the end.
        if (webkit_hit_test_result_context_is_link(hit)) {
            const char* link = webkit_hit_test_result_get_link_uri(hit);
            if (for_a_browser(link))
                webkit_context_menu_insert(
                    menu,
                    webkit_context_menu_item_new_from_gaction(action, open_link_outside, g_variant_new_string(link)),
                    position_after(menu, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW));
            return;
        }
        const char* page = webkit_web_view_get_uri(m_context.view());
        if (!for_a_browser(page))
            return;
        webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        webkit_context_menu_append(
            menu, webkit_context_menu_item_new_from_gaction(action, open_page_outside, g_variant_new_string(page)));
    }

private:
    static void on_open_outside(GSimpleAction*, GVariant* address, gpointer)
    {
        // Asynchronous: a browser that is slow to start must not freeze the window.
        g_app_info_launch_default_for_uri_async(g_variant_get_string(address, nullptr), nullptr, nullptr, nullptr,
                                                nullptr);
    }

    ViewContext& m_context;
    // The context menu's entries that hand an address to the desktop's browser.
    GObjectPtr<GSimpleAction> m_open_outside;
    SignalConnection m_activate;
};

} // namespace

std::unique_ptr<ViewPart> make_browse_part(ViewContext& context)
{
    return std::make_unique<BrowsePart>(context);
}

} // namespace quendal::gtk
