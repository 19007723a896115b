// One controller per engine view: the view's state and every signal connection of it.
#pragma once

#include "platform/gtk_shared/gobject_ptr.h"
#include "platform/gtk_shared/web_module.h"
#include "platform/gtk_web_data/web_data_folders.h"
#include "platform/platform.h"
#include "platform/rules/browse_keys.h"
#include "platform/rules/find_count.h"
#include "platform/rules/load_error.h"
#include "platform/rules/hang_watch.h"
#include "platform/rules/memory_kills.h"
#include "platform/rules/network_watch.h"
#include "platform/rules/web_guard.h"
#include "platform/rules/web_start_order.h"
#include "platform/rules/zoom_levels.h"

#include <webkit2/webkit2.h>

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quendal::gtk {

class ViewController;

// Drives the start order from the views' signals, with its safety timeout.
class StartQueue {
public:
    void join(ViewController& view) { apply(m_order.join(&view)); }
    // True when the view's navigation must wait; the view keeps the decision.
    bool hold(ViewController& view)
    {
        return m_order.navigate(&view) == platform::StartOrder<ViewController*>::Navigation::Hold;
    }
    void through(ViewController& view) { apply(m_order.through(&view)); }
    void refused(ViewController& view) { apply(m_order.refused(&view)); }
    void destroyed(ViewController& view) { apply(m_order.destroyed(&view)); }

private:
    void apply(const platform::StartOrder<ViewController*>::Step& step);
    static void on_timeout(gpointer self);

    // Only a safety net: a page that neither answers nor fails for this long.
    static constexpr guint timeout_ms = 5000;
    platform::StartOrder<ViewController*> m_order;
    Timeout m_timeout;
};

// Each site's zoom level, kept in a file in the program's data folder beside
// the engine's website data; only in memory when this run keeps no data.
class ZoomStore {
public:
    // Reads the file in `folder`; an empty folder keeps the levels in memory.
    void open(const std::string& folder);
    double level(std::string_view host) const;
    void set(const std::string& host, double level);

private:
    std::string m_file;
    platform::ZoomLevels m_levels;
};

// The engine's network process, looked at from a timer and ended past its
// limit; every view is told, and decides for itself what the end means for it.
class NetworkWatch {
public:
    void join(ViewController& view);
    void leave(ViewController& view);

private:
    static void on_look(gpointer self);
    void look();
    // Finds the process anew when the one known has ended; false when there is none.
    bool known_and_running();
    void end_process(std::uint64_t resident_bytes);

    std::vector<ViewController*> m_views;
    int m_pid = 0;
    unsigned long long m_start = 0; // with the pid, which process it is
    Timeout m_look;
};

// What the engine's views share. It lives as long as the process.
struct EngineShared {
    StartQueue starts;
    NetworkWatch network;
    ZoomStore zoom;
    // The controllers of the windows that pages opened, each destroyed with its window.
    std::list<std::unique_ptr<ViewController>> popups;
    // The controllers of the pages' views, which their hosts own.
    std::vector<ViewController*> pages;
};

class ViewController final : public WebView {
public:
    // A page's view, told its settings and navigating to its start address.
    static std::unique_ptr<ViewController> make_page(EngineShared& shared, WebKitWebContext* context,
                                                     const platform::WebViewOptions& options,
                                                     platform::WebViewListener& listener);
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    GtkWidget* widget() const override { return GTK_WIDGET(m_view.get()); }
    void set_parked(bool parked) override;

    // The controller of a view of ours, found from the engine's objects that
    // name only the view; nullptr for any other view.
    static ViewController* of(WebKitWebView* view);

    // The user acted on this page shortly before now.
    bool user_acted_lately() const;
    // The start order lets this view's held first navigation go ahead.
    void release_start();
    // The program has just ended the engine's network process, which held too much.
    void network_process_ended();
    // A dialog the program shows for the page (printing) is up, or no longer:
    // the page waits for it, and its unanswered probes do not count meanwhile.
    void set_page_waits_for_dialog(bool waits) { m_page_waits_for_dialog = waits; }

private:
    ViewController(EngineShared& shared, WebKitWebView* view, platform::WebViewListener* listener, bool silent,
                   GObjectPtr<GtkWidget> popup_window);
    void connect_view();
    void user_acted();
    // Input from the user that reached the page itself: besides acting on the
    // page, it allows the page one new window and one print dialog.
    void user_gave_input();
    // Whether the user can see the page now: the host parks a hidden page's
    // view outside its window rather than unmapping it.
    bool shown() const;
    // Calls the listener; false when what it set off destroyed this controller.
    template <typename F> bool tell(F&& call);

    // Navigation and loading (web_view.cpp).
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    static gboolean on_load_failed_with_tls(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                                            gpointer self);
    static void on_loading_progress(WebKitWebView*, GParamSpec*, gpointer self);
    static void on_title(WebKitWebView*, GParamSpec*, gpointer self);
    static void on_mouse_target(WebKitWebView*, WebKitHitTestResult*, guint, gpointer self);
    static void on_history_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

    // Defences against what pages can do (web_view_guard.cpp).
    static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    bool meant_for_page(GdkEvent* event) const;

    // Browsing from the keyboard and the mouse (web_view_browse.cpp).
    static platform::BrowseAction browse_action_of(const GdkEvent* event);
    void browse(platform::BrowseAction action);
    void add_open_outside(WebKitContextMenu* menu, WebKitHitTestResult* hit);
    static void on_open_outside(GSimpleAction*, GVariant* address, gpointer self);

    // Zoom (web_view_zoom.cpp).
    std::string site() const;
    void apply_site_zoom();
    void zoom_to(double level);
    GtkWidget* zoom_label();
    void show_zoom_level();
    static void on_zoom_overlay_time(gpointer self);
    static gboolean on_scroll(GtkWidget*, GdkEvent* event, gpointer self);
    // The program's own error page, and trying again when the network comes back (web_view_error.cpp).
    void show_error_page(platform::LoadFailure failure, const std::string& address);
    static void on_network_changed(GNetworkMonitor* monitor, GParamSpec*, gpointer self);

    // Where a link goes: the bubble at the bottom-left of the view's own area (web_view_overlays.cpp).
    // Overlays are laid into the view's home when the home is an overlay, as the hosts make it;
    // the ones already made follow the view to a new home.
    void place_overlays();
    void lay_over_view(GtkWidget* part);
    GtkWidget* link_bubble(); // made at its first showing, as are the find bar and the zoom level
    void show_link(WebKitHitTestResult* hit);
    static gboolean on_pointer_left(GtkWidget*, GdkEventCrossing* event, gpointer self);

    // Find in page: the bar over the bottom edge of the view (web_view_find.cpp).
    GtkWidget* find_bar();
    void open_find_bar();
    void close_find_bar();
    void find_again(platform::FindCount::Step step);
    bool find_bar_open() const;
    // Ctrl+F and F3 from the page; true when the key was the find bar's.
    bool find_key(const GdkEventKey* event);
    void show_find_count();
    static gboolean on_find_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_find_text_changed(GtkEditable*, gpointer self);
    static void on_find_previous(GtkButton*, gpointer self);
    static void on_find_next(GtkButton*, gpointer self);
    static void on_find_close(GtkButton*, gpointer self);
    static void on_found_text(WebKitFindController*, guint matches, gpointer self);
    static void on_failed_to_find(WebKitFindController*, gpointer self);

    // Printing (web_view_print.cpp).
    static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);
    void open_print_dialog(WebKitPrintOperation* operation);
    void close_print_dialog();
    static void on_print_response(GtkDialog* dialog, gint response, gpointer self);
    static void on_print_dialog_destroyed(GtkWidget*, gpointer self);
    // A web process that stops answering is ended (web_view_hangs.cpp).
    void watch_hangs();
    bool engine_dialog_up() const;
    // Ends the page's web process on purpose, with our page saying why in its place.
    void end_page(platform::LoadFailure why);
    static void on_hang_tick(gpointer self);
    static void on_probe_answered(GObject* view, GAsyncResult* result, gpointer answer);
    // A main document past the size limit: true when refused, with a page of ours shown instead.
    bool too_large(WebKitResponsePolicyDecision* response);
    static void on_show_too_large(gpointer self);
    // How far the main document has come, for when the network process is ended.
    void follow_main_document(WebKitLoadEvent event);
    static void on_main_document_whole(WebKitWebResource*, gpointer self);

    // Windows that pages open, and full screen (web_view_windows.cpp).
    GtkWidget* open_popup();
    void leave_full_screen();
    static void on_ready_to_show(WebKitWebView*, gpointer self);
    static void on_close(WebKitWebView*, gpointer self);
    static void on_popup_window_destroyed(GtkWidget*, gpointer self);
    static gboolean on_enter_full_screen(WebKitWebView*, gpointer self);
    static void on_full_screen_video_gesture(gpointer self);
    static gboolean on_leave_full_screen(WebKitWebView*, gpointer self);
    static gboolean on_full_screen_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_full_screen_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_parent_set(GtkWidget*, GtkWidget*, gpointer self);
    static void on_home_destroyed(GtkWidget* home, gpointer self);

    // A parked view draws less (web_view_parking.cpp).
    void apply_parking();

    EngineShared& m_shared;
    GObjectPtr<WebKitWebView> m_view;
    platform::WebViewListener* m_listener; // none for a popup's view
    StartQueue* m_starts = nullptr;        // a page's view only: popups keep no start order
    GObjectPtr<WebKitPolicyDecision> m_held_start;

    bool m_can_go_back = false;
    bool m_can_go_forward = false;

    double m_zoom = 1.0;  // the whole page's, on top of the text size
    double m_wheel = 0;   // a smooth wheel's motion short of a step
    GObjectPtr<GtkWidget> m_zoom_label; // laid over the view with the link bubble
    Timeout m_zoom_overlay_time;

    // The context menu's entries that hand an address to the desktop's browser.
    GObjectPtr<GSimpleAction> m_open_outside;

    bool m_silent;
    platform::DialogFlood m_dialogs;
    platform::CrashPolicy m_crashes;
    platform::FailedLoad m_failed;
    bool m_error_page_loading = false; // the next commit is our error page, not the user moving on
    bool m_tls_failed = false;         // the failure being reported is the certificate's
    platform::MemoryKills m_memory_kills;
    bool m_near_memory_limit = false; // the view's process said so since it started
    gint64 m_last_user_action = 0; // monotonic microseconds, 0 for never
    platform::ActionGrant m_window_grant;
    platform::ActionGrant m_print_grant;

    // The print dialog this view's page asked for, while it is up, and what it prints.
    GObjectPtr<GtkWidget> m_print_dialog;
    GObjectPtr<WebKitPrintOperation> m_print_operation;

    platform::HangWatch m_hangs;
    bool m_page_waits_for_dialog = false;
    Timeout m_hang_tick;
    GObjectPtr<GCancellable> m_probes = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    std::string m_too_large_address;
    Timeout m_show_too_large;
    platform::NetworkCuts m_network_cuts;
    SignalConnection m_main_document_whole; // the main resource of the load in flight

    GObjectPtr<GtkWidget> m_popup_window; // the window a page opened this view in
    GtkWidget* m_home = nullptr;          // the view's container outside full screen
    GObjectPtr<GtkWidget> m_link_bubble;  // where the link under the pointer goes
    GObjectPtr<GtkWidget> m_link_label;
    GObjectPtr<GtkWidget> m_find_bar;
    GtkWidget* m_find_entry = nullptr; // the bar's children, owned by it
    GtkWidget* m_find_count_label = nullptr;
    platform::FindCount m_find_count;
    GObjectPtr<GtkWidget> m_full_screen;  // the window the view fills while full screen
    bool m_parked = false; // a page's view, while its page is not shown
    struct StyleSheetUnref {
        void operator()(WebKitUserStyleSheet* sheet) const { webkit_user_style_sheet_unref(sheet); }
    };
    std::unique_ptr<WebKitUserStyleSheet, StyleSheetUnref> m_parked_style; // in the view's content while parked
    Timeout m_full_screen_video_gesture;

    // False once the destructor has begun; see tell().
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Disconnected first thing in the destructor: no handler can run on a
    // half-destroyed controller.
    SignalConnection m_home_destroyed;
    std::vector<SignalConnection> m_full_screen_connections; // of the full-screen window
    std::vector<SignalConnection> m_print_dialog_connections;
    std::vector<SignalConnection> m_connections;
};

// A web context: website data where `place` says (in memory when it names no
// folder), the web-process sandbox where `setup` says it can run, downloads
// only after a user action.
GObjectPtr<WebKitWebContext> make_web_context(const WebEngineSetup& setup, const WebsiteDataPlace& place);

// Downloads that a page starts: only shortly after a user action, and only to
// where the user says in the desktop's save dialog.
void guard_downloads(WebKitWebContext* context);

// Gives the screen the style sheet of the controllers' own widgets (overlays, the find bar), the first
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
