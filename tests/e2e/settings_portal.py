#!/usr/bin/python3
"""A stand-in for the desktop's settings portal on the session bus, as GNOME
or KDE run it: org.freedesktop.portal.Settings on the bus name
org.freedesktop.portal.Desktop, object /org/freedesktop/portal/desktop, with
the one setting org.freedesktop.appearance color-scheme. Run with Debian's
python3 (python3-gi).

    settings_portal.py answers VALUE   Read answers VALUE; each line "VALUE" on
                                       standard input changes it and sends
                                       SettingChanged, then prints "changed"
    settings_portal.py silent          owns the name but never answers Read
    settings_portal.py late VALUE      as answers, but holds each Read until a
                                       line "answer", then answers it with the
                                       value it had when it was asked

VALUE is a GVariant text: "uint32 1" (prefer dark), "'dark'" (a string, of the
wrong type). Standard output says "ready" once the bus name is owned, and
"asked METHOD" for each call.
"""

import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
OBJECT_PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"

INTROSPECTION = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{{sa{{sv}}}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def main() -> int:
    mode = sys.argv[1]
    value = GLib.Variant.parse(None, sys.argv[2], None, None) if mode in ("answers", "late") else None
    unanswered = []  # a silent portal keeps its calls and never returns them
    held = []  # a late portal's Read calls, each with the value it had when asked
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        print("asked", method, flush=True)
        if mode == "silent":
            unanswered.append(invocation)
            return
        if method == "Read":
            namespace, key = parameters.unpack()
            if (namespace, key) != (NAMESPACE, KEY):
                invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                             "Requested setting not found")
                return
            if mode == "late":
                held.append((invocation, value))
                return
            # As the real portal does, Read boxes the value in one variant more.
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
        elif method == "ReadAll":
            namespaces = parameters.unpack()[0]
            found = {NAMESPACE: {KEY: value}} if not namespaces or NAMESPACE in namespaces else {}
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (found,)))

    def on_get_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 1)

    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    bus.register_object(OBJECT_PATH, node.interfaces[0], on_call, on_get_property, None)

    def on_line(channel, condition):
        nonlocal value
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        if line.strip() == "answer":
            for invocation, was in held:
                invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", was),)))
            held.clear()
            bus.flush_sync(None)
            print("answered", flush=True)
            return True
        value = GLib.Variant.parse(None, line.strip(), None, None)
        bus.emit_signal(None, OBJECT_PATH, INTERFACE, "SettingChanged",
                        GLib.Variant("(ssv)", (NAMESPACE, KEY, value)))
        bus.flush_sync(None)
        print("changed", flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
    Gio.bus_own_name_on_connection(bus, BUS_NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("ready", flush=True), lambda *_: loop.quit())
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
