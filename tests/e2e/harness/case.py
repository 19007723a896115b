"""unittest glue: the binary under test, artifacts, a session per test."""

import argparse
import os
import re
import shutil
import sys
import unittest

from .app import App
from .session import Session

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))

config = {
    "binary": os.environ.get("QUENDAL_BINARY") or os.path.join(REPO, "build", "quendal"),
    "artifacts": os.environ.get("QUENDAL_E2E_ARTIFACTS"),
    # The same program with handlers bound to its web views' events.
    "probe": os.environ.get("QUENDAL_PROBE") or os.path.join(REPO, "build", "quendal_probe"),
}


def artifacts_root():
    if config["artifacts"]:
        return config["artifacts"]
    return os.path.join(os.path.dirname(os.path.abspath(config["binary"])), "e2e-artifacts")


def _slug(text):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", text).strip("_")[:120]


class QuendalTestCase(unittest.TestCase):
    """Each test gets fresh sessions through self.session(); all end with it."""

    def setUp(self):
        binary = config["binary"]
        if not (os.path.isfile(binary) and os.access(binary, os.X_OK)):
            self.fail(f"program under test not found or not executable: {binary}")
        self.binary = os.path.abspath(binary)
        test_id = self.id()
        if test_id.startswith("__main__."):
            module = os.path.splitext(os.path.basename(sys.modules["__main__"].__file__))[0]
            test_id = module + test_id[len("__main__"):]
        self.artifact_dir = os.path.join(artifacts_root(), _slug(test_id))
        shutil.rmtree(self.artifact_dir, ignore_errors=True)
        os.makedirs(self.artifact_dir, exist_ok=True)
        self._sessions = 0

    def session(self, screen=(1366, 768), with_browser=True, label=None):
        self._sessions += 1
        sub = label or f"s{self._sessions}"
        s = Session(os.path.join(self.artifact_dir, _slug(sub)), screen=screen,
                    with_browser=with_browser)
        self.addCleanup(s.close)
        return s

    def launch(self, session, args=(), cwd=None, env=None, name="quendal", wait=True):
        app = App(session, self.binary, args=args, cwd=cwd, env=env, name=name)
        if wait:
            app.wait_window()
            # The program sizes its client once openbox has told it the frame
            # size; tests start from the window as it then stays.
            app.settled_outer_geometry()
        return app


def main():
    ap = argparse.ArgumentParser(add_help=False)
    ap.add_argument("--binary")
    ap.add_argument("--artifacts")
    ap.add_argument("--probe")
    known, rest = ap.parse_known_args()
    if known.binary:
        config["binary"] = known.binary
    if known.probe:
        config["probe"] = known.probe
    if known.artifacts:
        config["artifacts"] = known.artifacts
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
