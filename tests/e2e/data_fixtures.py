"""Pieces of the website-data tests: a page that reads what an earlier run
kept and keeps something of its own, copies of the program started one after
another on one desktop, the notice over page 1 and what the program said.

Every load of view 1's page gets the next number ("token"); the page reports
the cookie, localStorage and IndexedDB value it found, then keeps its own
token in all three.
"""

import json
import os
import shutil
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from hostile_fixtures import PAGE1_HOST, page  # noqa: E402
from quendal_ui import close_with_escape, to_client  # noqa: E402

# View 1 in client coordinates: the notice must lie inside it.
VIEW1 = (8, 24, 872, 592)
NOTICE_START = {"memory": "网站数据无法保存：", "store": "Cookie 文件已损坏"}
MEMORY_LINE = "website data is kept in memory for this run"
STORE_LINE = ": moved aside to "


def keeper(token, then=""):
    """The page of load `token`; `then` is a script run once it has reported."""
    return page(f"keeper {token}", f"<h1>keeper {token}</h1>", f"""
// Reads the value an earlier run left in IndexedDB and puts this run's in its place.
function keepInDatabase(token, done) {{
  var open = indexedDB.open('keeper', 1);
  open.onupgradeneeded = function () {{ open.result.createObjectStore('kv'); }};
  open.onerror = function () {{ done('error: ' + open.error); }};
  open.onsuccess = function () {{
    var db = open.result, tx = db.transaction('kv', 'readwrite'), kv = tx.objectStore('kv'), old = '';
    var got = kv.get('k');
    got.onsuccess = function () {{
      old = got.result === undefined ? '' : String(got.result);
      kv.put(String(token), 'k');
    }};
    tx.oncomplete = function () {{ db.close(); done(old); }};
    tx.onerror = function () {{ done('error: ' + tx.error); }};
  }};
}}
addEventListener('load', function () {{
  var m = document.cookie.match(/(?:^|; )k=([^;]*)/);
  var found = {{token: {token}, cookie: m ? m[1] : '', ls: localStorage.getItem('k') || ''}};
  document.cookie = 'k={token}; max-age=31536000; path=/';
  localStorage.setItem('k', '{token}');
  found.now = [document.cookie, localStorage.getItem('k')];
  keepInDatabase({token}, function (old) {{
    found.idb = old;
    repSync('found', JSON.stringify(found));
    {then}
  }});
}});
""")


def serve_keeper(run, req):
    if req.host != PAGE1_HOST or req.path != "/":
        return None
    run.state["token"] = run.state.get("token", 0) + 1
    return keeper(run.state["token"])


def data_folder(run):
    return os.path.join(run.session.data_home, "quendal")


def cache_folder(run):
    return os.path.join(run.session.cache_home, "quendal")


def snapshot(*roots):
    """{path: bytes or '<dir>'} of everything under roots (and roots that are files)."""
    out = {}
    for root in roots:
        if os.path.isfile(root):
            with open(root, "rb") as f:
                out[root] = f.read()
        for d, dirs, files in os.walk(root):
            out[d] = "<dir>"
            for n in files:
                p = os.path.join(d, n)
                with open(p, "rb") as f:
                    out[p] = f.read()
    return out


def found(case, run, after, what):
    """What the page of the copy started after proxy mark `after` found, as a dict."""
    r = run.wait_report_req("found", 20, after)
    case.assertIsNotNone(r, f"{what}: the page never reported what it found:\n" + run.summary())
    got = json.loads(r.query["v"][0])
    run.notes.append(f"{what}: {got}")
    token = got["token"]
    case.assertEqual(got["now"], [f"k={token}", f"{token}"],
                     f"{what}: the page could not keep its own cookie and localStorage")
    return got


def cookies_in(path, check="PRAGMA integrity_check"):
    """SQLite's `check` of a closed engine's store and the cookies in it,
    read from a copy of its files."""
    with tempfile.TemporaryDirectory() as tmp:
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(path + suffix):
                shutil.copy(path + suffix, os.path.join(tmp, "c.sqlite" + suffix))
        db = sqlite3.connect(os.path.join(tmp, "c.sqlite"))
        try:
            try:
                ok = db.execute(check).fetchone()[0]
            except sqlite3.DatabaseError as e:
                return f"error: {e}", []
            if ok != "ok":
                return ok, []
            return ok, db.execute("SELECT name, value FROM moz_cookies").fetchall()
        finally:
            db.close()


def notices(app):
    """Texts of the labels that show over view 1, from the accessibility tree."""
    tree = app.look()
    out = []
    for n in tree.by_role("label"):
        if not (n.showing and n.extents) or not n.name:
            continue
        x, y, w, h = to_client(app, n.extents)
        vx, vy, vw, vh = VIEW1
        if vx <= x and vy <= y and x + w <= vx + vw and y + h <= vy + vh:
            out.append((n.name, n))
    return out


def wait_notice(case, app, kind, what):
    """The one notice of `kind` over view 1; fails if none comes within 10 s."""
    start = NOTICE_START[kind]
    got = harness.wait_until(lambda: [t for t in notices(app) if t[0].startswith(start)], 10, 0.3)
    case.assertTrue(got, f"{what}: no notice starting {start!r} over page 1; labels there:"
                    f" {[t[0] for t in notices(app)]}")
    case.assertEqual(len(got), 1, f"{what}: more than one notice: {got}")
    return got[0][0]


def assert_no_notice(case, app, what):
    case.assertEqual([t[0] for t in notices(app)], [], f"{what}: a notice shows over page 1")


def said(app, line):
    return [l for l in app.log_text().splitlines() if line in l]


def assert_said_once(case, app, line, what):
    lines = said(app, line)
    case.assertEqual(len(lines), 1, f"{what}: expected one line with {line!r} on standard error,"
                     f" got {lines}; output:\n{app.log_text()[-1500:]}")
    return lines[0]


def close_notice(case, app, what):
    """Close the notice with its own button; it must go and leave the page usable."""
    tree = app.look()
    buttons = [n for n in tree.by_role("push-button") if n.name == "关闭" and n.showing and n.extents]
    case.assertEqual(len(buttons), 1, f"{what}: the notice has no close button:\n"
                     f"{tree.describe(('push-button', 'label'))}")
    app.activate()
    app.session.click(*buttons[0].center)
    case.assertTrue(harness.wait_until(lambda: not notices(app), 5, 0.3),
                    f"{what}: the notice is still there after its close button was clicked")


def expect_window(run, app):
    """The window of one more copy is no stray window: the watcher must see
    its frame while the copy still runs, to know whose frame it is."""
    run.watcher.poll()
    run.expected_windows.add(app.wid)


def another_copy(case, run, name):
    """One more copy of the program on the same desktop and folders; returns
    (app, what its page found)."""
    expect_window(run, run.app)
    mark = run.proxy.mark()
    app = case.launch(run.session, name=name)
    expect_window(run, app)
    return app, found(case, run, mark, name)


def close_copy(case, run, app, name):
    expect_window(run, app)
    # The engine writes what it keeps a moment after the page changed it.
    time.sleep(1.5)
    case.assertEqual(close_with_escape(app), 0, f"{name}: Esc did not close it")
