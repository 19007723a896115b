// A video element asked to fill the screen is shown through its whole page: the engine draws no frames
// of a video that is itself the full-screen element when it draws in software, but draws a full-screen
// page's videos like any other part of it. Given to every frame, in the page's own world, before any of
// its scripts, so that its calls and the engine's answers pass here first.
//
// A request for a video goes to the document's root element, with the video marked by the attribute
// `mark`; the getters give the video back where the engine would say the root; the engine's change and
// error events are told again from the video, as they would have come. The page's own style attribute
// stays untouched, so that taking the mark away restores the video exactly as the page has it.
//
// A video that the engine made full screen itself, by a path the page's world does not see (the video's
// own controls), is moved over as well: the engine leaves full screen and the root enters it, which needs
// the page to have been acted on just now. The request that got there used that up, so the view hands
// the page a key of its own as it enters full screen; it is the program's, and no listener of the page's
// sees it. The page learns of the video full screen once, when it shows.
//
// `mark` is the attribute that full_screen_video.css selects on, and the prefix of the custom properties
// it reads. `gestureCode` is the key code the engine reports for the view's key, GDK_KEY_F24 (see
// give_full_screen_video_a_gesture): one that no keyboard here has, which the engine reports by its code
// alone. The resources' check holds both to what the style sheet and the view use.
(function () {
  'use strict';
  var mark = 'quendal-full-screen-video';
  var gestureCode = 135;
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
})();
