#!/usr/bin/python3
"""A page that cannot load shows the program's own page, which names what went
wrong and retries from its button by keyboard; when the desktop's network
comes back, each view that shows it tries again by itself, hidden or not, and
a view that has since loaded its page is left alone."""

import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import WEB_VIEW_ROLES, close_with_escape, on_screen  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, START_HOST, START_PATH, VIEW_ORIGIN, current_doc, page_requests, wait_beacons)

FAKE_NETWORK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness", "fake_network.py")

# The headlines of the program's own error page, as the page's title.
PROXY_REFUSED = "无法连接到代理服务器"
HOST_NOT_FOUND = "找不到该网站"


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class FakeNetwork:
    """The desktop's network service as GIO's monitor sees it, on the test's bus."""

    def __init__(self, session, state):
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", FAKE_NETWORK, session.bus_address, state], env=session.env(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise AssertionError("the stand-in network service did not start")

    def set(self, state):
        self.proc.stdin.write(state + "\n")
        self.proc.stdin.flush()
        if self.proc.stdout.readline().strip() != "ok":
            raise AssertionError(f"the stand-in network service did not go {state}")

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def document_names(app):
    return sorted(n.name for n in app.look().by_role(*WEB_VIEW_ROLES))


class ErrorPage(harness.QuendalTestCase):
    def launch_offline(self, s, proxy_port, extra=None):
        net = FakeNetwork(s, "down")
        self.addCleanup(net.close)
        proxy = f"http://127.0.0.1:{proxy_port}"
        env = {"http_proxy": proxy, "HTTP_PROXY": proxy, "https_proxy": proxy, "HTTPS_PROXY": proxy,
               "DBUS_SYSTEM_BUS_ADDRESS": s.bus_address, "GIO_USE_NETWORK_MONITOR": "networkmanager"}
        env.update(extra or {})
        app = self.launch(s, env=env)
        return app, net

    def wait_names(self, app, expected, timeout=20):
        names = harness.wait_until(lambda: (lambda n: n if n == expected else None)(document_names(app)), timeout)
        self.assertEqual(names, expected, f"the views' documents: {document_names(app)}\n{app.log_text()[-2000:]}")

    def test_refused_proxy_button_by_keyboard_then_the_network_comes_back(self):
        s = self.session()
        port = free_port()
        app, net = self.launch_offline(s, port)
        # Both views, the hidden one too, show the program's page, not the engine's line.
        self.wait_names(app, [PROXY_REFUSED, PROXY_REFUSED])
        s.screenshot("refused")

        # The proxy answers now, but nobody said the network changed: nothing retries by itself.
        back = harness.RecordingProxy(port)
        self.addCleanup(back.close)
        serve_start_pages(back)
        time.sleep(2.0)
        self.assertEqual(back.requests(lambda r: r.host in START_HOST.values()), [], back.summary())

        # The button, from the keyboard alone: the focus into the page, Tab to the button, Enter.
        app.activate()
        app.click(VIEW_ORIGIN[0] + 20, VIEW_ORIGIN[1] + 560)
        app.key("Tab")
        app.key("Return")
        self.assertTrue(wait_beacons(back, "view1", 1, 20), f"the button did not reload view 1:\n{back.summary()}")
        time.sleep(1.0)
        self.assertEqual(page_requests(back, START_HOST[2], START_PATH[2]), [],
                         "view 2 reloaded with view 1's button")
        doc1 = current_doc(back, "view1", 5)

        # The network comes back: the hidden view retries, the view that loaded its page stays as it is.
        mark = back.mark()
        net.set("up")
        self.assertTrue(wait_beacons(back, "view2", 1, 20, mark),
                        f"hidden view 2 did not retry when the network came back:\n{back.summary()}")
        time.sleep(1.5)
        self.assertEqual(page_requests(back, START_HOST[1], START_PATH[1], mark), [],
                         f"view 1, already on its page, was loaded again:\n{back.summary()}")
        self.assertEqual(current_doc(back, "view1", 5, mark), doc1)
        self.wait_names(app, ["view1", "view2"])

        # Down and up again: neither view shows the error page any more, so nothing reloads.
        mark = back.mark()
        net.set("down")
        net.set("up")
        time.sleep(2.0)
        self.assertEqual(back.since(mark, lambda r: r.host in START_HOST.values()), [], back.summary())
        self.assertEqual(close_with_escape(app), 0)

    def test_unknown_host_and_refused_proxy_each_named(self):
        s = self.session()
        # View 1's host goes straight to a name lookup that fails; view 2 still asks a proxy that refuses.
        app, net = self.launch_offline(s, free_port(), {"no_proxy": START_HOST[1]})
        self.wait_names(app, sorted([HOST_NOT_FOUND, PROXY_REFUSED]))
        s.screenshot("unknown-host")
        shown = on_screen(app, app.look(), *WEB_VIEW_ROLES)
        self.assertEqual([n.name for n in shown], [HOST_NOT_FOUND], "page 1's view on screen")
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
