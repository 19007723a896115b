"""The process tree of one program under test, read from /proc.

A program's web engine starts helpers that do not all stay its children: a
sandboxed web process runs under bwrap, which forks again and may leave an
intermediate process that exits, so the helper is reparented to init (or to a
subreaper) and the ppid chain to the program is broken. So a process belongs
to the tree if any of these holds, and so do all its descendants:

  - its ppid chain reaches the program ("child");
  - its session or process group is the program's own (the program is started
    as a session leader, and helpers inherit both unless they call setsid
    themselves: "session");
  - its environment carries the run's tag variable, which every process the
    program starts inherits unless the environment is cleared ("tag").

Each member is recorded with the first reason that admitted it.
"""

import os

from harness.procs import read_stat

CLK_TCK = os.sysconf("SC_CLK_TCK")


def all_stats():
    out = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            st = read_stat(int(entry))
            if st is not None:
                out[st["pid"]] = st
    return out


def has_tag(pid, needle):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return needle in f.read().split(b"\0")
    except OSError:
        return False


def members(root, tag_var, tag, exclude=()):
    """{pid: stat with 'why'} for every live process of the tree rooted at root."""
    stats = all_stats()
    needle = f"{tag_var}={tag}".encode()
    skip = {os.getpid(), *exclude}
    found = {}

    def admit(pid, why):
        if pid in found or pid in skip or pid not in stats:
            return
        st = dict(stats[pid])
        if st["state"] in ("Z", "X"):
            return
        st["why"] = why
        found[pid] = st

    children = {}
    for pid, st in stats.items():
        children.setdefault(st["ppid"], []).append(pid)

    def descend(why):
        queue = [pid for pid, st in found.items() if st["why"] in why]
        while queue:
            pid = queue.pop()
            for child in children.get(pid, ()):
                if child not in found:
                    admit(child, found[pid]["why"] if found[pid]["why"] != "root" else "child")
                    if child in found:
                        queue.append(child)

    # Strongest evidence first, so each member is labelled by the best reason.
    admit(root, "root")
    descend(("root",))
    for pid, st in stats.items():
        if st["session"] == root or st["pgrp"] == root:
            admit(pid, "session")
    descend(("session",))
    for pid in stats:
        if pid not in found and pid not in skip and has_tag(pid, needle):
            admit(pid, "tag")
    descend(("tag",))
    return found


def rollup(pid):
    """Pss and its parts (kB) from smaps_rollup, or None if unreadable."""
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    out = {}
    for line in text.splitlines():
        name, _, value = line.partition(":")
        if name in ("Rss", "Pss", "Pss_Anon", "Pss_File", "Pss_Shmem"):
            out[name] = int(value.split()[0])
    return out if "Pss" in out else None


def memory(tree):
    """Total Pss (kB) of the tree and one row per process."""
    rows = []
    total = 0
    for pid, st in sorted(tree.items()):
        r = rollup(pid)
        if r is None:
            continue
        total += r["Pss"]
        rows.append({"pid": pid, "comm": st["comm"], "why": st["why"], **r})
    return total, rows


def cpu_ticks(tree):
    """{pid: (starttime, utime+stime)} for the tree, read now."""
    out = {}
    for pid in tree:
        st = read_stat(pid)
        if st is not None:
            out[pid] = (st["starttime"], st["utime"] + st["stime"], st["comm"])
    return out


def cpu_delta(before, after):
    """Ticks used between two readings; a process new in `after` counts whole.

    A process that ended between the readings is lost (its time goes to its
    parent's cutime only once reaped), which undercounts by at most what it
    used in the window."""
    total = 0
    per = {}
    for pid, (start, ticks, comm) in after.items():
        b = before.get(pid)
        used = ticks - b[1] if b is not None and b[0] == start else ticks
        total += used
        per[comm] = per.get(comm, 0) + used
    return total, per
