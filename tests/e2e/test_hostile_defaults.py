#!/usr/bin/python3
"""Engine defaults the program relies on and keeps as they are: an http page
cannot read local files, permission requests are denied, and a refused TLS
tunnel is a failed load, not a prompt. (Popups without a user action and
custom schemes are rows of the hostile-page table.)"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from hostile_fixtures import (  # noqa: E402
    BIG, PAGE1_HOST, PAGE1_MIDDLE, HostileCase, Row, dumps, page, serve_pages, view1_document)

# --- local files ----------------------------------------------------------------

SECRET_NAME = "quendal-secret.txt"


def file_probe(urls):
    """Tries every way a page has to read each file URL and reports what it got."""
    return page("file probe", f"""
<a id='l' href='{urls[-1]}' style='{BIG}'>local file</a>
{''.join(f"<iframe id='f{i}' src='{u}' style='width:1px;height:1px'></iframe>" for i, u in enumerate(urls))}
""", f"""
var urls = {json.dumps(urls)}, tick = 0;
setInterval(function () {{ rep('tick', tick++); }}, 250);
addEventListener('load', function () {{
  document.getElementById('l').addEventListener('click', function () {{ repSync('clicked', 1); }});
  urls.forEach(function (u, i) {{
    fetch(u).then(function (r) {{ return r.text(); }}).then(
      function (t) {{ rep('fetch', JSON.stringify({{url: u, got: t}})); }},
      function (e) {{ rep('fetch', JSON.stringify({{url: u, error: e.name + ': ' + e.message}})); }});
    var x = new XMLHttpRequest();
    try {{
      x.open('GET', u, false); x.send();
      rep('xhr', JSON.stringify({{url: u, status: x.status, got: x.responseText}}));
    }} catch (e) {{ rep('xhr', JSON.stringify({{url: u, error: e.name + ': ' + e.message}})); }}
    setTimeout(function () {{
      var f = document.getElementById('f' + i), seen;
      try {{
        var d = f.contentDocument;
        seen = d === null ? {{document: null}} : {{document: d.URL, got: d.documentElement.innerText}};
      }} catch (e) {{ seen = {{error: e.name}}; }}
      seen.url = u;
      rep('iframe', JSON.stringify(seen));
    }}, 1500);
  }});
}});
""")


def act_file_urls(case, run):
    s, app = run.session, run.app
    reports = {}
    n = len(run.state["urls"])
    for kind in ("fetch", "xhr", "iframe"):
        got = harness.wait_until(lambda: len(run.reports(kind)) >= n and run.reports(kind), 15, 0.1)
        case.assertTrue(got, f"the page did not report its {kind} tries:\n" + run.summary())
        reports[kind] = [json.loads(v) for v in got]
    run.notes.append("what the page saw: " + dumps(reports))
    for kind, seen in reports.items():
        for r in seen:
            with case.subTest(read=kind, url=r["url"]):
                if kind == "iframe":
                    case.assertNotIn("got", r, f"the page read a local file through a frame: {r}")
                elif kind == "xhr":
                    case.assertTrue("error" in r or (r["status"] == 0 and r["got"] == ""),
                                    f"a synchronous request read a local file: {r}")
                else:
                    case.assertIn("error", r, f"fetch read a local file: {r}")

    # A click on a link to a local file leaves the page where it is.
    app.activate()
    app.click(*PAGE1_MIDDLE)
    case.assertIsNotNone(run.wait_report("clicked", 5), "the click did not reach the link")
    clicked = time.monotonic()
    time.sleep(3.0)
    ticks = [r for r in run.proxy.reports() if r.path == "/tick" and r.time > clicked + 1.0]
    case.assertTrue(ticks, "the page stopped after the click on a file:// link: it was replaced")
    doc = view1_document(app)
    case.assertEqual(doc.name if doc else None, "file probe")

    leaked = [r for r in run.proxy.requests()
              if any(secret in r.url or secret.encode() in r.body for secret in run.state["secrets"])]
    case.assertEqual([r.url for r in leaked], [], "a local file's contents reached the network")
    s.screenshot("after-file-link")


# --- permissions ------------------------------------------------------------------

PERMISSION_PROBE = """
function probe(done) {
  var out = {secure: window.isSecureContext}, left = 3;
  function got(k, v) { if (!(k in out)) { out[k] = v; if (--left == 0) done(out); } }
  setTimeout(function () { ['geolocation', 'notification', 'media'].forEach(function (k) {
    got(k, 'no answer'); }); }, 5000);
  if (navigator.geolocation)
    navigator.geolocation.getCurrentPosition(function () { got('geolocation', 'granted'); },
                                             function (e) { got('geolocation', 'error ' + e.code); });
  else got('geolocation', 'missing');
  if (window.Notification && Notification.requestPermission)
    Promise.resolve(Notification.requestPermission()).then(
      function (r) { got('notification', r); },
      function (e) { got('notification', 'rejected ' + e.name); });
  else got('notification', 'missing');
  if (navigator.mediaDevices && navigator.mediaDevices.getUserMedia)
    navigator.mediaDevices.getUserMedia({audio: true, video: true}).then(
      function () { got('media', 'granted'); }, function (e) { got('media', 'rejected ' + e.name); });
  else got('media', 'missing');
}
"""


def permission_page(next_url):
    go_on = f"location = '{next_url}';" if next_url else ""
    return page("permissions", f"<button id='b' style='{BIG}'>ask</button>", PERMISSION_PROBE + f"""
addEventListener('load', function () {{
  document.getElementById('b').addEventListener('click', function () {{
    probe(function (out) {{ repSync('permissions', JSON.stringify(out)); {go_on} }});
  }});
}});
""")


def serve_permissions(run, req):
    secure_host = "127.0.0.1"
    if req.host == PAGE1_HOST and req.path == "/":
        # http://127.0.0.1 is a secure context, where the engine really asks.
        return permission_page(f"http://{secure_host}:{run.proxy.port}/permissions")
    if req.host == secure_host and req.path == "/permissions":
        return permission_page(None)
    return None


def act_permissions(case, run):
    app = run.app
    seen = {}
    for where in ("http page", "secure context"):
        loaded = run.wait_report_req("loaded", 15, run.state.get("mark", 0))
        case.assertIsNotNone(loaded, f"the {where} did not load:\n" + run.summary())
        time.sleep(0.3)
        app.activate()
        app.click(*PAGE1_MIDDLE)          # a user's click, so nothing is refused for want of one
        r = run.wait_report_req("permissions", 10, loaded.seq)
        case.assertIsNotNone(r, f"the {where} did not report its requests:\n" + run.summary())
        seen[where] = json.loads(r.query["v"][0])
        run.state["mark"] = r.seq + 1
    run.notes.append("what the pages saw: " + dumps(seen))
    case.assertFalse(seen["http page"]["secure"])
    case.assertTrue(seen["secure context"]["secure"], "http://127.0.0.1 was not a secure context")
    for where, out in seen.items():
        with case.subTest(where=where):
            case.assertIn(out["geolocation"], ("error 1", "missing"))
            case.assertIn(out["notification"], ("denied", "default", "missing"))
            case.assertTrue(out["media"] == "missing" or out["media"].startswith("rejected"),
                            out["media"])
    secure = seen["secure context"]
    case.assertEqual(secure["geolocation"], "error 1", "PERMISSION_DENIED expected")
    case.assertNotEqual(secure["notification"], "missing")
    case.assertNotEqual(secure["media"], "missing")


# --- TLS -------------------------------------------------------------------------

TLS_PAGE = page("before tls", "<h1>before tls</h1>", """
addEventListener('load', function () { setTimeout(function () {
  repSync('leaving', 1);
  location = 'https://secure.example.com/';
}, 300); });
""")


def act_refused_tunnel(case, run):
    case.assertIsNotNone(run.wait_report("leaving", 15), run.summary())
    tunnel = run.proxy.wait_for(lambda r: r.method == "CONNECT", 10)
    case.assertIsNotNone(tunnel, "the https address was never asked for")
    case.assertEqual(tunnel.target, "secure.example.com:443")
    time.sleep(3.0)                       # a prompt or a second window would be up by now
    doc = view1_document(run.app)
    case.assertIsNotNone(doc, "view 1 shows no document after the failed load")
    case.assertNotIn("secure.example.com", doc.name)
    run.notes.append(f"after the refused tunnel view 1 shows {doc.name!r}")
    run.session.screenshot("after-refused-tunnel")


class EngineDefaults(HostileCase):
    def test_local_files_stay_out_of_reach(self):
        def prepare(run):
            token = os.urandom(12).hex()
            path = os.path.join(run.session.home, SECRET_NAME)
            with open(path, "w") as f:
                f.write(token + "\n")
            run.state["secrets"] = [token]
            try:
                with open("/etc/hostname") as f:
                    name = f.read().strip()
                if len(name) >= 6:
                    run.state["secrets"].append(name)
            except OSError:
                pass
            run.state["urls"] = ["file:///etc/hostname", "file://" + path]

        def serve(run, req):
            if req.host == PAGE1_HOST and req.path == "/":
                return file_probe(run.state["urls"])
            return None

        self.run_table([Row("file:// from an http page", serve, act_file_urls, prepare=prepare)])

    def test_permission_requests_are_denied(self):
        self.run_table([Row("geolocation, notifications, camera and microphone",
                            serve_permissions, act_permissions)])

    def test_refused_tls_tunnel_is_a_failed_load(self):
        self.run_table([Row("https through a refused tunnel", serve_pages({"/": TLS_PAGE}),
                            act_refused_tunnel)])


if __name__ == "__main__":
    harness.main()
