#!/usr/bin/python3
"""Without its web module the program cannot make its start window: it says
so in an error box instead, and ends with status 255 once that is closed.
Why the module could not be used goes to standard error, one line."""

import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import TITLE, close_with_escape  # noqa: E402

MODULE = "libquendal-web.so"
ERROR_TITLE = "错误"
ERROR_TEXT = "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"


def look_at_box(app, predicate, timeout=15.0):
    """Accessibility tree of the error box. The shared look waits for a frame,
    window or dialog before it answers, which an alert is not, so each look
    here is given a short time of its own."""
    def once():
        tree = harness.look(app.session.env(), app.pid, timeout=1.5)
        return tree if predicate(tree) else None
    return harness.wait_until(once, timeout, 0.1) or harness.look(app.session.env(), app.pid, 1.5)


def lines(text):
    """Line breaks as accessibility may report them (CR LF, CR or LF) made one kind."""
    return re.sub(r"\r\n|\r", "\n", text)


class MissingWebModule(harness.QuendalTestCase):
    def copy_program(self, with_module, module_bytes=None):
        """The program alone in a folder of its own (bin/ under a temp dir,
        so that no installed module layout is found beside it either);
        module_bytes stands in for the module when given."""
        root = tempfile.mkdtemp(prefix="quendal-alone-")
        self.addCleanup(shutil.rmtree, root, True)
        bindir = os.path.join(root, "bin")
        os.makedirs(bindir)
        target = os.path.join(bindir, "quendal")
        shutil.copy2(self.binary, target)
        if with_module:
            shutil.copy2(os.path.join(os.path.dirname(self.binary), MODULE), bindir)
        elif module_bytes is not None:
            with open(os.path.join(bindir, MODULE), "wb") as f:
                f.write(module_bytes)
        return target

    def test_module_beside_the_program_is_found(self):
        # The copy itself is sound: with the module next to it, it starts as usual.
        s = self.session()
        app = harness.App(s, self.copy_program(with_module=True), name="with-module")
        app.wait_window()
        self.assertEqual(app.title, TITLE)
        self.assertEqual(close_with_escape(app), 0)

    def test_error_box_then_status_255(self):
        def press_return(s, app, tree):
            s.key("Return")

        def click_ok(s, app, tree):
            ok = [n for n in tree.by_role("push-button") if n.name.replace("_", "") == "OK"]
            self.assertEqual(len(ok), 1, tree.describe())
            s.click(*ok[0].center)

        for how, answer in (("Return", press_return), ("click OK", click_ok)):
            with self.subTest(answer=how):
                s = self.session(label=how)
                watcher = harness.WindowWatcher(s.display)
                self.addCleanup(watcher.close)
                app = harness.App(s, self.copy_program(with_module=False), name="alone")
                box = app.wait_window()
                self.assertEqual(app.title, ERROR_TITLE)
                tree = look_at_box(app, lambda t: all(t.by_role(r) for r in ("alert", "label", "push-button")))
                s.screenshot("error-box")
                alerts = tree.by_role("alert")
                self.assertEqual([a.name for a in alerts], [ERROR_TITLE], tree.describe())
                texts = [n.name for n in tree.by_role("label") if "错误信息" in n.name]
                self.assertEqual(len(texts), 1, tree.describe())
                # Word for word, blank line included; a trailing break may be trimmed.
                self.assertEqual(lines(texts[0]).rstrip("\n"), lines(ERROR_TEXT).rstrip("\n"), repr(texts[0]))

                # The box stands in for the main window, and waits for its answer.
                self.assertTrue(app.alive())
                self.assertEqual(app.windows(), [box])
                seen = [c for m in watcher.poll() for c in m["clients"]]
                self.assertNotIn(TITLE, [c["title"] for c in seen], "the main window showed")
                app.session.x.request_activate(box)
                harness.wait_until(lambda: s.x.active_window() == box, 5)
                answer(s, app, tree)
                self.assertEqual(app.wait_exit(10), 255, f"after {how}")
                self.assertNotIn(TITLE, [c["title"] for m in watcher.poll() for c in m["clients"]])

    def test_the_reason_is_on_standard_error(self):
        for what, module_bytes, expected in (
                ("missing", None, lambda bindir: f"quendal: the web engine module {MODULE}"
                                                 f" was not found in {bindir}, "),
                ("broken", b"not a library\n", lambda bindir: "quendal: the web engine module did not load: "
                                                              f"{bindir}/{MODULE}: ")):
            with self.subTest(module=what):
                s = self.session(label=what)
                binary = self.copy_program(with_module=False, module_bytes=module_bytes)
                bindir = os.path.dirname(binary)
                app = harness.App(s, binary, name=f"module-{what}")
                app.wait_window()
                self.assertEqual(app.title, ERROR_TITLE)
                said = [line for line in app.log_text().splitlines() if line.startswith("quendal: ")]
                self.assertEqual(len(said), 1, app.log_text())
                self.assertTrue(said[0].startswith(expected(bindir)), said[0])
                # The loader's own words follow, not just the prefix.
                self.assertGreater(len(said[0]), len(expected(bindir)), said[0])
                app.session.x.request_activate(app.wid)
                harness.wait_until(lambda: s.x.active_window() == app.wid, 5)
                s.key("Return")
                self.assertEqual(app.wait_exit(10), 255)


if __name__ == "__main__":
    harness.main()
