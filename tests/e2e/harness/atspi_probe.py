#!/usr/bin/python3
"""Prints, as JSON, the accessibility tree of one running application.

Run as a separate process for every look: libatspi binds itself to one
session bus for the life of a process and caches what it has seen, while
each test has a bus of its own and wants fresh state.

Usage: atspi_probe.py --pid PID [--timeout S]
"""

import argparse
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Web content lives in other processes and can be large; the tests only need
# to know that the web view is there, not what is in it.
DONT_ENTER = {"document-web", "document-frame", "embedded"}
MAX_NODES = 800


def nick(enum_value):
    return enum_value.value_nick


def node_info(acc):
    try:
        role = nick(acc.get_role())
    except Exception:
        role = "?"
    try:
        name = acc.get_name() or ""
    except Exception:
        name = ""
    try:
        description = acc.get_description() or ""
    except Exception:
        description = ""
    try:
        states = sorted(nick(s) for s in acc.get_state_set().get_states())
    except Exception:
        states = []
    extents = None
    if role != "application":   # applications have no place on screen
        try:
            e = acc.get_extents(Atspi.CoordType.SCREEN)
            extents = [e.x, e.y, e.width, e.height]
        except Exception:
            pass
    return {"role": role, "name": name, "description": description, "states": states,
            "extents": extents}


def walk(app):
    out = []

    def visit(acc, path, depth):
        if len(out) >= MAX_NODES or depth > 40:
            return
        info = node_info(acc)
        info["path"] = path
        out.append(info)
        if info["role"] in DONT_ENTER:
            return
        try:
            n = acc.get_child_count()
        except Exception:
            n = 0
        for i in range(min(n, 200)):
            try:
                child = acc.get_child_at_index(i)
            except Exception:
                child = None
            if child is not None:
                visit(child, path + [i], depth + 1)

    visit(app, [], 0)
    return out


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--timeout", type=float, default=10.0)
    a = ap.parse_args()
    Atspi.init()
    Atspi.set_timeout(3000, 10000)
    deadline = time.monotonic() + a.timeout
    nodes = None
    while True:
        app = find_app(a.pid)
        # Right after start-up the application can be registered before its
        # window is, so an app with no frame yet counts as not found.
        if app is not None:
            nodes = walk(app)
            if any(n["role"] in ("frame", "window", "dialog", "alert") for n in nodes):
                break
        if time.monotonic() >= deadline:
            break
        time.sleep(0.2)
    json.dump({"found": nodes is not None, "nodes": nodes or []}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
