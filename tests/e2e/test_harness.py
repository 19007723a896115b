#!/usr/bin/python3
"""The harness checked on its own, without the program: if these fail, the
other end-to-end results cannot be trusted."""

import http.client
import os
import shutil
import subprocess
import sys
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import procs  # noqa: E402
from harness.case import artifacts_root  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


class HarnessCase(unittest.TestCase):
    def session(self, **kw):
        where = os.path.join(artifacts_root(), "harness", self._testMethodName)
        shutil.rmtree(where, ignore_errors=True)
        s = harness.Session(where, **kw)
        self.addCleanup(s.close)
        return s


class SessionLifecycle(HarnessCase):
    def test_desktop_comes_up_isolated_and_goes_away_completely(self):
        s = self.session(screen=(1024, 700))
        self.assertEqual(s.x.screen_size(), (1024, 700))
        self.assertEqual(s.x.wm_name(), "Openbox")

        with open(os.path.join(s.home, "openbox-rc.xml"), encoding="utf-8") as f:
            rc = f.read()
        placement = rc[rc.index("<placement>"):rc.index("</placement>")]
        self.assertIn("<center>no</center>", placement)
        self.assertIn("<policy>Smart</policy>", placement)

        env = s.env()
        real_home = os.path.expanduser("~")
        self.assertNotEqual(env["HOME"], real_home)
        for var in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            with self.subTest(var=var):
                self.assertTrue(env[var].startswith(s.home + os.sep), env[var])
        self.assertTrue(env["XDG_DATA_DIRS"].startswith(s.data_home + ":"))
        self.assertNotIn("XDG_CURRENT_DESKTOP", env)
        self.assertEqual(env["no_proxy"], "")
        self.assertEqual(env["http_proxy"], s.proxy.url)
        self.assertEqual(env["WEBKIT_DISABLE_DMABUF_RENDERER"], "1")

        def bus_id(environment):
            r = subprocess.run(
                ["/usr/bin/python3", "-c",
                 "from gi.repository import Gio;"
                 "c = Gio.bus_get_sync(Gio.BusType.SESSION);"
                 "print(c.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',"
                 " 'org.freedesktop.DBus', 'GetId', None, None, 0, 5000, None).unpack()[0])"],
                env=environment, capture_output=True, text=True, timeout=20)
            return r.returncode, r.stdout.strip(), r.stderr

        rc, ours, err = bus_id(env)
        self.assertEqual(rc, 0, err)
        if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            rc, outer, err = bus_id(dict(os.environ))
            self.assertEqual(rc, 0, err)
            self.assertNotEqual(ours, outer, "session shares the outer session bus")

        # An extra process in the session must be swept up at close.
        stray = subprocess.Popen(["sleep", "600"], env=env, start_new_session=True)
        self.addCleanup(procs.end_popen, stray)
        pids = [s.xvfb.pid, s.openbox.pid, s.bus.pid]
        display, home = s.display, s.home
        s.close()
        self.assertIsNotNone(stray.wait(timeout=5), "stray process outlived the session")
        for pid in pids:
            self.assertFalse(procs.pid_alive(pid), f"pid {pid} outlived the session")
        self.assertEqual(procs.tagged_pids(s.tag), [])
        self.assertFalse(os.path.exists(home))
        self.assertFalse(os.path.exists(f"/tmp/.X{display[1:]}-lock"))


class WindowAndInput(HarnessCase):
    def test_geometry_input_and_accessibility_on_a_plain_window(self):
        s = self.session()
        app = harness.App(s, "/usr/bin/python3", args=[os.path.join(FIXTURES, "tiny_window.py"), "tiny"],
                          name="tiny")
        # App keys windows on the PID, which is python's here.
        wid = app.wait_window()
        self.assertEqual(app.title, "tiny")
        outer = app.settled_outer_geometry()
        # Smart placement without centring puts the first window top-left.
        self.assertEqual(outer[:2], (0, 0), outer)
        self.assertEqual(app.frame_geometry(), outer)
        cx, cy, cw, ch = app.client_geometry()
        left, right, top, bottom = app.frame_extents()
        self.assertEqual((cx - left, cy - top), outer[:2])

        tree = app.wait_look(lambda t: t.by_role("push-button"))
        buttons = [n for n in tree.by_role("push-button") if n.showing]
        self.assertEqual([b.name for b in buttons], ["Press me"], tree.describe())
        app.activate()
        s.click(*buttons[0].center)
        s.click(*buttons[0].center)     # pointer already there: must not hang
        app.key("a")

        def seen():
            return app.log_text().split("\n")

        got = procs.wait_until(lambda: seen().count("clicked") == 2 and "key a" in seen(), 5)
        self.assertTrue(got, f"events seen: {seen()}")
        shot = s.screenshot("tiny")
        self.assertTrue(os.path.getsize(shot) > 0)

        watcher = harness.WindowWatcher(s.display)
        self.addCleanup(watcher.close)
        second = harness.App(s, "/usr/bin/python3",
                             args=[os.path.join(FIXTURES, "tiny_window.py"), "second"], name="second")
        second.wait_window()
        mapped = watcher.watch_for(0.5)
        self.assertIn(second.wid, [int(c["id"], 16) for m in mapped for c in m["clients"]],
                      f"watcher missed the new window: {mapped}")

        s.x.request_close(wid)
        self.assertEqual(app.wait_exit(10), 0)


def fetch(proxy, url, data=None, method=None):
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({"http": proxy.url}))
    req = urllib.request.Request(url, data=data, method=method, headers={"X-Probe": "yes"})
    try:
        with opener.open(req, timeout=10) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


class Proxy(unittest.TestCase):
    def setUp(self):
        self.proxy = harness.RecordingProxy()
        self.addCleanup(self.proxy.close)

    def test_records_and_answers(self):
        p = self.proxy
        p.route("beta.test", "/fixed", harness.Response.html("<title>fixed</title>", status=201))
        p.route("beta.test", None, "<title>any beta</title>")
        p.handler = lambda r: harness.Response(status=418, body=b"tea") if r.path == "/tea" else None
        cases = [
            # (method, url, body, status, text in answer)
            ("GET", "http://alpha.test/one?x=1", None, 200, "<title>alpha.test</title>"),
            ("GET", "http://beta.test/fixed", None, 201, "fixed"),
            ("GET", "http://beta.test/other", None, 200, "any beta"),
            ("GET", "http://gamma.test/tea", None, 418, "tea"),
            ("POST", "http://report.test/beacon", b'{"ev":"load"}', 204, ""),
        ]
        for method, url, body, status, text in cases:
            with self.subTest(url=url):
                got_status, got_text = fetch(p, url, data=body, method=method)
                self.assertEqual(got_status, status)
                self.assertIn(text, got_text)
        log = p.requests()
        self.assertEqual([r.url for r in log], [c[1] for c in cases])
        self.assertEqual([r.seq for r in log], list(range(len(cases))))
        self.assertEqual([r.target for r in log], [c[1] for c in cases],
                         "targets should be the absolute URLs the client sent")
        self.assertTrue(all(a.time <= b.time for a, b in zip(log, log[1:])))
        self.assertEqual(log[0].header("x-probe"), "yes")
        self.assertEqual(log[0].query, {"x": ["1"]})
        self.assertEqual([r.body for r in p.reports()], [b'{"ev":"load"}'])

    def test_tunnels_are_recorded_and_refused(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.proxy.port, timeout=10)
        conn.set_tunnel("secure.test", 443)
        with self.assertRaises(OSError) as ctx:
            conn.request("GET", "/")
        conn.close()
        self.assertIn("403", str(ctx.exception))
        r = self.proxy.wait_for(lambda r: r.method == "CONNECT", timeout=5)
        self.assertIsNotNone(r)
        self.assertEqual(r.target, "secure.test:443")
        self.assertEqual(r.host, "secure.test")

    def test_bodies_of_pieces_with_and_without_a_length(self):
        pieces = [b"<p>one</p>", b"", b"<p>two</p>" * 500, b"<p>three</p>"]
        whole = b"".join(pieces)
        cases = [
            # (name, response fields, Content-Length, Transfer-Encoding, connection closed after it)
            ("announced", {"length": len(whole)}, str(len(whole)), None, False),
            ("chunked", {}, None, "chunked", False),
            ("until close", {"until_close": True}, None, None, True),
        ]
        for name, fields, length, coding, closed in cases:
            with self.subTest(body=name):
                self.proxy.route("pieces.test", "/" + name.replace(" ", "-"),
                                 lambda req, fields=fields: harness.Response(body=iter(pieces), **fields))
                conn = http.client.HTTPConnection("127.0.0.1", self.proxy.port, timeout=10)
                try:
                    conn.request("GET", "http://pieces.test/" + name.replace(" ", "-"))
                    r = conn.getresponse()
                    self.assertEqual(r.getheader("Content-Length"), length)
                    self.assertEqual(r.getheader("Transfer-Encoding"), coding)
                    self.assertEqual(r.read(), whole)
                    self.assertEqual(r.will_close, closed)
                finally:
                    conn.close()

    def test_wait_for_is_bounded(self):
        t0 = time.monotonic()
        self.assertIsNone(self.proxy.wait_for(lambda r: True, timeout=0.5))
        self.assertLess(time.monotonic() - t0, 2.0)
        fetch(self.proxy, "http://late.test/")
        mark = self.proxy.mark()
        self.assertIsNone(self.proxy.wait_for(lambda r: r.host == "late.test", 0.3, after=mark))
        self.assertIsNotNone(self.proxy.wait_for(lambda r: r.host == "late.test", 0.3))


class Browser(HarnessCase):
    def open_uri(self, s, uri):
        return subprocess.run(["/usr/bin/python3", os.path.join(FIXTURES, "open_uri.py"), uri],
                              env=s.env(), capture_output=True, text=True, timeout=20)

    def test_recorder_is_the_default_browser_and_can_be_removed(self):
        s = self.session()
        r = self.open_uri(s, "http://one.test/a?b=c")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(s.browser.wait_for(lambda c: len(c) >= 1), ["http://one.test/a?b=c"])
        r = self.open_uri(s, "https://two.test/")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(s.browser.wait_for(lambda c: len(c) >= 2),
                         ["http://one.test/a?b=c", "https://two.test/"])

        s.browser.remove()
        r = self.open_uri(s, "http://three.test/")
        self.assertNotEqual(r.returncode, 0, "with no browser registered, opening must fail")
        time.sleep(0.5)
        self.assertEqual(len(s.browser.calls()), 2)

        s.browser.install()
        self.assertEqual(self.open_uri(s, "http://four.test/").returncode, 0)
        self.assertEqual(s.browser.wait_for(lambda c: len(c) >= 3)[-1], "http://four.test/")

    def test_session_without_browser_has_none(self):
        s = self.session(with_browser=False)
        r = self.open_uri(s, "http://one.test/")
        self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
        time.sleep(0.5)
        self.assertEqual(s.browser.calls(), [])


if __name__ == "__main__":
    harness.main()
