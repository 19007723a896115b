"""The program under test, started in a Session and watched from outside."""

import os
import subprocess
import time

from . import atspi, procs


class App:
    def __init__(self, session, binary, args=(), cwd=None, env=None, name="quendal"):
        self.session = session
        self.binary = binary
        self.args = list(args)
        self.name = name
        self.wid = None
        self.cwd = cwd or session.home
        safe = "".join(c if c.isalnum() or c in "-_." else "_" for c in name)
        log = os.path.join(session.artifacts, f"{safe}.log")
        n = 1
        while os.path.exists(log):
            n += 1
            log = os.path.join(session.artifacts, f"{safe}-{n}.log")
        self._out = open(log, "wb")
        self.proc = subprocess.Popen(
            [binary, *self.args], cwd=self.cwd, env=session.env(env),
            stdin=subprocess.DEVNULL, stdout=self._out, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.pid = self.proc.pid
        session.apps.append(self)

    # -- life cycle -----------------------------------------------------------

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10.0):
        """Exit status, or None if still running after timeout seconds."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def end(self):
        status = procs.end_popen(self.proc)
        try:
            self._out.close()
        except Exception:
            pass
        return status

    def log_text(self):
        if not self._out.closed:
            self._out.flush()
        try:
            with open(self._out.name, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def current_dir(self):
        return os.readlink(f"/proc/{self.pid}/cwd")

    # -- its windows ------------------------------------------------------------

    def windows(self):
        """Managed, viewable top-level windows that belong to this process."""
        x = self.session.x
        return [w for w in x.client_list() if x.pid(w) == self.pid and x.is_viewable(w)]

    def wait_window(self, timeout=30.0):
        """Wait (bounded) for the program's main window; return its id."""
        def ready():
            if not self.alive():
                return "exited"
            wins = self.windows()
            return wins[0] if wins and self.session.x.title(wins[0]) is not None else None

        w = procs.wait_until(ready, timeout, 0.05)
        if w == "exited":
            raise AssertionError(
                f"{self.name} exited with {self.proc.returncode} before showing a window;"
                f" output:\n{self.log_text()[-3000:]}")
        if not w:
            raise AssertionError(
                f"no window from {self.name} (pid {self.pid}) within {timeout}s;"
                f" managed windows: {[self.session.x.describe(c) for c in self.session.x.client_list()]}")
        self.wid = w
        return w

    @property
    def title(self):
        return self.session.x.title(self.wid)

    @property
    def wm_class(self):
        return self.session.x.wm_class(self.wid)

    def client_geometry(self):
        return self.session.x.client_geometry(self.wid)

    def outer_geometry(self):
        return self.session.x.outer_geometry(self.wid)

    def frame_geometry(self):
        return self.session.x.frame_geometry(self.wid)

    def frame_extents(self):
        return self.session.x.frame_extents(self.wid)

    def allowed_actions(self):
        return self.session.x.allowed_actions(self.wid)

    def normal_hints(self):
        return self.session.x.normal_hints(self.wid)

    def wm_state(self):
        return self.session.x.net_wm_state(self.wid)

    def settled_outer_geometry(self, quiet=0.6, timeout=10.0):
        """Outer geometry once it has stopped changing for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last = self.outer_geometry()
        since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            cur = self.outer_geometry()
            if cur != last:
                last, since = cur, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        return last

    # -- input ----------------------------------------------------------------

    def activate(self, timeout=5.0):
        """Make this window the active, focused one, as a task bar would."""
        x = self.session.x
        if x.active_window() != self.wid:
            x.request_activate(self.wid)
        if not procs.wait_until(lambda: x.active_window() == self.wid, timeout, 0.05):
            raise AssertionError(
                f"window {self.wid:#x} did not become active (active: {x.active_window()})")

    def to_screen(self, cx, cy):
        x, y, _, _ = self.client_geometry()
        return (x + cx, y + cy)

    def click(self, cx, cy, button=1):
        """Click at client-relative coordinates."""
        self.session.click(*self.to_screen(cx, cy), button=button)

    def key(self, *keys):
        self.activate()
        self.session.key(*keys)

    # -- accessibility ----------------------------------------------------------

    def look(self):
        return atspi.look(self.session.env(), self.pid)

    def wait_look(self, predicate, timeout=10.0):
        return atspi.wait_look(self.session.env(), self.pid, predicate, timeout)
