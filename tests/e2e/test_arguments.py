#!/usr/bin/python3
"""Command-line arguments, including ones GTK and GApplication would act on,
change nothing about the program."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import TAB_NAMES, TITLE, close_with_escape, selected_tabs  # noqa: E402


def observe(app):
    """What a person would notice right after start-up."""
    tree = app.wait_look(lambda t: len(t.page_tabs()) >= 3)
    return {
        "title": app.title,
        "class": app.wm_class,
        "outer": app.settled_outer_geometry(),
        "windows": len(app.windows()),
        "tabs": [t.name for t in tree.page_tabs()],
        "selected": selected_tabs(tree),
    }


class Arguments(harness.QuendalTestCase):
    CASES = [
        ["--help"],
        ["--version"],
        ["-h", "-v", "-x"],
        ["http://arg-url.test/page"],
        ["/nonexistent/dir/file.txt", "second", "第三"],
        # Options GTK and GApplication would act on if handed argv.
        ["--display=:4711"],
        ["--class=other", "--name=other"],
        ["--gapplication-service"],
        ["--", "-"],
    ]

    def test_arguments_change_nothing(self):
        s = self.session()
        base = self.launch(s, name="no-args")
        expected = observe(base)
        self.assertEqual(expected["title"], TITLE)
        self.assertEqual(expected["tabs"], TAB_NAMES)
        self.assertEqual(close_with_escape(base), 0)

        for args in self.CASES:
            with self.subTest(args=args):
                app = self.launch(s, args=args, name="args-" + str(self.CASES.index(args)))
                try:
                    self.assertEqual(observe(app), expected)
                    self.assertEqual(close_with_escape(app), 0)
                finally:
                    app.end()
        asked = [r.url for r in s.proxy.requests() if "arg-url.test" in r.url]
        self.assertEqual(asked, [], "a URL argument was loaded")


if __name__ == "__main__":
    harness.main()
