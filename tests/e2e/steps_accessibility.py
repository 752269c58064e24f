"""Steps that meet the program as a screen reader does: an accessibility bus in
the session (at-spi2-core's bus launcher on the private session bus), and the
program's accessible tree read through AT-SPI by a helper (atspi_probe.py, run
with Debian's python3 and its Atspi typelib)."""

from __future__ import annotations

import json
import os
import re
import shutil
import subprocess
from typing import Callable

from harness import (SESSION_BUS, ScenarioFailed, Session, Step, wait_until)

SCENARIO_DIR = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(SCENARIO_DIR, "atspi_probe.py")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PYTHON = "/usr/bin/python3"
TREE_TIMEOUT = 20.0

# A name a toolkit makes up from a class when nothing names the object.
CLASS_NAME = re.compile(r"^(Gtk|Gdk|WebKit|Adw)[A-Z][A-Za-z0-9]*$")
# Parts that GTK 4.8 builds inside its own widgets and names after their
# class: the menus' popover content and stack page with its scroll bars, and
# the About dialog's unused Credits, License and System pages. The program
# makes none of them and has no way to reach them but through GTK's insides.
TOOLKIT_PARTS = {"GtkPopoverContent", "GtkStackPage", "GtkScrollbar", "GtkRange", "GtkTextView"}

Node = dict


def accessibility_bus() -> Step:
    """The session's accessibility bus, as on a desktop with a screen reader:
    at-spi2-core's bus launcher owns org.a11y.Bus on the session bus and
    starts the accessibility bus at once."""
    def action(s: Session):
        if not os.access(BUS_LAUNCHER, os.X_OK):
            raise ScenarioFailed(f"{BUS_LAUNCHER} is missing (Debian package at-spi2-core)")
        env = {**s.display.env, "XDG_RUNTIME_DIR": s.app_env["XDG_RUNTIME_DIR"],
               "DBUS_SESSION_BUS_ADDRESS": SESSION_BUS, "HOME": "/tmp/session-home"}
        launcher = subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately"], env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(s.outdir, "at-spi-bus-launcher.log"), "w"),
            start_new_session=True)
        s.display.procs.append(launcher)
        s.__dict__["probe_env"] = env
        if not wait_until(lambda: launcher.poll() is not None or _bus_address(env), 10, 0.2):
            raise ScenarioFailed("the accessibility bus did not come up "
                                 f"(see {s.outdir}/at-spi-bus-launcher.log)")
        if launcher.poll() is not None:
            raise ScenarioFailed(f"at-spi-bus-launcher ended with status {launcher.returncode}")
    return Step("the desktop has an accessibility bus", action)


def _bus_address(env: dict[str, str]) -> str:
    done = subprocess.run(
        [PYTHON, "-c",
         "from gi.repository import Gio;"
         "b=Gio.bus_get_sync(Gio.BusType.SESSION);"
         "print(b.call_sync('org.a11y.Bus','/org/a11y/bus','org.a11y.Bus','GetAddress',"
         "None,None,Gio.DBusCallFlags.NO_AUTO_START,2000,None).unpack()[0])"],
        env=env, capture_output=True, text=True, timeout=10)
    return done.stdout.strip() if done.returncode == 0 else ""


def _probe(s: Session, command: str, *path: str) -> tuple[int, str, str]:
    env = s.__dict__.get("probe_env")
    if env is None:
        raise ScenarioFailed("the scenario has no accessibility bus (session_setup: "
                             "accessibility_bus())")
    argv = [PYTHON, "-W", "ignore", PROBE, command, str(s.running_app().proc.pid), *path]
    try:
        done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        raise ScenarioFailed(f"reading the accessible tree ({command}) took more than 20 s")
    return done.returncode, done.stdout, done.stderr


def read_tree(s: Session) -> dict | None:
    """The program's application object and everything under it, or None
    while the program is not on the accessibility bus."""
    status, out, err = _probe(s, "tree")
    if status == 3:
        return None
    if status != 0:
        raise ScenarioFailed(f"the accessible tree could not be read: {err.strip()}")
    tree = json.loads(out)
    with open(os.path.join(s.outdir, "accessible-tree.json"), "w") as f:
        json.dump(tree, f, indent=1)
    return tree


# Looking at a tree

def walk(node: Node, parents: tuple[Node, ...] = ()):
    yield node, parents
    for child in node["children"]:
        yield from walk(child, (*parents, node))


def find(node: Node, role: str | None = None, name: str | None = None) -> Node | None:
    for n, _ in walk(node):
        if (role is None or n["role"] == role) and (name is None or n["name"] == name):
            return n
    return None


def outline(node: Node, depth: int = 0, limit: int = 60) -> str:
    """The tree as a listener would go through it, for failure messages."""
    lines = []
    for n, parents in walk(node):
        if len(lines) >= limit:
            lines.append("    ...")
            break
        lines.append("    " + "  " * len(parents) + f"{n['role']} {n['name']!r}")
    return "\n".join(lines)


def named_after_a_class(node: Node) -> list[str]:
    found = []
    for n, parents in walk(node):
        if CLASS_NAME.match(n["name"]) and n["name"] not in TOOLKIT_PARTS:
            where = " > ".join(f"{p['role']} {p['name']!r}" for p in parents if p["name"])
            found.append(f"{n['role']} {n['name']!r}" + (f" (in {where})" if where else ""))
    return found


# Steps

def expect_tree(what: str, check: Callable[[dict], str | None], timeout: float = TREE_TIMEOUT) -> Step:
    """Reads the tree until `check` finds nothing wrong with it (it answers
    None) or the time is up; then fails with what it found last."""
    def action(s: Session):
        last: list = ["the program was not on the accessibility bus"]

        def good() -> bool:
            tree = read_tree(s)
            if tree is None:
                return False
            problem = check(tree)
            if problem:
                last[0] = problem
                last.append(tree)
            return problem is None

        if not wait_until(good, timeout, 0.5):
            shown = f"\n  the tree read:\n{outline(last[-1]['tree'])}" if len(last) > 1 else ""
            raise ScenarioFailed(f"{last[0]}{shown}")
    return Step(what, action)


def act_on(*path: str) -> Step:
    """Performs the first action of the object named path[-1] (below objects
    named by the rest of path), as a screen reader's user does."""
    def action(s: Session):
        def done():
            status, out, _ = _probe(s, "act", *path)
            return status == 0 and json.loads(out).get("done")
        if not wait_until(done, 10, 0.5):
            status, out, err = _probe(s, "act", *path)
            raise ScenarioFailed(f"{' > '.join(path)} could not be acted on through AT-SPI "
                                 f"(status {status}: {(out + err).strip() or 'not found'})")
    return Step(f"the screen reader's user acts on {' > '.join(path)}", action)


def grab_focus(role: str, name: str) -> Step:
    """Asks the object for the focus through AT-SPI, as a screen reader does."""
    def action(s: Session):
        status, out, err = _probe(s, "grab-focus", role, name)
        if status != 0 or not json.loads(out).get("done"):
            raise ScenarioFailed(f"the {role} {name!r} did not take the focus through AT-SPI "
                                 f"(status {status}: {(out + err).strip()})")
    return Step(f"the screen reader moves the focus to the {role} {name!r}", action)


def page_tree_attachable(binary: str) -> str | None:
    """None when the web view of the program's toolkit attaches the page's
    accessible tree (kept by the web content process) to its own; otherwise
    why not. On GTK 4 that takes GtkAtSpiSocket (GTK 4.14) in a WebKitGTK
    built with it; on GTK 3 WebKitGTK embeds the page through an AtkSocket."""
    try:
        linked = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"ldd could not list the program's libraries: {e}"
    webkit = re.search(r"(libwebkit(?:gtk-6\.0|2gtk-4\.[01])\.so\.\S+) => (\S+)", linked)
    if not webkit:
        return "the program links no WebKitGTK"
    nm = shutil.which("nm")
    if not nm:
        return "nm (binutils) is missing to read WebKitGTK's symbols"
    imports = subprocess.run([nm, "-D", "--undefined-only", webkit.group(2)], capture_output=True,
                             text=True, timeout=30).stdout
    if re.search(r"\bgtk_at_spi_socket_new\b", imports) or re.search(r"\batk_socket_embed\b", imports):
        return None
    gtk = re.search(r"libgtk-4\.so\.1 => (\S+)", linked)
    version = "GTK 4"
    if gtk:
        # libgtk-4.so.1.800.3 is GTK 4.8.3.
        m = re.search(r"\.so\.1\.(\d+)\.(\d+)$", os.path.realpath(gtk.group(1)))
        if m:
            version = f"GTK 4.{int(m.group(1)) // 100}.{m.group(2)}"
    return (f"the page's accessible tree cannot be attached to the web view here: {webkit.group(1)} "
            f"does not use gtk_at_spi_socket_new, and {version} has no GtkAtSpiSocket "
            "(GTK 4.14 brings it)")
