#!/usr/bin/python3
"""Reads a program's accessible tree through AT-SPI, as a screen reader does,
and prints it as JSON. Run with Debian's python3 (python3-gi, gir1.2-atspi-2.0)
on the session bus whose accessibility bus the program uses.

    atspi_probe.py tree PID          the application of process PID, its whole tree
    atspi_probe.py act PID PATH...   performs the first action of the object found
                                     by the names in PATH, from the application down
    atspi_probe.py grab-focus PID ROLE NAME
                                     asks the first object of that role and name
                                     for the focus

A node is {"name", "role", "states", "description", "text", "actions",
"children"}. Exit status 0 with the JSON on standard output; 3 when no
application of that process is on the bus (yet); 4 when PATH finds nothing;
2 on any other failure.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# A tree deeper or wider than this is a fault of its own; it must not hang the probe.
MAX_DEPTH = 40
MAX_CHILDREN = 500


def states(node) -> list[str]:
    found = []
    state_set = node.get_state_set()
    for value in range(int(Atspi.StateType.LAST_DEFINED)):
        state = Atspi.StateType(value)
        if state_set.contains(state):
            found.append(state.value_nick)
    return found


# Roles that at-spi2-core renamed: 2.56 calls the push button "button". The
# tree gives each role one name on every release, the newer one.
RENAMED_ROLES = {"push button": "button"}


def role_of(node) -> str:
    name = node.get_role_name() or ""
    return RENAMED_ROLES.get(name, name)


def text_of(node) -> str | None:
    text = node.get_text_iface()
    if text is None:
        return None
    # Called on the interface by name: newer typelibs hand back the accessible
    # itself, whose own get_text (the old way to the interface) takes no range.
    return Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text))


def actions_of(node) -> list[str]:
    action = node.get_action_iface()
    if action is None:
        return []
    names = []
    for i in range(action.get_n_actions()):
        # GTK 4.8's context menu items count an action they then cannot name.
        try:
            names.append(action.get_action_name(i))
        except GLib.Error:
            break
    return names


def describe(node, depth: int = 0) -> dict:
    item = {
        "name": node.get_name() or "",
        "role": role_of(node),
        "description": node.get_description() or "",
        "states": states(node),
        "text": text_of(node),
        "actions": actions_of(node),
        "children": [],
    }
    if depth >= MAX_DEPTH:
        return item
    count = min(node.get_child_count(), MAX_CHILDREN)
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            item["children"].append(describe(child, depth + 1))
    return item


def application(pid: int):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def find(node, path: list[str], depth: int = 0):
    """The first object, depth first, named path[-1] below objects named by
    the rest of path in turn (at any depth each)."""
    if not path:
        return node
    if depth >= MAX_DEPTH:
        return None
    for i in range(min(node.get_child_count(), MAX_CHILDREN)):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        rest = path[1:] if child.get_name() == path[0] else path
        found = find(child, rest, depth + 1)
        if found is not None:
            return found
    return None


def find_by_role(node, role: str, name: str, depth: int = 0):
    if role_of(node) == role and node.get_name() == name:
        return node
    if depth >= MAX_DEPTH:
        return None
    for i in range(min(node.get_child_count(), MAX_CHILDREN)):
        child = node.get_child_at_index(i)
        found = find_by_role(child, role, name, depth + 1) if child is not None else None
        if found is not None:
            return found
    return None


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, pid = argv[1], int(argv[2])
    app = application(pid)
    if app is None:
        return 3
    if command == "tree":
        json.dump({"name": app.get_name() or "", "toolkit": app.get_toolkit_name() or "",
                   "tree": describe(app)}, sys.stdout)
        return 0
    if command == "grab-focus":
        target = find_by_role(app, argv[3], argv[4])
        if target is None:
            return 4
        component = target.get_component_iface()
        json.dump({"done": bool(component and component.grab_focus())}, sys.stdout)
        return 0
    target = find(app, argv[3:])
    if target is None:
        return 4
    if command == "act":
        action = target.get_action_iface()
        if action is None or action.get_n_actions() == 0:
            print(f"{argv[3:]} has no action", file=sys.stderr)
            return 2
        json.dump({"done": bool(action.do_action(0)), "action": action.get_action_name(0)}, sys.stdout)
        return 0
    print(f"unknown command {command!r}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except GLib.Error as e:
        print(f"AT-SPI: {e.message}", file=sys.stderr)
        sys.exit(2)
