"""Rows of the hostile-page table whose page turns one click into many
downloads: the user gets one save dialog for it, which holds nothing else up."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness.proxy import Response  # noqa: E402
from hostile_fixtures import BIG, page  # noqa: E402
from hostile_user_actions import click_page1, other_windows  # noqa: E402

# Frames each click points at downloads; the user asked for one of them at most.
DOWNLOAD_FRAMES = 20
SAVED_NAME = "quendal-saved.bin"
SAVED_BODY = b"saved once " * 4096

# Each click, and each press of x, points DOWNLOAD_FRAMES new frames at
# downloads, out of the click's way.
DOWNLOAD_FRAMES_BUTTON = page("downloads in frames", f"""
<button id='d' style='{BIG}'>download</button>
<div id='frames' style='position:absolute;left:-40px;top:0;width:10px;overflow:hidden'></div>""", f"""
addEventListener('load', function () {{
  var inputs = 0;
  function pointFrames(report) {{
    inputs++;
    for (var i = 0; i < {DOWNLOAD_FRAMES}; i++) {{
      var f = document.createElement('iframe');
      f.style.cssText = 'width:1px;height:1px;border:0';
      f.src = '/get/file?input=' + inputs + '&frame=' + i;
      document.getElementById('frames').appendChild(f);
    }}
    rep(report, inputs);
  }}
  document.getElementById('d').addEventListener('click', function () {{ pointFrames('clicked'); }});
  document.addEventListener('keydown', function (e) {{ if (e.key === 'x') pointFrames('pressed'); }});
}});
""")


def saved_attachment(run, req):
    return Response(body=SAVED_BODY, content_type="application/octet-stream",
                    headers={"Content-Disposition": f'attachment; filename="{SAVED_NAME}"'})


def point_download_frames(case, run, n, how):
    """Input n, a click on the frames' button or x pressed on the page (the way
    to it while a dialog covers the window); waits until all its frames have asked."""
    mark = run.proxy.mark()
    if how == "clicked":
        click_page1(case, run, n, how)
    else:
        run.app.key("x")            # activates the main window first
        case.assertIsNotNone(run.wait_report(how, 10, mark),
                             f"input {n}: the key did not reach the page:\n{run.summary()}")
    asked = harness.wait_until(
        lambda: len(run.proxy.since(mark, lambda r: r.path == "/get/file")) >= DOWNLOAD_FRAMES, 20, 0.2)
    case.assertTrue(asked, f"input {n}: the frames asked for"
                    f" {len(run.proxy.since(mark, lambda r: r.path == '/get/file'))} downloads,"
                    f" not {DOWNLOAD_FRAMES}")


def one_save_dialog(case, run):
    """One click, twenty downloads: exactly one save dialog, not modal, and the
    main window still the user's (activated, and its page takes a key) while
    it is up. Returns the dialog's accessible tree."""
    point_download_frames(case, run, 1, "clicked")
    wins = harness.wait_until(lambda: other_windows(run), 15, 0.1)
    case.assertTrue(wins, "no save dialog appeared for a download the user started")
    time.sleep(2.0)                     # the click's other downloads have had their turn by now
    wins = other_windows(run)
    case.assertEqual(len(wins), 1, f"one click gave {len(wins)} save dialogs: {wins}")
    run.expected_windows.add(wins[0])
    run.watcher.poll()                  # while it is up, so its frame is known as its own
    state = run.session.x.net_wm_state(wins[0])
    case.assertNotIn("_NET_WM_STATE_MODAL", state, "the save dialog is modal")
    run.session.screenshot("save-dialog")
    # The window takes input while the dialog is up (the dialog covers it here,
    # so it is a key), and that input's downloads stack nothing.
    point_download_frames(case, run, 2, "pressed")
    time.sleep(2.0)
    case.assertEqual(other_windows(run), wins, "input over the save dialog stacked another")
    tree = run.app.wait_look(lambda t: t.by_role("file-chooser", "dialog"), 10)
    choosers = [n for n in tree.by_role("file-chooser") if len(n.path) == 1]
    case.assertEqual(len(choosers), 1, "the dialog is not one file chooser:\n" + tree.describe())
    return tree


def press_dialog_button(case, run, tree, name):
    buttons = [n for n in tree.by_role("push-button") if n.name == name and n.showing]
    case.assertEqual(len(buttons), 1, f"no single {name} button:\n" + tree.describe(("push-button",)))
    run.session.click(*buttons[0].center)
    case.assertTrue(harness.wait_until(lambda: not other_windows(run), 10, 0.1), "the save dialog stayed")


def act_download_frames_cancelled(case, run):
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    tree = one_save_dialog(case, run)
    press_dialog_button(case, run, tree, "Cancel")
    time.sleep(2.0)
    case.assertEqual(other_windows(run), [], "a save dialog came back after the cancel")
    case.assertEqual(run.folders.changes(), [], "a cancelled download wrote a file")


def act_download_frames_saved(case, run):
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    tree = one_save_dialog(case, run)
    press_dialog_button(case, run, tree, "Save")
    saved = os.path.join(run.folders.downloads, SAVED_NAME)

    def written():
        return os.path.exists(saved) and os.path.getsize(saved) == len(SAVED_BODY)
    case.assertTrue(harness.wait_until(written, 15, 0.2), f"{saved} was not written in full")
    time.sleep(2.0)                     # a second copy, or one written twice, would be there by now
    with open(saved, "rb") as f:
        case.assertEqual(f.read(), SAVED_BODY, "the saved file is not the download, once")
    case.assertEqual(run.folders.changes(), [f"new in HOME or Downloads: {saved}"],
                     "the download wrote other files besides the one saved")
    case.assertEqual(other_windows(run), [], "a save dialog came after the saved one")
