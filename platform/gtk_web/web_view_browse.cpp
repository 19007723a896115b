// Browsing a view from the keyboard and the mouse: history, reloading and zoom.
#include "platform/gtk_web/web_view.h"

namespace quendal::gtk {

platform::BrowseAction ViewController::browse_action_of(const GdkEvent* event)
{
    if (event->type == GDK_KEY_PRESS) {
        const GdkModifierType state = static_cast<GdkModifierType>(event->key.state);
        const platform::KeyModifiers mods{(state & GDK_CONTROL_MASK) != 0, (state & GDK_SHIFT_MASK) != 0,
                                          (state & GDK_MOD1_MASK) != 0,
                                          (state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_HYPER_MASK)) != 0};
        return platform::browse_action_for_key(event->key.keyval, mods);
    }
    // A double click's second press is a press of its own already: it would go back twice.
    if (event->type == GDK_BUTTON_PRESS)
        return platform::browse_action_for_button(event->button.button);
    return platform::BrowseAction::None;
}

void ViewController::browse(platform::BrowseAction action)
{
    WebKitWebView* view = m_view.get();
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
    case ZoomIn:
        zoom_to(platform::zoom_in(m_zoom));
        break;
    case ZoomOut:
        zoom_to(platform::zoom_out(m_zoom));
        break;
    case ZoomReset:
        zoom_to(1.0);
        break;
    case None:
        break;
    }
}

} // namespace quendal::gtk
