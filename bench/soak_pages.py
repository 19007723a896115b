"""What the recording proxy serves during the soak.

Both views show numbered pages: a looping video at the top, a large "next"
link below it that leads to the following page on the same site (so a
navigation never needs a new web process), and beacons to the report host:
one when the page has loaded, and the video's state every few seconds.
"""

import html
import re
import shutil
import subprocess

from harness.proxy import Response, ranged_response

PAGE1_HOST = "www.bilibili.com"
PAGE2_HOST = "v.example.net"
VIDEO_PATH = "/soak/loop.webm"
# Where the link lies in client coordinates of the main window: below the
# video, inside either view (client (8,24), at least 864x592).
LINK_CLIENT = (440, 450)

_NO_STORE = {"Cache-Control": "no-store"}
_NUMBERED = re.compile(r"^/soak/(\d+)$")

_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>soak {host} {n}</title>
<style>body{{margin:0;background:#223;color:#eee;font:16px sans-serif}}
#next{{position:absolute;left:0;top:260px;width:100%;height:300px;display:block;
background:#cde;color:#123}}</style>
<script>
function rep(ev, q) {{
  var i = new Image();
  i.src = 'http://report.test/' + ev + '?host={host}&n={n}&' + q + '&t=' + Date.now();
}}
addEventListener('load', function () {{
  rep('loaded', '');
  var v = document.getElementById('v');
  setInterval(function () {{
    var q = v.getVideoPlaybackQuality ? v.getVideoPlaybackQuality() : {{}};
    rep('video', 'time=' + v.currentTime + '&frames=' + (q.totalVideoFrames || 0) +
        '&paused=' + v.paused);
  }}, 5000);
}});
</script></head>
<body><video id="v" src="http://{host}{video}" autoplay muted loop width="320" height="240"></video>
<a id="next" href="/soak/{next}">page {n}: next</a></body></html>
"""


def page(host, n):
    text = _PAGE.format(host=html.escape(host), n=n, next=n + 1, video=VIDEO_PATH)
    return Response.html(text, headers=dict(_NO_STORE))


def make_video(path, seconds=10):
    """A looping test video: VP8 in WebM, 320x240 at 30 frames a second."""
    gst = shutil.which("gst-launch-1.0")
    if not gst:
        raise SystemExit("soak: gst-launch-1.0 is missing (Debian package gstreamer1.0-tools)")
    cmd = [gst, "-q", "videotestsrc", f"num-buffers={seconds * 30}", "pattern=ball", "!",
           "video/x-raw,width=320,height=240,framerate=30/1", "!",
           "vp8enc", "deadline=1", "!", "webmmux", "!", "filesink", f"location={path}"]
    subprocess.run(cmd, check=True, timeout=120, stdin=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


def ranged(data, req, content_type):
    """The whole body, or the one byte range the request asks for (206)."""
    return ranged_response(data, req, content_type, _NO_STORE)


class SoakPages:
    """Answers for both views' hosts: numbered pages and the video."""

    def __init__(self, video):
        self.video = video

    def __call__(self, req):
        if req.host not in (PAGE1_HOST, PAGE2_HOST):
            return None
        if req.path == VIDEO_PATH:
            return ranged(self.video, req, "video/webm")
        if req.path == "/favicon.ico":
            return Response(status=404, body=b"", content_type="text/plain")
        m = _NUMBERED.match(req.path)
        return page(req.host, int(m.group(1)) if m else 0)
