// What the program takes for granted about the web engine and the libraries around it, in one place.
//
// Each value rests on a fact of the engine as built for this system (WebKitGTK
// 4.1), or of GLib, that no interface of theirs tells: a name the engine gives,
// a folder it makes, a variable it reads, how it passes a message. Should one
// change under an update, the test named beside it is the one to fail; where
// no end-to-end test can, that is said too.
#pragma once

#include <array>
#include <cstdint>

namespace quendal::platform::engine {

// --- Processes it starts from the program ---

// The network process as /proc names it: the kernel keeps the first 15 bytes of
// a process's name, and the engine names it "WebKitNetworkProcess". The network
// watch finds the process it ends by this name.
// Caught by: test_hostile_network.py, every row of test_document_without_end.
inline constexpr const char* network_process_name = "WebKitNetworkPr";

// The web, network and GPU processes all have names that begin so; the program
// ends them, with everything they started, when it exits.
// Caught by: test_hostile_processes.py, test_children_gone_at_exit, rows
// "web processes and their sandboxes stopped" and "network process stopped".
inline constexpr const char* helper_name_prefix = "WebKit";

// The sandbox the engine wraps each web process in, and the proxy of its bus:
// the engine runs them by these paths, fixed when it was built, so the trial
// run before the first view runs the same two. By the names /proc gives them
// they are ended at exit with the engine's own processes.
// Caught by: test_hostile_sandbox.py, test_web_processes_run_in_the_sandbox;
// test_hostile_processes.py, test_children_gone_at_exit, row "web processes and
// their sandboxes stopped".
inline constexpr const char* sandbox_tool = "/usr/bin/bwrap";
inline constexpr const char* sandbox_bus_proxy = "/usr/bin/xdg-dbus-proxy";
inline constexpr const char* sandbox_tool_name = "bwrap";
inline constexpr const char* sandbox_bus_proxy_name = "xdg-dbus-proxy";

// The end-to-end fixtures repeat these names as the tests' own reading of /proc
// (tests/e2e/hostile_fixtures.py, runaway_fixtures.py).

// --- Folders and files it keeps below the program's website-data folders ---

// Folders the engine makes below the data and the cache folder on its first
// start. The sandbox binds some of them into every web process, and the engine
// aborts the whole program when a bind fails, so each must be usable beforehand.
// Caught by: no row on its own, as the engine would make a renamed folder itself.
// test_hostile_processes.py, test_website_data, row "data folder is a regular
// file" is the abort these checks keep away, for the folder above them all.
inline constexpr std::array<const char*, 2> data_subfolders = {"mediakeys/v1", "storage"};
inline constexpr std::array<const char*, 2> cache_subfolders = {"WebKitCache", "CacheStorage"};

// A single-file store that the engine keeps in the cache folder as an SQLite
// database and never recovers by itself. (The cookie store's name is the
// program's own choice, handed to the engine.)
// Caught by: no end-to-end row. The unit tests of the folders' checks
// (web_data_folders_test.cpp, AnUnnoticedStoreIsRecoveredWithoutTroublingTheUser)
// set a bad one aside, under this name.
inline constexpr const char* hsts_store = "hsts-storage.sqlite";

// --- Its widgets ---

// A page's script dialog is a child of the view whose type name says so
// (WebKitScriptDialogImpl); the view's other children (a text view for input
// methods) never do. A page that waits for its user is not hung.
// Caught by: test_hostile_processes.py, test_hostile_processes, row "an alert
// left up past the deadline".
inline constexpr const char* dialog_type_marker = "Dialog";

// --- Environment, set before the program's first thread starts ---

// The engine stops the clock of a muted video that it takes for out of sight,
// while the video still says it plays; a parked view hides its videos so as not
// to draw them, and they must play on. The engine only asks whether the variable
// is there, and its web processes inherit it.
// Caught by: test_web_video.py, test_muted_videos_play_on_through_page_switches.
inline constexpr const char* hidden_playback_variable = "WEBKIT_GST_ALLOW_PLAYBACK_OF_INVISIBLE_VIDEOS";
inline constexpr const char* hidden_playback_value = "1";

// GLib's: with no session bus to find, GLib starts one through dbus-launch that
// outlives the program; an address of "disabled:" makes it start none.
// Caught by: test_hostile_processes.py, test_children_gone_at_exit, rows "no
// session bus running" and "no session bus named, one running for the display".
inline constexpr const char* session_bus_variable = "DBUS_SESSION_BUS_ADDRESS";
inline constexpr const char* no_session_bus = "disabled:";

// The program sets no other variable of the engine's: WEBKIT_DISABLE_DMABUF_RENDERER=1
// is the test harness's (tests/e2e/harness/session.py) and the benchmark's.

// --- Messages between the web module and the watch in each web process ---

// Sent by the watch to each view of its process once the process nears its
// memory limit; the view then takes the process's end for the limit's.
// Caught by: test_hostile_processes.py, test_hostile_processes, rows "memory
// hog" and "memory hog on every load".
inline constexpr const char* near_memory_limit_message = "quendal-near-memory-limit";

// Sent to a page to learn whether its web process answers. Nothing in the web
// process takes it, and the engine answers a message that nothing takes from
// the page's own thread, the one a runaway script holds: so the watch must
// never handle it.
// Caught by: test_hostile_processes.py, test_hostile_processes, rows "a script
// that never yields, shown" and "a script that never yields, hidden".
inline constexpr const char* probe_message = "quendal-probe";

// --- The key handed to a page as its user's gesture ---

// F24, which no keyboard here has: the X key symbol the view is sent. The engine
// gives the page its code alone, 135 (Windows' VK_F24), which the full-screen
// script, the only reader, holds as text (`gestureCode` in
// platform/gtk_web/resources/full_screen_video.js; tests/text_resources_check.py
// checks that the two agree).
// Caught by: test_web_fullscreen.py, test_full_screen_video_shows_its_picture,
// the rows with controls=True (a clip put full screen by its own controls).
inline constexpr std::uint32_t gesture_key = 0xffd5;

} // namespace quendal::platform::engine
