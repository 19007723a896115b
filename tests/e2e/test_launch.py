#!/usr/bin/python3
"""How the program starts: the working directory is the executable's own,
and copies run independently of each other."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import TAB_NAMES, TITLE, close_with_escape  # noqa: E402


class WorkingDirectory(harness.QuendalTestCase):
    def test_current_directory_is_the_executables(self):
        bindir = os.path.dirname(os.path.realpath(self.binary))
        elsewhere = tempfile.mkdtemp(prefix="quendal-cwd-")
        self.addCleanup(os.rmdir, elsewhere)
        parent = os.path.dirname(bindir)
        cases = [
            ("absolute path from a temp dir", self.binary, elsewhere, None),
            ("absolute path from /", self.binary, "/", None),
            ("relative path from the parent dir",
             os.path.join(".", os.path.relpath(self.binary, parent)), parent, None),
            ("bare name found on PATH", os.path.basename(self.binary), elsewhere,
             {"PATH": bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")}),
        ]
        s = self.session()
        for what, command, cwd, env in cases:
            with self.subTest(start=what):
                app = harness.App(s, command, cwd=cwd, env=env, name=what.replace(" ", "-"))
                try:
                    app.wait_window()
                    self.assertEqual(os.path.realpath(app.current_dir()), bindir,
                                     f"started as {command!r} in {cwd}")
                    self.assertEqual(close_with_escape(app), 0)
                finally:
                    app.end()


class TwoCopies(harness.QuendalTestCase):
    def test_two_copies_run_independently(self):
        s = self.session()
        first = self.launch(s, name="first")
        second = self.launch(s, name="second")
        self.assertNotEqual(first.wid, second.wid)
        for app in (first, second):
            with self.subTest(copy=app.name):
                self.assertEqual(app.title, TITLE)
                self.assertEqual(len(app.windows()), 1)
        time.sleep(1.0)
        self.assertTrue(first.alive() and second.alive(),
                        "a second copy must not hand over to the first and quit")
        s.screenshot("two-copies")

        self.assertEqual(close_with_escape(first), 0, "closing the first copy")
        time.sleep(1.0)
        self.assertTrue(second.alive(), "second copy went away with the first")
        self.assertEqual(second.windows(), [second.wid], "second copy lost its window")
        tree = second.look()
        self.assertEqual([t.name for t in tree.page_tabs()], TAB_NAMES)
        self.assertEqual(close_with_escape(second), 0, "closing the second copy")


if __name__ == "__main__":
    harness.main()
