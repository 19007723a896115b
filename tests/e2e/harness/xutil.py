"""Reading window-manager state and sending window-manager requests over X.

Everything here goes through python-xlib on a connection of our own, so the
values are what the server and openbox really hold, not what a toolkit
believes about itself.
"""

import select
import subprocess
import time

from Xlib import X, Xutil, error as xerror
from Xlib import display as xdisplay
from Xlib.protocol import event as xevent


class XConn:
    def __init__(self, display_name):
        self.name = display_name
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        self._atoms = {}

    def close(self):
        try:
            self.d.close()
        except Exception:
            pass

    # -- atoms and properties -------------------------------------------

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.d.intern_atom(name)
        return self._atoms[name]

    def atom_name(self, atom):
        try:
            return self.d.get_atom_name(atom)
        except xerror.XError:
            return f"<atom {atom}>"

    def window(self, wid):
        return self.d.create_resource_object("window", wid)

    def prop(self, wid, name, type_=X.AnyPropertyType):
        """Raw property value (a sequence or bytes), or None."""
        try:
            p = self.window(wid).get_full_property(self.atom(name), type_)
        except xerror.XError:
            return None
        return None if p is None else p.value

    def prop_cardinals(self, wid, name):
        v = self.prop(wid, name)
        return None if v is None else [int(x) for x in v]

    def prop_string(self, wid, name):
        v = self.prop(wid, name)
        if v is None:
            return None
        if isinstance(v, bytes):
            return v.decode("utf-8", errors="replace")
        return str(v)

    # -- root-level state -------------------------------------------------

    def supporting_wm(self):
        """The window manager's check window id, once it has taken the screen."""
        check = self.prop_cardinals(self.root.id, "_NET_SUPPORTING_WM_CHECK")
        if not check:
            return None
        # EWMH: the check window points at itself; a stale property from a
        # dead window manager would not.
        own = self.prop_cardinals(check[0], "_NET_SUPPORTING_WM_CHECK")
        if not own or own[0] != check[0]:
            return None
        owner = self.d.get_selection_owner(self.atom("WM_S0"))
        if not owner:
            return None
        return check[0]

    def wm_name(self):
        check = self.supporting_wm()
        return None if check is None else self.prop_string(check, "_NET_WM_NAME")

    def client_list(self):
        return self.prop_cardinals(self.root.id, "_NET_CLIENT_LIST") or []

    def active_window(self):
        v = self.prop_cardinals(self.root.id, "_NET_ACTIVE_WINDOW")
        return v[0] if v else None

    def input_focus(self):
        f = self.d.get_input_focus().focus
        return f if isinstance(f, int) else f.id

    def screen_size(self):
        s = self.d.screen()
        return s.width_in_pixels, s.height_in_pixels

    # -- per-window state -------------------------------------------------

    def pid(self, wid):
        v = self.prop_cardinals(wid, "_NET_WM_PID")
        return v[0] if v else None

    def wm_class(self, wid):
        try:
            return self.window(wid).get_wm_class()
        except xerror.XError:
            return None

    def title(self, wid):
        t = self.prop_string(wid, "_NET_WM_NAME")
        if t is None:
            t = self.prop_string(wid, "WM_NAME")
        return t

    def frame_extents(self, wid):
        """(left, right, top, bottom) as openbox reports them, or None."""
        v = self.prop_cardinals(wid, "_NET_FRAME_EXTENTS")
        return tuple(v) if v and len(v) == 4 else None

    def client_geometry(self, wid):
        """(x, y, w, h) of the client window itself, in root coordinates."""
        w = self.window(wid)
        g = w.get_geometry()
        t = self.root.translate_coords(w, 0, 0)
        return (t.x, t.y, g.width, g.height)

    def toplevel_frame(self, wid):
        """The direct child of root that holds wid (openbox's frame)."""
        cur = wid
        for _ in range(16):
            tree = self.window(cur).query_tree()
            parent = tree.parent.id if tree.parent else 0
            if parent in (0, self.root.id):
                return cur
            cur = parent
        return cur

    def frame_geometry(self, wid):
        """(x, y, w, h) of the frame window including its X border."""
        f = self.window(self.toplevel_frame(wid))
        g = f.get_geometry()
        b = g.border_width
        return (g.x, g.y, g.width + 2 * b, g.height + 2 * b)

    def outer_geometry(self, wid):
        """Outer rectangle: client rectangle grown by _NET_FRAME_EXTENTS."""
        x, y, w, h = self.client_geometry(wid)
        ext = self.frame_extents(wid) or (0, 0, 0, 0)
        left, right, top, bottom = ext
        return (x - left, y - top, w + left + right, h + top + bottom)

    def allowed_actions(self, wid):
        v = self.prop_cardinals(wid, "_NET_WM_ALLOWED_ACTIONS") or []
        return {self.atom_name(a) for a in v}

    def net_wm_state(self, wid):
        v = self.prop_cardinals(wid, "_NET_WM_STATE") or []
        return {self.atom_name(a) for a in v}

    def normal_hints(self, wid):
        """Dict with flags and min/max sizes from WM_NORMAL_HINTS, or None."""
        try:
            h = self.window(wid).get_wm_normal_hints()
        except xerror.XError:
            return None
        if h is None:
            return None
        flags = h.flags
        return {
            "flags": flags,
            "min": (h.min_width, h.min_height) if flags & Xutil.PMinSize else None,
            "max": (h.max_width, h.max_height) if flags & Xutil.PMaxSize else None,
            "user_position": bool(flags & Xutil.USPosition),
            "program_position": bool(flags & Xutil.PPosition),
            "win_gravity": h.win_gravity if flags & Xutil.PWinGravity else None,
        }

    def is_viewable(self, wid):
        try:
            return self.window(wid).get_attributes().map_state == X.IsViewable
        except xerror.XError:
            return False

    def exists(self, wid):
        try:
            self.window(wid).get_geometry()
            return True
        except xerror.XError:
            return False

    def describe(self, wid):
        """Best-effort identification of a window, for failure messages."""
        info = {"id": hex(wid)}
        for key, fn in (("class", self.wm_class), ("title", self.title), ("pid", self.pid)):
            try:
                info[key] = fn(wid)
            except xerror.XError:
                info[key] = None
        return info

    # -- requests to the window manager -------------------------------------

    def _client_message(self, wid, type_name, data):
        data = (list(data) + [0] * 5)[:5]
        ev = xevent.ClientMessage(
            window=self.window(wid), client_type=self.atom(type_name),
            data=(32, data))
        self.root.send_event(
            ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.flush()

    def request_close(self, wid):
        """_NET_CLOSE_WINDOW, as a pager or task bar asks the WM to close."""
        self._client_message(wid, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def request_activate(self, wid):
        # Source indication 2 (pager) so openbox does not apply focus-stealing rules.
        self._client_message(wid, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])

    def request_maximize(self, wid):
        self._client_message(wid, "_NET_WM_STATE", [
            1, self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
            self.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2])

    def request_unmaximize(self, wid):
        self._client_message(wid, "_NET_WM_STATE", [
            0, self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
            self.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2])

    def request_fullscreen(self, wid):
        self._client_message(wid, "_NET_WM_STATE", [
            1, self.atom("_NET_WM_STATE_FULLSCREEN"), 0, 2])

    def request_move(self, wid, x, y):
        """_NET_MOVERESIZE_WINDOW moving the frame's top-left to (x, y)."""
        flags = 1 | (1 << 8) | (1 << 9) | (2 << 12)
        self._client_message(wid, "_NET_MOVERESIZE_WINDOW", [flags, x, y, 0, 0])

    def request_moveresize(self, wid, x, y, w, h):
        """_NET_MOVERESIZE_WINDOW with NorthWest gravity, from a pager."""
        flags = 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12)
        self._client_message(wid, "_NET_MOVERESIZE_WINDOW", [flags, x, y, w, h])


class WindowWatcher:
    """Records every window mapped on the screen from the moment it starts.

    Used to prove that nothing (a confirmation dialog, a second window) shows
    up while the program is closing."""

    def __init__(self, display_name, ignore=()):
        self.conn = XConn(display_name)
        self.ignore = set(ignore)
        self.mapped = []
        self.conn.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.conn.d.sync()

    def poll(self):
        d = self.conn.d
        while d.pending_events():
            ev = d.next_event()
            if ev.type != X.MapNotify:
                continue
            wid = ev.window.id
            if wid in self.ignore:
                continue
            info = self.conn.describe(wid)
            info["override_redirect"] = bool(ev.override)
            # openbox maps its frame; the client that caused it is inside,
            # among the frame's own decoration windows.
            try:
                kids = self.conn.window(wid).query_tree().children
            except xerror.XError:
                kids = []
            clients = [self.conn.describe(k.id) for k in kids]
            info["clients"] = [c for c in clients if c["class"] or c["title"] or c["pid"]]
            self.mapped.append(info)
        return self.mapped

    def watch_for(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.poll()
            select.select([self.conn.d.fileno()], [], [], 0.05)
        return self.poll()

    def close(self):
        self.conn.close()


def run_xdotool(display, *args, timeout=10):
    """Run one xdotool command against display; raise if it fails or hangs."""
    r = subprocess.run(
        ["xdotool", *[str(a) for a in args]], env={"DISPLAY": display, "PATH": "/usr/bin:/bin"},
        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))} failed ({r.returncode}): {r.stderr.strip()}")
    return r.stdout
