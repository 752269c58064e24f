"""Steps for the application menu and the lifecycle: the active window, the
window manager's state of a window, other top-level windows of the program
(About), and a second launch while the first one runs."""

from __future__ import annotations

import os
import re
import signal
import subprocess
import time

from harness import (EXIT_TIMEOUT, WINDOW_TIMEOUT, ScenarioFailed, Session, Step, tool,
                     wait_until)


def _wm_state(s: Session, wid: str) -> set[str]:
    return s.display.wm_state(wid)


def _active_window(s: Session) -> int | None:
    out = s.display.x(tool("xprop"), "-root", "_NET_ACTIVE_WINDOW", check=False)
    m = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
    return int(m.group(1), 16) if m else None


def _windows_titled(s: Session, title: str) -> list[str]:
    return [wid for wid, _, t in s.display.client_windows() if t == title]


def expect_active() -> Step:
    """The program's window is the one the window manager has focused."""
    def action(s: Session):
        wid = int(s.app_window(), 16)
        if not wait_until(lambda: _active_window(s) == wid, 5, 0.1):
            got = _active_window(s)
            shown = f"0x{got:x}" if got else "none"
            raise ScenarioFailed(f"the active window was {shown}, expected the program's window "
                                 f"0x{wid:x}")
    return Step("the program's window is the active window", action)


def expect_wm_state(state: str, present: bool = True, timeout: float = 5.0) -> Step:
    """The window manager shows _NET_WM_STATE_<state> on the program's window
    (or, with present False, does not)."""
    name = f"_NET_WM_STATE_{state}"

    def action(s: Session):
        wid = s.app_window()
        if not wait_until(lambda: (name in _wm_state(s, wid)) == present, timeout, 0.1):
            got = sorted(_wm_state(s, wid)) or ["no state"]
            want = "with" if present else "without"
            raise ScenarioFailed(f"the window's state was {', '.join(got)}, expected it {want} {name}")
    return Step(f"the window is {'' if present else 'not '}{state.lower()}", action)


def expect_window_titled(title: str, present: bool = True, timeout: float = 10.0) -> Step:
    def action(s: Session):
        if not wait_until(lambda: bool(_windows_titled(s, title)) == present, timeout, 0.1):
            windows = ", ".join(repr(t) for _, _, t in s.display.client_windows()) or "none"
            raise ScenarioFailed(f"windows on screen: {windows}; expected "
                                 f"{'a' if present else 'no'} window titled {title!r}")
    return Step(f"{'a' if present else 'no'} window titled {title!r} is on screen", action)


def _coloured_rows(ppm: bytes) -> list[int]:
    """The rows of a binary PPM image that have a pixel of clear colour (not grey)."""
    fields = ppm.split(maxsplit=4)
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    rows = []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        if any(max(row[i:i + 3]) - min(row[i:i + 3]) > 48 for i in range(0, len(row), 3)):
            rows.append(y)
    return rows


def expect_only_logo_coloured(title: str) -> Step:
    """The program's window titled `title` shows colour only in one block of
    rows, its logo: selected text and a focus ring are drawn in the theme's
    blue, everything else in greys."""
    def action(s: Session):
        found = _windows_titled(s, title)
        if not found:
            raise ScenarioFailed(f"no window titled {title!r} on screen")
        shot = os.path.join(s.outdir, "only-logo-coloured.png")
        s.display.x(tool("import"), "-window", found[0], shot, timeout=20)
        ppm = subprocess.run([tool("convert"), shot, "-depth", "8", "ppm:-"], capture_output=True,
                             timeout=20, check=True, stdin=subprocess.DEVNULL).stdout
        rows = _coloured_rows(ppm)
        blocks: list[list[int]] = []
        for y in rows:
            # The logo's white stripes part its own rows by a line or two.
            if blocks and y <= blocks[-1][1] + 4:
                blocks[-1][1] = y
            else:
                blocks.append([y, y])
        if len(blocks) != 1:
            shown = ", ".join(f"rows {a}-{b}" for a, b in blocks) or "nowhere"
            raise ScenarioFailed(f"the window {title!r} showed colour in {shown} (see {shot}), expected it "
                                 "only in its logo: nothing selected, no focus ring")
    return Step(f"the window {title!r} has nothing selected or focused (colour only in its logo)", action)


def press_key_in(title: str, keys: str) -> Step:
    """Presses keys with the program's window titled `title` active."""
    def action(s: Session):
        found = _windows_titled(s, title)
        if not found:
            raise ScenarioFailed(f"no window titled {title!r} to press {keys} in")
        x_ = tool("xdotool")
        s.display.x(x_, "windowactivate", "--sync", found[0], check=False, timeout=5)
        s.display.x(x_, "key", "--clearmodifiers", keys)
    return Step(f"the user presses {keys} in the window {title!r}", action)


def open_menu_bar() -> Step:
    """F10 with the program's window active, the pointer parked off the
    window so that it highlights no menu item."""
    def action(s: Session):
        wid = s.app_window()
        x_ = tool("xdotool")
        s.display.x(x_, "mousemove", "0", "0")
        s.display.x(x_, "windowactivate", "--sync", wid, check=False, timeout=5)
        s.display.x(x_, "key", "--clearmodifiers", "F10")
        time.sleep(0.4)
    return Step("the user opens the menu bar with F10", action)


def press_keys_in_turn(*keys: str, pause: float = 0.4) -> Step:
    """Presses keys one after another into whatever has the focus now, as a
    person going through a menu with the keyboard."""
    def action(s: Session):
        for k in keys:
            s.display.x(tool("xdotool"), "key", "--clearmodifiers", k)
            time.sleep(pause)
    return Step(f"the user presses {', '.join(keys)}", action)


def expect_running(during: float = 1.5) -> Step:
    def action(s: Session):
        app = s.running_app()
        time.sleep(during)
        if app.proc.poll() is not None:
            raise ScenarioFailed(f"the program ended with status {app.proc.returncode}, "
                                 "expected it to keep running")
    return Step("the program keeps running", action)


def send_signal(name: str) -> Step:
    """The system, or a person at a terminal, asks the program to end by signal."""
    def action(s: Session):
        s.running_app().proc.send_signal(getattr(signal, name))
    return Step(f"the program is sent {name}", action)


def second_launch(args: list[str] | None = None, status: int = 0,
                  timeout: float = EXIT_TIMEOUT) -> Step:
    """Starts the program again while it runs, in the same session, and
    expects that start to end by itself with `status`."""
    args = list(args or [])

    def action(s: Session):
        first = s.running_app()
        if first.proc.poll() is not None:
            raise ScenarioFailed("the program had ended before its second launch")
        run_dir = os.path.join(s.outdir, f"start-{s.starts}-again")
        second = s.launch_again(args, run_dir)
        try:
            got = second.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            windows = s.display.client_windows()
            second.proc.kill()
            raise ScenarioFailed(f"the second launch was still running {timeout:g} s later "
                                 f"(windows on screen: {windows}), expected it to end with "
                                 f"status {status}")
        if got != status:
            raise ScenarioFailed(f"the second launch ended with status {got}, expected {status}"
                                 f" (its standard error: {second.stderr[-500:]!r})")
        mine = [w for w in s.display.client_windows() if w[1] == second.proc.pid]
        if mine:
            raise ScenarioFailed(f"the second launch showed a window of its own: {mine}")
        others = s.second_instances(second)
        if others:
            raise ScenarioFailed(f"the second launch left a second instance running: {others}")
    shown = f" with {args}" if args else ""
    return Step(f"the program is launched again{shown} and that launch ends with status "
                f"{status}", action)


def wait_for_window(timeout: float = WINDOW_TIMEOUT) -> Step:
    return Step("the program's window is shown", lambda s: s.app_window(timeout))
