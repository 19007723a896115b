"""Starting and ending helper processes.

Everything a test starts carries a per-test tag in its environment, so that
processes spawned behind our back (web content processes, the accessibility
bus, D-Bus activated services) can still be found and ended by PID.
"""

import os
import signal
import subprocess
import time

TAG_VAR = "QUENDAL_E2E_TAG"


def wait_until(predicate, timeout, interval=0.05):
    """Poll predicate until it returns a truthy value or timeout seconds pass.

    Returns the last value seen (falsy on timeout)."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def read_stat(pid):
    """What /proc/PID/stat says of a process, or None once it is gone.

    The command name is parenthesised and may itself hold spaces or ")", so
    the fields are counted from the last ")"; see proc(5)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            raw = f.read()
    except OSError:
        return None
    close = raw.rfind(b")")
    rest = raw[close + 2:].split()
    if len(rest) < 20:
        return None
    utime, stime = int(rest[11]), int(rest[12])
    return {
        "pid": pid,
        "comm": raw[raw.find(b"(") + 1:close].decode(errors="replace"),
        "state": rest[0].decode(),
        "ppid": int(rest[1]),
        "pgrp": int(rest[2]),
        "session": int(rest[3]),
        "utime": utime,
        "stime": stime,
        "ticks": utime + stime,
        "starttime": int(rest[19]),
        "start": int(rest[19]),
    }


def pid_alive(pid):
    """True while pid exists and is not a zombie."""
    st = read_stat(pid)
    return st is not None and st["state"] not in ("Z", "X")


def end_popen(proc, term_timeout=5.0, kill_timeout=5.0):
    """End a child we started: SIGTERM, bounded wait, then SIGKILL.

    Returns the exit status (or None if it could not be reaped)."""
    if proc is None:
        return None
    if proc.poll() is not None:
        return proc.returncode
    try:
        proc.send_signal(signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        return proc.wait(timeout=term_timeout)
    except subprocess.TimeoutExpired:
        pass
    try:
        proc.kill()
    except ProcessLookupError:
        pass
    try:
        return proc.wait(timeout=kill_timeout)
    except subprocess.TimeoutExpired:
        return None


def tagged_pids(tag):
    """PIDs of live processes whose environment carries tag."""
    needle = f"{TAG_VAR}={tag}".encode()
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        if pid == me:
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if needle in env and pid_alive(pid):
            found.append(pid)
    return found


def sweep_tagged(tag, grace=3.0):
    """End every process that still carries tag, by PID.

    Gives them grace seconds to go on their own first (web processes and
    bus services normally leave once their parent or bus is gone).
    Returns the PIDs that had to be signalled."""
    wait_until(lambda: not tagged_pids(tag), grace, 0.1)
    left = tagged_pids(tag)
    for pid in left:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    if left and not wait_until(lambda: not tagged_pids(tag), 3.0, 0.1):
        for pid in tagged_pids(tag):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_until(lambda: not tagged_pids(tag), 3.0, 0.1)
    return left


def process_cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return []
