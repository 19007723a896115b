"""unittest glue: the binary under test, artifacts, a session per test, and
the rows of a script's tables, which a test runner may run one at a time."""

import argparse
import os
import re
import shutil
import sys
import unittest

from . import sanitizer
from .app import App
from .session import Session

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))

config = {
    "binary": os.environ.get("QUENDAL_BINARY") or os.path.join(REPO, "build", "quendal"),
    "artifacts": os.environ.get("QUENDAL_E2E_ARTIFACTS"),
    # The same program with handlers bound to its web views' events.
    "probe": os.environ.get("QUENDAL_PROBE") or os.path.join(REPO, "build", "quendal_probe"),
    # The one row of the script's tables to run (see main), or None for all of them.
    "row": None,
}


def artifacts_root():
    if config["artifacts"]:
        return config["artifacts"]
    return os.path.join(os.path.dirname(os.path.abspath(config["binary"])), "e2e-artifacts")


def _slug(text):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", text).strip("_")[:120]


def row_id(name):
    """A row's name as one word that a test runner can name it by."""
    return re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")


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
        if config["row"] is not None:
            # Rows of one test may run side by side, each clearing its own folder.
            test_id += "." + config["row"]
        self.artifact_dir = os.path.join(artifacts_root(), _slug(test_id))
        shutil.rmtree(self.artifact_dir, ignore_errors=True)
        os.makedirs(self.artifact_dir, exist_ok=True)
        self._sessions = 0

    def session(self, screen=(1366, 768), with_browser=True, label=None):
        self._sessions += 1
        sub = label or f"s{self._sessions}"
        s = Session(os.path.join(self.artifact_dir, _slug(sub)), screen=screen,
                    with_browser=with_browser)
        if sanitizer.active():
            # Cleanups run last first: this one reads what the programs said once they have ended.
            self.addCleanup(lambda: [self.assert_no_sanitizer_report(app) for app in s.apps])
        self.addCleanup(s.close)
        return s

    def assert_no_sanitizer_report(self, app):
        report = sanitizer.report_in(app.log_text())
        if report is not None:
            self.fail(f"a sanitizer reported in {app.name}:\n{report}")

    def rows(self, table):
        """The rows of `table` that this run is to run: all of them, or the one main() was asked for."""
        if config["row"] is None:
            return list(table)
        chosen = [row for row in table if row_id(row.name) == config["row"]]
        self.assertEqual(len(chosen), 1, f"row {config['row']} is not in this test's table")
        return chosen

    def launch(self, session, args=(), cwd=None, env=None, name="quendal", wait=True):
        app = App(session, self.binary, args=args, cwd=cwd, env=env, name=name)
        if wait:
            app.wait_window()
            # The program sizes its client once openbox has told it the frame
            # size; tests start from the window as it then stays.
            app.settled_outer_geometry()
        return app


def _test_names(suite):
    """The script's tests as unittest names them on its command line ("Class.test_method")."""
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _test_names(test)
        else:
            yield test.id().removeprefix("__main__.")


def _rows_by_id(tables):
    """Each row's id and the test that runs its table; ids must be unique and not empty."""
    tests = {}
    for test, table in tables.items():
        for row in table:
            rid = row_id(row.name)
            if not rid or rid in tests:
                sys.exit(f"row {row.name!r} has no id of its own ({rid!r})")
            tests[rid] = test
    return tests


def main(tables=None):
    """Runs the script's tests, or those named on the command line as
    "Class.test_method"; --list-tests prints those names. `tables` maps a test
    to the rows it runs through QuendalTestCase.rows(): --list-rows prints
    their ids, and --row ID runs that test with that one row only."""
    ap = argparse.ArgumentParser(add_help=False)
    ap.add_argument("--binary")
    ap.add_argument("--artifacts")
    ap.add_argument("--probe")
    ap.add_argument("--list-rows", action="store_true")
    ap.add_argument("--list-tests", action="store_true")
    ap.add_argument("--row")
    known, rest = ap.parse_known_args()
    if known.list_tests:
        print("\n".join(_test_names(unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"]))))
        return
    tests = _rows_by_id(tables or {})
    if known.list_rows:
        if not tests:
            sys.exit("this script has no tables of rows")
        print("\n".join(tests))
        return
    if known.row is not None:
        if known.row not in tests:
            sys.exit(f"no row {known.row!r} here; the rows are: {', '.join(tests)}")
        config["row"] = known.row
        rest = rest + [tests[known.row]]
    if known.binary:
        config["binary"] = known.binary
    if known.probe:
        config["probe"] = known.probe
    if known.artifacts:
        config["artifacts"] = known.artifacts
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
