#!/usr/bin/python3
"""A stand-in for the desktop's network service on a bus of the test's own:
what GIO's network monitor asks for, nothing more. Reads "up" or "down" lines
on stdin, answers "ok" once the change is out, and prints "ready" at start.

Usage: fake_network.py BUS_ADDRESS up|down
"""

import sys

from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.NetworkManager"
PATH = "/org/freedesktop/NetworkManager"
XML = f"""<node><interface name="{NAME}">
<property name="Connectivity" type="u" access="read"/>
<property name="State" type="u" access="read"/>
<property name="Metered" type="u" access="read"/>
<property name="NetworkingEnabled" type="b" access="read"/>
<signal name="StateChanged"><arg name="state" type="u"/></signal>
</interface></node>"""

# The service's own numbers: connectivity none 1, full 4; state disconnected 20, connected 70.
STATES = {"up": {"Connectivity": 4, "State": 70}, "down": {"Connectivity": 1, "State": 20}}


def main():
    address, state = sys.argv[1], sys.argv[2]
    props = {"Metered": 4, "NetworkingEnabled": True, **STATES[state]}
    conn = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]

    def variant(name):
        return GLib.Variant("b" if name == "NetworkingEnabled" else "u", props[name])

    def get_property(_conn, _sender, _path, _iface, name):
        return variant(name)

    conn.register_object(PATH, info, None, get_property, None)
    loop = GLib.MainLoop()

    def owned(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(conn, NAME, Gio.BusNameOwnerFlags.NONE, owned, lambda *_: loop.quit())

    def on_line(source, _cond):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        word = line.strip()
        if word in STATES:
            props.update(STATES[word])
            changed = {k: variant(k) for k in STATES[word]}
            conn.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                             GLib.Variant("(sa{sv}as)", (NAME, changed, [])))
            # The monitor reads its cached properties again on this one.
            conn.emit_signal(None, PATH, NAME, "StateChanged", GLib.Variant("(u)", (props["State"],)))
            conn.flush_sync(None)
        print("ok", flush=True)
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_line)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
