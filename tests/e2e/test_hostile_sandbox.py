#!/usr/bin/python3
"""Where the sandbox's tools can run, every web process of the program runs
inside it: under bwrap, in namespaces of its own, with a seccomp filter. That
holds for a web process started later too, after a crash."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from hostile_fixtures import (  # noqa: E402
    QUIET, HostileCase, kill, page, serve_pages, stat, status_field, web_processes)

BWRAP = "/usr/bin/bwrap"
DBUS_PROXY = "/usr/bin/xdg-dbus-proxy"
OWN_NAMESPACES = ("net", "pid", "mnt")
SECCOMP_FILTER = "2"


def sandbox_unavailable():
    """Why the sandbox cannot run on this machine, or None if it can."""
    for tool in (BWRAP, DBUS_PROXY):
        if not os.access(tool, os.X_OK):
            return f"{tool} is not installed"
    try:
        r = subprocess.run([BWRAP, "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent",
                            "/bin/true"], capture_output=True, text=True, timeout=20,
                           stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return "a trial run of bwrap did not finish"
    if r.returncode != 0:
        return f"a trial run of bwrap failed ({r.returncode}): {r.stderr.strip()}"
    return None


def ancestors(pid, stop):
    """comm of each ancestor of pid, nearest first, up to (not including) stop."""
    out = []
    for _ in range(32):
        st = stat(pid)
        if st is None or st["ppid"] in (0, stop):
            break
        pid = st["ppid"]
        parent = stat(pid)
        out.append(parent["comm"] if parent else "?")
    return out


def namespaces(pid):
    out = {}
    for ns in OWN_NAMESPACES:
        try:
            out[ns] = os.readlink(f"/proc/{pid}/ns/{ns}")
        except OSError as e:
            out[ns] = f"unreadable: {e.strerror}"
    return out


LOADED = page("sandboxed", "<h1>sandboxed</h1>")


class Sandbox(HostileCase):
    def test_web_processes_run_in_the_sandbox(self):
        why_not = sandbox_unavailable()
        run = self.start("sandbox", serve_pages({"/": LOADED}), QUIET)
        app = run.app
        self.assertIsNotNone(run.wait_report("loaded", 20),
                             "page 1 did not load:\n" + run.summary())
        if why_not:
            # The program must run without it: both views still load their pages.
            self.assertTrue(run.proxy.wait_for(lambda r: r.host == "v.example.net", 10),
                            "page 2 was never asked for")
            self.assertTrue(app.alive())
            self.skipTest(f"the sandbox cannot run here ({why_not}); the program ran without it"
                          " and loaded its pages")

        ours = namespaces(os.getpid())

        def check_all(when):
            webs = web_processes(app)
            self.assertGreaterEqual(len(webs), 2, f"{when}: one web process per view expected,"
                                    f" found {webs}")
            for pid in webs:
                with self.subTest(when=when, pid=pid):
                    chain = ancestors(pid, app.pid)
                    self.assertIn("bwrap", chain, f"web process {pid} is not under bwrap: {chain}")
                    theirs = namespaces(pid)
                    for ns in OWN_NAMESPACES:
                        self.assertNotEqual(theirs[ns], ours[ns],
                                            f"web process {pid} shares the {ns} namespace")
                    self.assertEqual(status_field(pid, "Seccomp"), SECCOMP_FILTER,
                                     f"web process {pid} has no seccomp filter")
            return webs

        first = check_all("at start")
        # A web process started later, for the reload after a crash, is sandboxed too.
        victim = first[0]
        mark = run.proxy.mark()
        kill(victim)
        self.assertTrue(harness.wait_until(
            lambda: victim not in web_processes(app) and len(web_processes(app)) >= len(first),
            15, 0.2), f"no new web process after {victim} was killed: {web_processes(app)}")
        self.assertIsNotNone(run.proxy.wait_for(
            lambda r: r.host in ("www.bilibili.com", "v.example.net"), 10, mark),
            "the crashed view did not load its page again")
        time.sleep(1.0)
        later = check_all("after a crash")
        self.assertTrue(set(later) - set(first), "no web process was started after the crash")
        self.assert_still_standing(run, heartbeat=False)


if __name__ == "__main__":
    harness.main()
