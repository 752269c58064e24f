"""Steps for the desktop's light or dark appearance: a stand-in settings
portal on the session bus (settings_portal.py), the desktop switching while
the program runs, and the colour the window's menu bar is drawn in."""

from __future__ import annotations

import os
import select
import subprocess
import time

from harness import (MENU_BAR_HEIGHT, SESSION_BUS, WINDOW_TIMEOUT, SandboxError, ScenarioFailed, Session, Step,
                     pixel, tool, wait_until)

PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "settings_portal.py")
# The portal's colour scheme, as GVariant texts.
PREFER_DARK = "uint32 1"
PREFER_LIGHT = "uint32 2"
WRONG_TYPE = "'prefer-dark'"
PORTAL_TIMEOUT = 10.0
# The page's height in a window as it opens.
PAGE_HEIGHT = 860


def _portal(s: Session) -> subprocess.Popen:
    portal = s.__dict__.get("settings_portal")
    if portal is None:
        raise SandboxError("the scenario has no settings portal (session_setup=[settings_portal(...)])")
    return portal


def _wait_for_line(s: Session, want: str, timeout: float = PORTAL_TIMEOUT) -> bool:
    """Reads the portal's standard output until the line `want`."""
    portal = _portal(s)
    deadline = time.monotonic() + timeout
    while (left := deadline - time.monotonic()) > 0:
        if not select.select([portal.stdout], [], [], left)[0]:
            return False
        line = portal.stdout.readline()
        if not line:
            return False
        if line.decode(errors="replace").strip() == want:
            return True
    return False


def settings_portal(color_scheme: str | None, late: bool = False) -> Step:
    """The desktop's settings portal on the session bus, answering with
    `color_scheme`; with None, it owns the portal's name and never answers.
    A late portal holds its answers until `portal_answers`."""
    def action(s: Session):
        if s.dbus is None:
            raise SandboxError("there is no session bus for the settings portal (dbus-daemon)")
        mode = [("late" if late else "answers"), color_scheme] if color_scheme is not None else ["silent"]
        portal = subprocess.Popen(
            ["/usr/bin/python3", PORTAL, *mode], env={**s.display.env, "DBUS_SESSION_BUS_ADDRESS": SESSION_BUS},
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0,
            stderr=open(os.path.join(s.outdir, "settings-portal.log"), "w"), start_new_session=True)
        s.display.procs.append(portal)
        s.__dict__["settings_portal"] = portal
        if not _wait_for_line(s, "ready"):
            raise SandboxError(f"the stand-in settings portal did not come up (see {s.outdir}/settings-portal.log)")
    what = f"answering {color_scheme}{' late' if late else ''}" if color_scheme is not None else "that never answers"
    return Step(f"the desktop has a settings portal {what}", action)


def expect_portal_asked(method: str = "Read") -> Step:
    """The program called the stand-in portal (so what follows is its answer,
    or its silence, at work)."""
    def action(s: Session):
        if not _wait_for_line(s, f"asked {method}", 20):
            raise ScenarioFailed(f"the program did not call {method} of the settings portal within 20 s")
    return Step(f"the program asks the settings portal ({method})", action)


def desktop_switches_to(color_scheme: str) -> Step:
    """The user switches the desktop's appearance: the portal's colour scheme
    changes and it sends SettingChanged."""
    def action(s: Session):
        _portal(s).stdin.write(f"{color_scheme}\n".encode())
        if not _wait_for_line(s, "changed"):
            raise SandboxError("the stand-in settings portal did not send its change")
    return Step(f"the desktop switches to colour scheme {color_scheme}", action)


def portal_answers() -> Step:
    """A late portal answers the calls it held, each with the colour scheme
    the desktop had when the call was made."""
    def action(s: Session):
        _portal(s).stdin.write(b"answer\n")
        if not _wait_for_line(s, "answered"):
            raise SandboxError("the stand-in settings portal did not answer its held calls")
    return Step("the settings portal answers, late, what it was asked", action)


def _shade(rgb: tuple[int, ...] | None) -> str:
    if rgb is None:
        return "unreadable"
    if max(rgb) < 100:
        return "dark"
    if min(rgb) > 180:
        return "light"
    return "neither light nor dark"


def _capture(s: Session, path: str) -> tuple[int, int]:
    """Captures the program's window, from the X server or the Wayland
    compositor; its size."""
    if s.wayland:
        pid = s.running_app().proc.pid
        if not wait_until(lambda: s.wayland.window(pid), WINDOW_TIMEOUT, 0.2):
            raise ScenarioFailed(f"no window of the program was shown within {WINDOW_TIMEOUT:g} s")
        return s.wayland.capture(pid, path)
    wid = s.app_window()
    s.display.x(tool("import"), "-window", wid, path, timeout=20)
    info = s.display.window_info(wid)
    return (info.width, info.height) if info else (0, 0)


def expect_menu_bar(shade: str, timeout: float = 10.0) -> Step:
    """The window's menu bar is drawn `shade` ("light" or "dark"): its free
    space right of the menus, in a capture of the window. The bar lies right
    above the page (1280 x 860 at the window's bottom), under the title bar
    that GTK draws itself on Wayland."""
    def action(s: Session):
        shot = os.path.join(s.outdir, f"menu-bar-{shade}.png")

        def seen() -> list[tuple[tuple[int, int], tuple[int, ...] | None]]:
            _, height = _capture(s, shot)
            y = height - PAGE_HEIGHT - MENU_BAR_HEIGHT // 2
            return [((x, y), pixel(shot, x, y)) for x in (1000, 1270)]
        # The restyle after a switch reaches the screen within a frame or two.
        if not wait_until(lambda: all(_shade(rgb) == shade for _, rgb in seen()), timeout, 0.3):
            got = "; ".join(f"{xy} rgb{rgb} ({_shade(rgb)})" for xy, rgb in seen())
            raise ScenarioFailed(f"the menu bar was drawn {got}, expected it {shade}")
    return Step(f"the menu bar is drawn {shade}", action)


def expect_stderr_silent_about(*words: str) -> Step:
    """No line of the program's standard error mentions any of words. GDK's
    own warnings are let be: on Wayland GDK reads the portal itself and says
    so when it finds none, as it does for any GTK program."""
    def action(s: Session):
        for line in s.running_app().stderr.splitlines():
            if "Gdk-WARNING" in line:
                continue
            if any(w.lower() in line.lower() for w in words):
                raise ScenarioFailed(f"the program printed {line!r} on standard error, expected nothing "
                                     f"about {', '.join(words)}")
    return Step(f"nothing is printed about {', '.join(words)}", action)


def capture_window(name: str) -> Step:
    """Saves a capture of the program's window (for a person to look at)."""
    return Step(f"capture of the window: {name}", lambda s: _capture(s, os.path.join(s.outdir, f"{name}.png")))
