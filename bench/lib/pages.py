"""What the recording proxy serves to the programs under test.

Page 1 and page 2 report their load event to the report host. Page 2 then
asks the report host for /go2, which the benchmark holds open until the idle
measurement is over; only then does the page add its looping video, so the
idle figure is not spoiled by playback. While the video runs, page 2 reports
its position and decoded frame count once a second, which shows whether the
engine really played it (a paused or throttled hidden view would not). The
key f makes the video full screen, reported as /fullscreen.
"""

import threading

from harness.proxy import REPORT_HOST, Response, ranged_response

PAGE1_HOST = "www.bilibili.com"
PAGE2_HOST = "v.example.net"
VIDEO_PATH = "/bench/loop.webm"
# The program's own start addresses, which the peers are given too.
PAGE1_ADDRESS = f"http://{PAGE1_HOST}/"
PAGE2_ADDRESS = f"http://{PAGE2_HOST}/player/180795835/?to=38#fr=0005-002f"

_NO_STORE = {"Cache-Control": "no-store"}

PAGE1 = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>bench page 1</title>
<script>addEventListener('load',()=>fetch('http://report.test/load1',{mode:'no-cors',cache:'no-store'}))</script>
</head><body><h1>page 1</h1><p>A small static page.</p></body></html>
"""

PAGE2 = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>bench page 2</title>
<style>body{margin:0;background:#222;color:#eee}</style>
<script>
function report(p){return fetch('http://report.test/'+p,{mode:'no-cors',cache:'no-store'}).catch(function(){});}
addEventListener('load',function(){
  report('load2');
  fetch('http://report.test/go2',{mode:'no-cors',cache:'no-store'}).then(function(){
    var box=document.getElementById('player');
    box.innerHTML='<video autoplay muted loop width="320" height="240" src="%(video)s"></video>';
    var v=box.firstChild;
    v.addEventListener('playing',function(){report('playing?t='+v.currentTime);},{once:true});
    // A key press is a user's gesture, which full screen needs.
    document.addEventListener('keydown',function(e){if(e.key==='f'&&!document.fullscreenElement)v.requestFullscreen();});
    document.addEventListener('fullscreenchange',function(){if(document.fullscreenElement)report('fullscreen');});
    setInterval(function(){
      var q=v.getVideoPlaybackQuality?v.getVideoPlaybackQuality():{};
      report('vt?t='+v.currentTime+'&frames='+(q.totalVideoFrames||0)+'&dropped='+(q.droppedVideoFrames||0)+
             '&paused='+v.paused+'&vis='+document.visibilityState);
    },1000);
  });
});
</script>
</head><body><h1>page 2</h1><div id="player"></div></body></html>
""" % {"video": VIDEO_PATH}

def ranged(data, req, content_type):
    """A full or partial (206) answer for data, as the Range header asks."""
    return ranged_response(data, req, content_type, _NO_STORE)


class Pages:
    """Installs the routes on a RecordingProxy; one gate per run."""

    def __init__(self, proxy, video):
        self.proxy = proxy
        self.video = video
        self._gate = threading.Event()
        self._gate.set()
        self.range_requests = []
        proxy.route(PAGE1_HOST, "/", lambda r: Response.html(PAGE1, headers=dict(_NO_STORE)))
        proxy.route(PAGE2_HOST, "/player/180795835/", lambda r: Response.html(PAGE2, headers=dict(_NO_STORE)))
        proxy.route(PAGE2_HOST, VIDEO_PATH, self._video)
        proxy.route(REPORT_HOST, "/go2", self._hold)
        for host in (PAGE1_HOST, PAGE2_HOST):
            proxy.route(host, "/favicon.ico", Response(status=404, body=b"", content_type="text/plain"))

    def new_run(self):
        """Close the gate for a new run: page 2's video waits until open_gate()."""
        self._gate.set()              # let any late request of the last run go
        self._gate = threading.Event()
        return self._gate

    def open_gate(self):
        self._gate.set()

    def _hold(self, req):
        gate = self._gate
        gate.wait(timeout=180)  # bounded: a forgotten gate frees the thread anyway
        return Response(status=204, content_type="", headers={"Access-Control-Allow-Origin": "*", **_NO_STORE})

    def _video(self, req):
        self.range_requests.append(req.header("Range"))
        return ranged(self.video, req, "video/webm")
