#!/usr/bin/python3
"""A small GTK 4 window that offers one file for dragging, as a file manager
does: drag_source.py FILE. Run with Debian's python3 (python3-gi)."""

import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GObject, Gtk  # noqa: E402


def main() -> int:
    path = sys.argv[1]
    app = Gtk.Application(application_id=None, flags=Gio.ApplicationFlags.NON_UNIQUE)

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title="drag source")
        window.set_default_size(300, 200)
        label = Gtk.Label(label="drag me")
        label.set_hexpand(True)
        label.set_vexpand(True)
        source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
        files = Gdk.FileList.new_from_list([Gio.File.new_for_path(path)])
        value = GObject.Value(Gdk.FileList, files)
        source.connect("prepare", lambda *_: Gdk.ContentProvider.new_for_value(value))
        label.add_controller(source)
        window.set_child(label)
        window.present()

    app.connect("activate", activate)
    return app.run([])


if __name__ == "__main__":
    sys.exit(main())
