// The owner of one engine view: it holds the view and its parts, connects the engine's
// signals that more than one part follows, and carries out the portable steps for them.
#pragma once

#include "platform/gtk_shared/gobject_ptr.h"
#include "platform/gtk_shared/web_module.h"
#include "platform/gtk_web/view_part.h"
#include "platform/gtk_web/web_engine_shared.h"
#include "platform/gtk_web_data/web_data_folders.h"
#include "platform/platform.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

namespace quendal::gtk {

class ViewOwner final : public WebView {
public:
    // A page's view, told its settings and navigating to its start address.
    static std::unique_ptr<ViewOwner> make_page(EngineShared& shared, WebKitWebContext* context,
                                                const platform::WebViewOptions& options,
                                                platform::WebViewListener& listener);
    // The view of a window that a page opened, which lives as long as that window.
    static std::unique_ptr<ViewOwner> make_popup(EngineShared& shared, WebKitWebView* view, GtkWidget* window);
    ~ViewOwner() override;
    ViewOwner(const ViewOwner&) = delete;
    ViewOwner& operator=(const ViewOwner&) = delete;

    GtkWidget* widget() const override { return m_context.widget(); }
    void set_parked(bool parked) override { m_context.set_parked(parked); }

    // The owner of a view of ours, found from the engine's objects that name
    // only the view; nullptr for any other view.
    static ViewOwner* of(WebKitWebView* view);
    WebKitWebView* view() const { return m_view.get(); }
    // A download this view's page started; false when no part took it.
    bool take_download(WebKitDownload* download) const
    {
        return m_context.any([download](ViewPart& part) { return part.take_download(download); });
    }
    // A window that pages opened came or went.
    void page_windows_changed() const;

private:
    ViewOwner(EngineShared& shared, WebKitWebView* view, platform::WebViewListener* listener, bool silent,
              GtkWidget* popup_window);
    void attach_parts();
    void connect_view();

    // The engine's reports that take steps in order (web_view_steps.cpp).
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer self);
    bool meant_for_page(GdkEvent* event) const;
    // The rest, each told to the parts, the listener last (web_view.cpp).
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
    static void on_mouse_target(WebKitWebView*, WebKitHitTestResult*, guint, gpointer self);
    static void on_parent_set(GtkWidget*, GtkWidget*, gpointer self);

    GObjectPtr<WebKitWebView> m_view;
    GObjectPtr<GtkWidget> m_popup_window; // the window a page opened this view in
    // Before the parts, so that it outlives them: what they do as they go may still reach it.
    ViewContext m_context;
    ViewParts m_parts;
    // Disconnected first thing in the destructor: no handler can run on a half-destroyed owner.
    std::vector<SignalConnection> m_connections;
};

// A web context: website data where `place` says (in memory when it names no
// folder), the web-process sandbox where `setup` says it can run, downloads
// only after a user's input.
GObjectPtr<WebKitWebContext> make_web_context(const WebEngineSetup& setup, const WebsiteDataPlace& place);

// Downloads that a page starts: one per input of the user's on its view, and
// only to where the user says in the desktop's save dialog (web_view_downloads.cpp).
void guard_downloads(WebKitWebContext* context);

// Gives the screen the style sheet of the parts' own widgets (overlays, the find bar), the first
// time one of them is made.
void install_overlay_style();

// Configuration shared by the views of the pages and the windows pages open.
void apply_common_settings(WebKitWebView* view);

// With software drawing, a video asked to fill the screen does so through its
// whole page, as the engine draws no frames of a full-screen video element then.
void show_full_screen_video_through_page(WebKitWebView* view);
bool shows_full_screen_video_through_page(WebKitWebView* view);
// As the view enters full screen: lets the page move a video that the engine
// made full screen itself (its controls) over to the whole page.
void give_full_screen_video_a_gesture(WebKitWebView* view);

} // namespace quendal::gtk
