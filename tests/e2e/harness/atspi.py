"""What the program exposes to assistive technology, seen from outside.

Each look runs atspi_probe.py in a new process against the test's own
session bus and returns plain data.
"""

import json
import os
import subprocess
import time
from dataclasses import dataclass

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")


@dataclass
class Node:
    role: str
    name: str
    states: frozenset
    extents: tuple           # (x, y, w, h) in screen coordinates, or None
    path: tuple              # child indices from the application
    description: str = ""

    def has(self, *states):
        return all(s in self.states for s in states)

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def center(self):
        x, y, w, h = self.extents
        return (x + w // 2, y + h // 2)

    def __str__(self):
        st = ",".join(sorted(self.states & {"selected", "showing", "focused", "visible"}))
        return f"{self.role} {self.name!r} {self.extents} [{st}]"


class Tree(list):
    """The nodes of one look, in depth-first order."""

    def by_role(self, *roles):
        return [n for n in self if n.role in roles]

    def page_tabs(self):
        """The tabs of the program's windows; a dialog's own tabs (a print
        dialog's "General" and "Page Setup") are not the program's."""
        frames = {n.path[0] for n in self if len(n.path) == 1 and n.role == "frame"}
        return [n for n in self.by_role("page-tab") if n.path and n.path[0] in frames]

    def focused(self):
        return [n for n in self if "focused" in n.states]

    def describe(self, roles=None):
        return "\n".join(
            "  " * len(n.path) + str(n) for n in self if roles is None or n.role in roles)


class AtspiError(AssertionError):
    pass


def look(env, pid, timeout=15.0):
    """One snapshot of the accessibility tree of process pid."""
    try:
        r = subprocess.run(
            ["/usr/bin/python3", PROBE, "--pid", str(pid), "--timeout", str(timeout)],
            env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
            timeout=timeout + 20)
    except subprocess.TimeoutExpired:
        raise AtspiError(f"accessibility probe for pid {pid} did not finish")
    if r.returncode != 0:
        raise AtspiError(f"accessibility probe failed ({r.returncode}): {r.stderr[-2000:]}")
    data = json.loads(r.stdout)
    if not data["found"]:
        raise AtspiError(f"no accessible application with pid {pid} on the bus")
    tree = Tree()
    for raw in data["nodes"]:
        tree.append(Node(
            role=raw["role"], name=raw["name"], states=frozenset(raw["states"]),
            extents=tuple(raw["extents"]) if raw["extents"] else None,
            path=tuple(raw["path"]), description=raw.get("description", "")))
    return tree


def wait_look(env, pid, predicate, timeout=10.0):
    """Look repeatedly until predicate(tree) holds; return the last tree."""
    deadline = time.monotonic() + timeout
    while True:
        tree = look(env, pid)
        if predicate(tree) or time.monotonic() >= deadline:
            return tree
        time.sleep(0.2)
