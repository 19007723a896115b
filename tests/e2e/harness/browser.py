"""A stand-in default web browser that only writes down what it was asked to open.

It is registered the way a desktop registers a browser: a .desktop file in
$XDG_DATA_HOME/applications handling the http and https schemes, and a
[Default Applications] entry in $XDG_CONFIG_HOME/mimeapps.list.

The machine's own browsers are masked in the session (a Hidden entry of the
same name in $XDG_DATA_HOME/applications), so that with the recorder removed
nothing at all handles web addresses, whatever is installed.
"""

import glob
import os
import time

DESKTOP_ID = "quendal-rec.desktop"
SYSTEM_APPLICATIONS = ("/usr/share/applications", "/usr/local/share/applications")
WEB_SCHEMES = ("x-scheme-handler/http", "x-scheme-handler/https")


def hide_system_browsers(data_home):
    """Mask every installed program that would open http or https addresses."""
    masks = os.path.join(data_home, "applications")
    os.makedirs(masks, exist_ok=True)
    for folder in SYSTEM_APPLICATIONS:
        for path in glob.glob(os.path.join(folder, "**", "*.desktop"), recursive=True):
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                continue
            if not any(scheme in text for scheme in WEB_SCHEMES):
                continue
            # A desktop file's id is its path below applications/, '/' as '-'.
            desktop_id = os.path.relpath(path, folder).replace(os.sep, "-")
            if desktop_id == DESKTOP_ID:
                continue
            with open(os.path.join(masks, desktop_id), "w", encoding="utf-8") as f:
                f.write("[Desktop Entry]\nType=Application\nName=masked\nHidden=true\n")

_RECORDER = """#!/usr/bin/python3
import fcntl, sys
with open({log!r}, "a", encoding="utf-8") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    for arg in sys.argv[1:]:
        f.write(arg + "\\n")
"""


class RecordingBrowser:
    def __init__(self, home, data_home, config_home):
        self.log_path = os.path.join(home, "browser-calls.log")
        self.script = os.path.join(home, "bin", "quendal-rec.py")
        self.desktop_file = os.path.join(data_home, "applications", DESKTOP_ID)
        self.mimeapps = os.path.join(config_home, "mimeapps.list")
        os.makedirs(os.path.dirname(self.script), exist_ok=True)
        with open(self.script, "w") as f:
            f.write(_RECORDER.format(log=self.log_path))
        os.chmod(self.script, 0o755)
        open(self.log_path, "a").close()
        self.installed = False

    def install(self):
        os.makedirs(os.path.dirname(self.desktop_file), exist_ok=True)
        with open(self.desktop_file, "w") as f:
            f.write(
                "[Desktop Entry]\n"
                "Type=Application\n"
                "Name=Recording Browser\n"
                f"Exec=/usr/bin/python3 {self.script} %u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
                "NoDisplay=true\n")
        with open(self.mimeapps, "w") as f:
            f.write(
                "[Default Applications]\n"
                f"x-scheme-handler/http={DESKTOP_ID}\n"
                f"x-scheme-handler/https={DESKTOP_ID}\n")
        self.installed = True

    def remove(self):
        for p in (self.desktop_file, self.mimeapps):
            try:
                os.unlink(p)
            except FileNotFoundError:
                pass
        self.installed = False

    def calls(self):
        """Every argument the browser was started with, in order."""
        with open(self.log_path, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]

    def wait_for(self, predicate, timeout=10.0):
        """Wait until predicate(calls()) is true; return the calls seen."""
        deadline = time.monotonic() + timeout
        while True:
            calls = self.calls()
            if predicate(calls) or time.monotonic() >= deadline:
                return calls
            time.sleep(0.05)
