"""One isolated desktop for one test: X server, window manager, session bus,
a throw-away home, a recording proxy and (optionally) a recording browser.

Nothing here touches the real HOME or display. Every process is started with
a per-session tag in its environment and ended by PID in close().
"""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import uuid

from . import procs
from .browser import RecordingBrowser, hide_system_browsers
from .proxy import RecordingProxy
from .xutil import XConn

OPENBOX_RC = "/etc/xdg/openbox/rc.xml"

# Variables from the outer environment that would let a test leak into the
# real desktop or change how the program behaves.
_DROP = re.compile(
    r"^(DISPLAY|WAYLAND_DISPLAY|XAUTHORITY|DBUS_SESSION_BUS_ADDRESS|AT_SPI_BUS_ADDRESS|"
    r"XDG_.*|DESKTOP_SESSION|GNOME_.*|KDE_.*|SESSION_MANAGER|NO_AT_BRIDGE|GTK_MODULES|"
    r"GTK_THEME|GDK_.*|WEBKIT_.*|(?i:[a-z]+_proxy)|BROWSER)$")


class StartupError(RuntimeError):
    pass


def _read_line_from_fd(fd, timeout, what, proc):
    """Read one line a child writes to fd, within timeout seconds."""
    buf = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in buf:
        left = deadline - time.monotonic()
        if left <= 0:
            raise StartupError(f"{what} did not report within {timeout}s")
        r, _, _ = select.select([fd], [], [], min(left, 0.2))
        if r:
            chunk = os.read(fd, 256)
            if not chunk:
                break
            buf += chunk
        elif proc.poll() is not None:
            raise StartupError(f"{what} exited with {proc.returncode} before reporting")
    line = buf.split(b"\n", 1)[0].decode().strip()
    if not line:
        raise StartupError(f"{what} closed its report pipe without a line")
    return line


def openbox_config_text():
    """openbox's own rc.xml with centring of new windows turned off.

    The program places itself; with <center>yes</center> openbox would move
    any window it considers unplaced, hiding whether the program did its job."""
    with open(OPENBOX_RC, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<placement>(.*?)</placement>", text, re.S)
    if not m:
        raise StartupError(f"no <placement> section in {OPENBOX_RC}")
    section = m.group(1)
    if not re.search(r"<policy>\s*Smart\s*</policy>", section):
        raise StartupError(f"{OPENBOX_RC}: placement policy is not Smart")
    new, n = re.subn(r"<center>\s*yes\s*</center>", "<center>no</center>", section)
    if n != 1:
        raise StartupError(f"{OPENBOX_RC}: expected one <center>yes</center> in <placement>")
    return text[:m.start(1)] + new + text[m.end(1):]


class Session:
    def __init__(self, artifacts, screen=(1366, 768), with_browser=True):
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)
        self.screen = tuple(screen)
        self.tag = uuid.uuid4().hex
        self.apps = []
        self._closed = False
        self._shots = 0
        self.xvfb = self.openbox = self.bus = None
        self.x = None
        self.proxy = None
        self.display = None
        self.bus_address = None

        self.home = tempfile.mkdtemp(prefix="quendal-e2e-")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.config_home = os.path.join(self.home, ".config")
        self.cache_home = os.path.join(self.home, ".cache")
        self.state_home = os.path.join(self.home, ".local", "state")
        self.runtime_dir = os.path.join(self.home, "run")
        for d in (self.data_home, self.config_home, self.cache_home, self.state_home,
                  os.path.join(self.data_home, "applications")):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)

        try:
            self.proxy = RecordingProxy()
            hide_system_browsers(self.data_home)
            self.browser = RecordingBrowser(self.home, self.data_home, self.config_home)
            if with_browser:
                self.browser.install()
            self._start_xvfb()
            self._start_openbox()
            self._start_bus()
        except BaseException:
            self.close()
            raise

    # -- environment --------------------------------------------------------

    def env(self, extra=None):
        """Environment for anything that runs inside this session."""
        env = {k: v for k, v in os.environ.items() if not _DROP.match(k)}
        env.update({
            procs.TAG_VAR: self.tag,
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_STATE_HOME": self.state_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            # Our own dirs first; /usr/share for schemas, icons and MIME data.
            # No system directory registers a web browser on these machines.
            "XDG_DATA_DIRS": f"{self.data_home}:/usr/share",
            "XDG_CONFIG_DIRS": self.config_home,
            "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            "LANG": os.environ.get("LANG") or "C.UTF-8",
        })
        if self.proxy is not None:
            env.update({
                "http_proxy": self.proxy.url,
                "https_proxy": self.proxy.url,
                "HTTP_PROXY": self.proxy.url,
                "HTTPS_PROXY": self.proxy.url,
                "no_proxy": "",
            })
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        if extra:
            for k, v in extra.items():
                if v is None:
                    env.pop(k, None)
                else:
                    env[k] = v
        return env

    def _log(self, name):
        return open(os.path.join(self.artifacts, name), "ab")

    # -- the pieces ---------------------------------------------------------

    def _start_xvfb(self):
        r, w = os.pipe()
        w_, h_ = self.screen
        try:
            with self._log("xvfb.log") as log:
                self.xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{w_}x{h_}x24",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=[w], env=self.env(), stdin=subprocess.DEVNULL,
                    stdout=log, stderr=log)
            os.close(w)
            w = None
            num = _read_line_from_fd(r, 15, "Xvfb", self.xvfb)
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        self.display = f":{int(num)}"
        self.x = procs.wait_until(self._try_connect, 10, 0.1)
        if not self.x:
            raise StartupError(f"cannot connect to Xvfb on {self.display}")
        if self.x.screen_size() != self.screen:
            raise StartupError(f"Xvfb screen is {self.x.screen_size()}, asked for {self.screen}")

    def _try_connect(self):
        try:
            return XConn(self.display)
        except Exception:
            return None

    def _start_openbox(self):
        rc = os.path.join(self.home, "openbox-rc.xml")
        with open(rc, "w", encoding="utf-8") as f:
            f.write(openbox_config_text())
        with self._log("openbox.log") as log:
            self.openbox = subprocess.Popen(
                ["openbox", "--config-file", rc, "--sm-disable"],
                env=self.env(), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        if not procs.wait_until(self.x.supporting_wm, 15, 0.05):
            raise StartupError(
                f"openbox did not take the screen (exit status {self.openbox.poll()})")

    def _start_bus(self):
        sock = os.path.join(self.runtime_dir, "bus")
        r, w = os.pipe()
        try:
            with self._log("dbus.log") as log:
                self.bus = subprocess.Popen(
                    ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                     f"--address=unix:path={sock}", f"--print-address={w}"],
                    pass_fds=[w], env=self.env(), stdin=subprocess.DEVNULL,
                    stdout=log, stderr=log)
            os.close(w)
            w = None
            self.bus_address = _read_line_from_fd(r, 15, "dbus-daemon", self.bus)
        finally:
            os.close(r)
            if w is not None:
                os.close(w)

    # -- things tests use ---------------------------------------------------

    def screenshot(self, name=None):
        """Save the whole screen as a PNG in the artifacts dir; return its path."""
        self._shots += 1
        name = name or f"screen-{self._shots:02d}"
        path = os.path.join(self.artifacts, f"{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env(),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=30, check=True)
        return path

    def xdotool(self, *args, timeout=10):
        from .xutil import run_xdotool
        return run_xdotool(self.display, *args, timeout=timeout)

    def pointer(self):
        p = self.x.root.query_pointer()
        return (p.root_x, p.root_y)

    def move_pointer(self, x, y, timeout=5.0):
        """Move the real pointer and wait until the server has it there."""
        x, y = int(x), int(y)
        if self.pointer() != (x, y):
            self.xdotool("mousemove", x, y)
            if not procs.wait_until(lambda: self.pointer() == (x, y), timeout, 0.02):
                raise AssertionError(f"pointer did not reach {(x, y)}, is at {self.pointer()}")

    def click(self, x, y, button=1, repeat=1):
        """Real pointer click at screen coordinates."""
        self.move_pointer(x, y)
        args = ["click"]
        if repeat > 1:
            args += ["--repeat", repeat, "--delay", 80]
        self.xdotool(*args, button)

    def key(self, *keys):
        """Real key presses (XTEST), delivered to whatever has the focus."""
        self.xdotool("key", "--delay", 60, *keys)

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self.x is not None and self.xvfb is not None and self.xvfb.poll() is None:
            try:
                self.screenshot("final")
            except Exception:
                pass
        for app in self.apps:
            app.end()
        procs.end_popen(self.bus)
        procs.sweep_tagged(self.tag)
        if self.x is not None:
            self.x.close()
        procs.end_popen(self.openbox)
        procs.end_popen(self.xvfb)
        procs.sweep_tagged(self.tag, grace=1.0)
        if self.proxy is not None:
            try:
                self.proxy.dump(os.path.join(self.artifacts, "proxy-log.json"))
            finally:
                self.proxy.close()
        shutil.rmtree(self.home, ignore_errors=True)
