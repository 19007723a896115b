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
#include "platform/rules/engine_facts.h"

namespace quendal::gtk {
namespace {

// Marks the video being shown; the page's own style attribute stays untouched,
// so that taking the mark away restores the video exactly as the page has it.
#define QUENDAL_VIDEO_MARK "quendal-full-screen-video"
// The key the view hands the page as a gesture: one that no keyboard here has,
// which the engine reports by its code alone (the F24 key's).
#define QUENDAL_GESTURE_CODE "135"
constexpr guint gesture_key = platform::engine::gesture_key;
static_assert(gesture_key == GDK_KEY_F24);

// Set on a content manager that has the script.
constexpr const char* through_page_key = "quendal-video-full-screen";

// User level: its !important rules win over the page's own, inline ones
// included. A video that the page placed itself is laid over the screen as it
// is; one in the flow of the page stays in it, moved onto the screen by an
// offset of its own: taking it out of the flow would give it a new box, and
// the engine stops the frames of a muted video in a new box that it has not
// yet found on the screen, and does not look again until something scrolls.
//
// Each new frame of a video repaints its whole box, and without a GPU every
// repainted pixel is drawn, copied to the program and copied again to the
// screen. So the box is only as large as its picture (the ratio the script
// reads from the video; the whole screen until it knows it), and the rest of
// the screen is the root's plain black, with everything else of the page
// hidden: it never changes, so it is drawn once. The page does not scroll
// meanwhile, which would take a video in its flow off the screen, and shows
// no scroll bar.
#define QUENDAL_VIDEO "video[" QUENDAL_VIDEO_MARK "]"
#define QUENDAL_VAR(name) "var(--" QUENDAL_VIDEO_MARK "-" name ")"
#define QUENDAL_WIDTH "min(100vw, calc(100vh * " QUENDAL_VAR("ratio, 100") "))"
#define QUENDAL_HEIGHT "min(100vh, calc(100vw / " QUENDAL_VAR("ratio, 0.01") "))"
constexpr const char* fill_screen_style =
    ":root[" QUENDAL_VIDEO_MARK "], :root[" QUENDAL_VIDEO_MARK "] > body { background: black !important; }"
    ":root[" QUENDAL_VIDEO_MARK "] { overflow: hidden !important; }"
    ":root[" QUENDAL_VIDEO_MARK "], :root[" QUENDAL_VIDEO_MARK "] * { visibility: hidden !important; }"
    ":root[" QUENDAL_VIDEO_MARK "] " QUENDAL_VIDEO " { visibility: visible !important; }"
    QUENDAL_VIDEO " {"
    "  min-width: 0 !important; min-height: 0 !important; max-width: none !important; max-height: none !important;"
    "  margin: 0 !important; padding: 0 !important; border: 0 !important; box-sizing: border-box !important;"
    "  object-fit: contain !important; background: black !important; z-index: 2147483647 !important;"
    "  transform: none !important; opacity: 1 !important;"
    "  filter: none !important; clip-path: none !important;"
    "  width: " QUENDAL_WIDTH " !important; height: " QUENDAL_HEIGHT " !important;"
    "}"
    QUENDAL_VIDEO "[" QUENDAL_VIDEO_MARK "=placed] {"
    "  position: fixed !important; inset: 0 !important; margin: auto !important;"
    "}"
    QUENDAL_VIDEO "[" QUENDAL_VIDEO_MARK "=in-flow] {"
    "  position: relative !important;"
    "  left: calc(" QUENDAL_VAR("left, 0px") " + (100vw - " QUENDAL_WIDTH ") / 2) !important;"
    "  top: calc(" QUENDAL_VAR("top, 0px") " + (100vh - " QUENDAL_HEIGHT ") / 2) !important;"
    "  right: auto !important; bottom: auto !important;"
    "}"
    QUENDAL_VIDEO "::backdrop { background: black !important; }";
#undef QUENDAL_HEIGHT
#undef QUENDAL_WIDTH
#undef QUENDAL_VAR
#undef QUENDAL_VIDEO

// In the page's own world, before any of its scripts, so that its calls and
// the engine's answers pass here first. A request for a video goes to the
// document's root element, with the video marked; the getters give the video
// back where the engine would say the root; the engine's change and error
// events are told again from the video, as they would have come.
//
// A video that the engine made full screen itself, by a path the page's world
// does not see (the video's own controls), is moved over as well: the engine
// leaves full screen and the root enters it, which needs the page to have been
// acted on just now. The request that got there used that up, so the view
// hands the page a key of its own as it enters full screen (see
// give_full_screen_video_a_gesture); it is the program's, and no listener of
// the page's sees it. The page learns of the video full screen once, when it
// shows.
constexpr const char* redirect_script = R"js((function () {
  'use strict';
  var mark = ')js" QUENDAL_VIDEO_MARK R"js(';
  var gestureCode = )js" QUENDAL_GESTURE_CODE R"js(;
  var E = Element.prototype, D = Document.prototype, V = HTMLVideoElement.prototype;
  var own = function (o, n) { return Object.getOwnPropertyDescriptor(o, n); };
  var request = E.requestFullscreen, exit = D.exitFullscreen, element = own(D, 'fullscreenElement');
  if (!request || !exit || !element || !element.get)
    return;
  var current = function () { return element.get.call(document); };
  var root = function () { return document.documentElement; };
  var isVideo = function (node) { return node instanceof HTMLVideoElement; };
  var top = window.HTMLElement && HTMLElement.prototype;
  // The video shown: whether the engine had made it full screen itself
  // (moved), whether the root has become full screen for it (entered), and
  // the page's own style attribute while ours is in it.
  var held = null;
  // The video just let go, and the kind of the engine's event that told it:
  // the engine sends each one twice, with and without its old prefix.
  var after = null;
  var kind = function (type) { return type.replace(/^webkit/, ''); };
  // When the view last handed the page its gesture.
  var gestureAt = -1e9;

  function hold(video, moved) {
    held = { video: video, moved: moved, entered: false, leaving: false, asked: false, wait: 0, gone: false };
  }
  // The box's shape, the video's own: the page may give it another, and a
  // stream may change it midway.
  function fit(video) {
    if (video.videoWidth > 0 && video.videoHeight > 0)
      video.style.setProperty('--' + mark + '-ratio', String(video.videoWidth / video.videoHeight));
  }
  // Over the page, at the size of the screen, once the root is full screen.
  function show() {
    var video = held.video;
    var placed = /^(absolute|fixed)$/.test(getComputedStyle(video).position);
    held.style = video.getAttribute('style');
    held.fit = function () { fit(video); };
    held.fit();
    video.addEventListener('resize', held.fit);
    // A video the page takes out of its document leaves full screen, as the
    // engine's own full-screen element would; the root would stay, all black.
    // One moved elsewhere in the same task is still there by the time this looks.
    held.watch = new MutationObserver(function () {
      if (held && held.video === video && !video.isConnected && !held.gone) {
        held.gone = true;
        exit.call(document);
      }
    });
    held.watch.observe(document, { childList: true, subtree: true });
    root().setAttribute(mark, '');
    if (!placed) {
      video.setAttribute(mark, 'in-flow');
      // Where the flow puts the box: the offset from there is the one the style sheet gives it now.
      var box = video.getBoundingClientRect(), style = getComputedStyle(video);
      video.style.setProperty('--' + mark + '-left', (parseFloat(style.left) || 0) - box.left + 'px');
      video.style.setProperty('--' + mark + '-top', (parseFloat(style.top) || 0) - box.top + 'px');
      return;
    }
    video.setAttribute(mark, 'placed');
    // Over the page's own stacking too, where only full screen would put it;
    // the top layer shows the latest on top.
    if (!top || !top.showPopover || video.hasAttribute('popover'))
      return;
    try {
      video.setAttribute('popover', 'manual');
      top.showPopover.call(video);
      held.layer = true;
    } catch (e) {
      video.removeAttribute('popover');
    }
  }
  function release() {
    var h = held;
    held = null;
    clearTimeout(h.wait);
    if (h.watch)
      h.watch.disconnect();
    if (h.layer) {
      try { top.hidePopover.call(h.video); } catch (e) {}
      h.video.removeAttribute('popover');
    }
    h.video.removeAttribute(mark);
    if (h.style !== undefined) {
      h.video.removeEventListener('resize', h.fit);
      root().removeAttribute(mark);
      // The engine writes changes of the style back into the attribute when
      // it is next read: now, so that none comes after the page's own.
      h.video.getAttribute('style');
      if (h.style === null)
        h.video.removeAttribute('style');
      else
        h.video.setAttribute('style', h.style);
    }
    return h.video;
  }
  // At a video no longer in its document, the event goes to the document, as the engine's would.
  function resend(type, video) {
    (video.isConnected ? video : document).dispatchEvent(new Event(type, { bubbles: true, composed: true }));
  }

  // The page's own requests for a video: answered by the root's.
  function wrapRequest(proto, name, promised) {
    var original = proto[name];
    if (typeof original !== 'function')
      return;
    proto[name] = function () {
      if (!isVideo(this) || held || current() || !this.isConnected)
        return original.apply(this, arguments);
      var video = this;
      hold(video, false);
      var asked = request.apply(root(), arguments);
      asked.catch(function () { if (held && held.video === video && !held.entered) release(); });
      return promised ? asked : undefined;
    };
  }
  wrapRequest(E, 'requestFullscreen', true);
  wrapRequest(E, 'webkitRequestFullscreen', false);
  wrapRequest(E, 'webkitRequestFullScreen', false);
  wrapRequest(V, 'webkitEnterFullscreen', false);
  wrapRequest(V, 'webkitEnterFullScreen', false);
  ['webkitExitFullscreen', 'webkitExitFullScreen'].forEach(function (name) {
    var original = V[name];
    if (typeof original !== 'function')
      return;
    V[name] = function () {
      if (held && held.video === this && held.entered)
        return void exit.call(document);
      return original.apply(this, arguments);
    };
  });

  // What the page reads: its video, where the engine would say the root.
  function wrapGetter(proto, name, value) {
    var d = own(proto, name);
    if (!d || !d.get)
      return;
    var get = d.get;
    Object.defineProperty(proto, name, {
      configurable: true, enumerable: d.enumerable,
      get: function () { return value(this, get.call(this)); }
    });
  }
  ['fullscreenElement', 'webkitFullscreenElement', 'webkitCurrentFullScreenElement'].forEach(function (name) {
    wrapGetter(D, name, function (self, engine) {
      return held && held.entered && engine === root() && self === document ? held.video : engine;
    });
  });
  wrapGetter(V, 'webkitDisplayingFullscreen', function (self, engine) {
    return engine || (!!held && held.entered && held.video === self);
  });

  // Moving a video over from the engine's own full screen.
  function leave() {
    held.leaving = true;
    clearTimeout(held.wait);
    exit.call(document);
  }
  function gesture(e) {
    if (!e.isTrusted || e.keyCode !== gestureCode)
      return;
    e.stopImmediatePropagation();
    e.preventDefault();
    if (e.type !== 'keydown')
      return;
    gestureAt = performance.now();
    if (held && held.moved && !held.leaving)
      leave();
  }
  function changed(e) {
    if (!e.isTrusted)
      return;
    var now = current();
    if (!held && after && after.kind === kind(e.type)) {
      e.stopImmediatePropagation();
      resend(e.type, after.video);
      after = null;
      return;
    }
    after = null;
    if (!held) {
      if (kind(e.type) !== 'fullscreenchange' || !isVideo(now))
        return;
      e.stopImmediatePropagation();
      hold(now, true);
      if (performance.now() - gestureAt < 1000) {
        leave();
      } else {
        // No gesture came: the video stays as the engine has it, and the page learns so.
        var video = now;
        held.wait = setTimeout(function () {
          if (held && held.video === video && !held.leaving) {
            release();
            resend('fullscreenchange', video);
          }
        }, 2000);
      }
      return;
    }
    // While a video is held, each of the engine's events is told from it, or not at all.
    e.stopImmediatePropagation();
    var held_video = held.video;
    if (now === root()) {
      if (/change$/.test(e.type) && !held.entered) {
        held.entered = true;
        show();
      }
      resend(e.type, held_video);
      return;
    }
    if (held.moved && !held.entered) {
      // The engine's steps on the way over are not the page's.
      if (held.leaving && !now && !held.asked && kind(e.type) === 'fullscreenchange') {
        held.asked = true;
        request.call(root()).catch(function () {
          if (held && held.video === held_video && !held.entered)
            release();
        });
      }
      return;
    }
    release();
    after = { video: held_video, kind: kind(e.type) };
    resend(e.type, held_video);
  }
  ['keydown', 'keypress', 'keyup'].forEach(function (type) {
    window.addEventListener(type, gesture, true);
  });
  ['fullscreenchange', 'webkitfullscreenchange', 'fullscreenerror', 'webkitfullscreenerror'].forEach(function (type) {
    window.addEventListener(type, changed, true);
  });
})();)js";

#undef QUENDAL_VIDEO_MARK
#undef QUENDAL_GESTURE_CODE

} // namespace

void show_full_screen_video_through_page(WebKitWebView* view)
{
    // A page's windows share its content manager: it gets the script once.
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    if (g_object_get_data(G_OBJECT(content), through_page_key))
        return;
    g_object_set_data(G_OBJECT(content), through_page_key, GINT_TO_POINTER(1));
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(fill_screen_style, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    WebKitUserScript* script =
        webkit_user_script_new(redirect_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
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
