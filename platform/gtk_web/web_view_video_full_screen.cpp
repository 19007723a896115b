// A video element asked to fill the screen, shown through its whole page with software drawing.
//
// The engine never draws the frames of a video element that is itself the
// full-screen element in software: it leaves them to a compositing layer,
// which software drawing does not have, and the screen shows only the
// element's box. A full-screen page draws its videos like any other part of
// it. So while there is no GPU, such a request is turned into one for the
// whole page, with the video laid over everything at the size of the screen;
// the page keeps seeing its video as the full-screen element.
#include "platform/gtk_web/web_view.h"
#include "platform/gtk_web/resources/web_resources.h"
#include "platform/rules/engine_facts.h"

namespace quendal::gtk {
namespace {

// The key the view hands the page as a gesture: one that no keyboard here has, which the engine reports
// by its code alone (the F24 key's; resources/full_screen_video.js waits for that code).
constexpr guint gesture_key = platform::engine::gesture_key;
static_assert(gesture_key == GDK_KEY_F24);

// Set on a content manager that has the script.
constexpr const char* through_page_key = "quendal-video-full-screen";

} // namespace

// The script and its style sheet are resources/full_screen_video.js and .css: the script, in the page's
// own world before any of its scripts, turns a request for a video into one for the whole page and marks
// the video; the sheet, at the user's level, lays the marked video over the screen.
void show_full_screen_video_through_page(WebKitWebView* view)
{
    // A page's windows share its content manager: it gets the script once.
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    if (g_object_get_data(G_OBJECT(content), through_page_key))
        return;
    g_object_set_data(G_OBJECT(content), through_page_key, GINT_TO_POINTER(1));
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(platform::web_resource(platform::WebResource::FullScreenVideoStyle).data(),
                                    WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr,
                                    nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    WebKitUserScript* script =
        webkit_user_script_new(platform::web_resource(platform::WebResource::FullScreenVideoScript).data(),
                               WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                               nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

bool shows_full_screen_video_through_page(WebKitWebView* view)
{
    return g_object_get_data(G_OBJECT(webkit_web_view_get_user_content_manager(view)), through_page_key);
}

void give_full_screen_video_a_gesture(WebKitWebView* view)
{
    // A key press is what the engine counts as the user acting on the page;
    // no script of the program's can do that. Sent as the program's own, so
    // that the view itself does not take it for the user's input.
    GtkWidget* widget = GTK_WIDGET(view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = gesture_key;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), gesture_key, &keys, &count) && count > 0)
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

} // namespace quendal::gtk
