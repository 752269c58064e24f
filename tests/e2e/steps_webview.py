"""Steps for the web view scenarios: mouse buttons and wheel, the web content
process, files the program might leave behind, and what the window shows."""

from __future__ import annotations

import os
import signal
import subprocess
import time

from harness import (click, log, MENU_BAR_HEIGHT, PLATFORM_HOST, REPORT_TIMEOUT, ScenarioFailed, Session, Step,
                     _latest_report, tool, wait_until)


SCENARIO_DIR = os.path.dirname(os.path.abspath(__file__))

def mouse_button(button: int, x: int = 400, y: int = 300, with_keys: str | None = None) -> Step:
    """Presses and releases a mouse button (8 back, 9 forward; 4 and 5 turn the
    wheel) at page coordinates, optionally with modifier keys held."""
    def action(s: Session):
        wid = s.app_window()
        x_ = tool("xdotool")
        s.display.x(x_, "windowactivate", "--sync", wid, check=False, timeout=5)
        s.display.x(x_, "mousemove", "--window", wid, str(x), str(y + MENU_BAR_HEIGHT))
        if with_keys:
            s.display.x(x_, "keydown", with_keys)
        s.display.x(x_, "click", str(button))
        if with_keys:
            s.display.x(x_, "keyup", with_keys)
    keys = f"{with_keys}+" if with_keys else ""
    return Step(f"the user presses mouse button {keys}{button} over the page", action)


def _web_processes(s: Session) -> list[int]:
    return s.web_content_processes()


# What bubblewrap gives WebKit's web content process apart from the program:
# its own mount, PID, host name (UTS) and network namespaces. (Its own user
# namespace too, unless the program runs as root, as in the end-to-end
# sandbox, where bubblewrap needs none.) A web content process that shares one
# of them with the program runs outside WebKit's sandbox.
SANDBOX_NAMESPACES = ("mnt", "pid", "uts", "net")


def _content_code_processes(s: Session) -> list[int]:
    """The processes that run WebKit's web content code: the web content
    processes less bubblewrap's, whose arguments name the same program."""
    found = []
    for pid in s.web_content_processes():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if os.path.basename(program) == "WebKitWebProcess":
            found.append(pid)
    return found


def expect_web_process_sandboxed() -> Step:
    """Each web content process has namespaces of its own, as bubblewrap makes
    them (WebKit's sandbox), not the program's."""
    def action(s: Session):
        app = s.running_app().proc.pid
        pids = wait_until(lambda: _content_code_processes(s), 10)
        if not pids:
            raise ScenarioFailed("the program has no web content process running WebKitWebProcess")
        for pid in pids:
            shared = []
            for ns in SANDBOX_NAMESPACES:
                ours, theirs = os.readlink(f"/proc/{app}/ns/{ns}"), os.readlink(f"/proc/{pid}/ns/{ns}")
                log(f"web content process {pid}: {ns} namespace {theirs} (the program's {ours})")
                if ours == theirs:
                    shared.append(ns)
            if shared:
                raise ScenarioFailed(
                    f"web content process {pid} shares the program's {', '.join(shared)} namespace"
                    f"{'s' if len(shared) > 1 else ''}: it runs outside WebKit's sandbox (expected "
                    f"{', '.join(SANDBOX_NAMESPACES)} namespaces of its own, as bubblewrap makes them)")
    return Step("each web content process runs in WebKit's sandbox, in namespaces of its own", action)


def _kill_all(pids: list[int]) -> None:
    """SIGKILL to each process. One may be gone already, ended with another and
    reaped: the web content process ends with the bwrap that started it."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def kill_web_process() -> Step:
    """Ends the page's web content process as a crash would (SIGKILL)."""
    def action(s: Session):
        pids = wait_until(lambda: _web_processes(s), 10)
        if not pids:
            raise ScenarioFailed("the program has no web content process to end")
        _kill_all(pids)
    return Step("the web content process is killed", action)


def kill_web_process_after_each_load(times: int, key: str) -> Step:
    """Ends the web content process (SIGKILL) as soon as the page reports
    `key`, for each of the first `times` loads: a page that crashes its process
    as it loads, the same way on every WebKit release."""
    def loads_reported(s: Session) -> int:
        return len([r for r in s.current_run_requests()
                    if r.server == PLATFORM_HOST and r.path == "/report" and r.param(key) is not None])

    def action(s: Session):
        for n in range(1, times + 1):
            # The reload waits for the shell's back-off, up to 2^(n-2) s.
            if not wait_until(lambda: loads_reported(s) >= n, REPORT_TIMEOUT + 2 ** n, 0.05):
                raise ScenarioFailed(f"the page loaded {loads_reported(s)} times, expected load {n} "
                                     "after the web content process ended")
            pids = wait_until(lambda: _web_processes(s), 10)
            if not pids:
                raise ScenarioFailed(f"the program has no web content process to end at load {n}")
            _kill_all(pids)
    return Step(f"the web content process is killed after each of {times} loads", action)


def expect_request_count(path: str, count: int, timeout: float = REPORT_TIMEOUT) -> Step:
    """The platform stand-in saw exactly `count` GETs of path in this start."""
    def seen(s: Session) -> int:
        return len([r for r in s.current_run_requests() if r.path == path and r.method == "GET"])

    def action(s: Session):
        wait_until(lambda: seen(s) >= count, timeout, 0.1)
        time.sleep(1.0)
        got = seen(s)
        if got != count:
            raise ScenarioFailed(f"{path} was requested {got} times, expected {count}")
    return Step(f"{path} is requested {count} times", action)


def expect_running() -> Step:
    def action(s: Session):
        if s.running_app().proc.poll() is not None:
            raise ScenarioFailed(f"the program ended with status {s.running_app().proc.returncode}, "
                                 "expected it to keep running")
    return Step("the program is still running", action)


def expect_no_file_containing(marker: str, roots: tuple[str, ...] = ("/tmp",)) -> Step:
    """No file under the program's home or the given roots holds marker: the
    program saved nothing of what the stand-in sent."""
    needle = marker.encode()

    def action(s: Session):
        for root in (s.home, *roots):
            for folder, _, files in os.walk(root):
                for name in files:
                    path = os.path.join(folder, name)
                    # The scenarios themselves name the marker; the test CA is the harness's.
                    if (os.path.islink(path) or path.startswith(s.outdir + "/tls")
                            or path.startswith(SCENARIO_DIR + os.sep)):
                        continue
                    try:
                        with open(path, "rb") as f:
                            if needle in f.read(4 << 20):
                                raise ScenarioFailed(f"{path} holds the served file's content, "
                                                     "expected nothing saved")
                    except OSError:
                        continue
    return Step(f"no file holds {marker!r}", action)


def expect_blank_window() -> Step:
    """The page's area is one plain colour: no error page, no message."""
    def action(s: Session):
        wid = s.app_window()
        shot = os.path.join(s.outdir, "blank-window.png")
        s.display.x(tool("import"), "-window", wid, shot, timeout=20)
        info = s.display.window_info(wid)
        page_area = f"{info.width}x{info.height - MENU_BAR_HEIGHT}+0+{MENU_BAR_HEIGHT}"
        colours = s.display.x(tool("convert"), shot, "-crop", page_area, "+repage", "-format", "%k",
                              "info:").strip()
        if colours != "1":
            raise ScenarioFailed(f"the window showed {colours} colours (see {shot}), expected an "
                                 "empty view with no error page")
    return Step("the window shows an empty view", action)


def expect_window_count(count: int, timeout: float = 10.0) -> Step:
    """Exactly `count` windows are on screen (the program's and its dialogs)."""
    def action(s: Session):
        got = wait_until(lambda: len(s.display.client_windows()) == count, timeout, 0.2)
        if not got:
            shown = ", ".join(repr(t) for _, _, t in s.display.client_windows())
            raise ScenarioFailed(f"windows on screen: {shown or 'none'}, expected {count}")
    return Step(f"{count} windows are on screen", action)


def create_file(relative: str, content: str) -> Step:
    def action(s: Session):
        path = os.path.join(s.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(content)
    return Step(f"the user has a file {relative}", action)


def choose_file_in_dialog(relative: str, opened_by: tuple[int, int]) -> Step:
    """In the open file chooser, the user types the file's full path (it is
    under the program's home) and confirms. GTK 4.8's chooser takes the typed
    path at the first Return; GTK 4.18's selects the file with it and opens it
    at the second, which the user then presses. A chooser that has not taken
    the path (on a busy machine it may take keys before it is ready for them)
    is cancelled and opened again with a click at `opened_by`: typing into it
    once more would add to what it made of the first try."""
    def action(s: Session):
        x_ = tool("xdotool")
        windows = len(s.display.client_windows())
        closed = lambda: len(s.display.client_windows()) < windows
        for attempt in range(1, 4):
            s.display.x(x_, "key", "--clearmodifiers", "ctrl+l")
            time.sleep(0.5)
            s.display.x(x_, "key", "--clearmodifiers", "ctrl+a")
            s.display.x(x_, "type", "--delay", "10", os.path.join(s.home, relative))
            time.sleep(0.5)
            for _ in range(2):
                s.display.x(x_, "key", "--clearmodifiers", "Return")
                if wait_until(closed, 3.0, 0.2):
                    return
            if attempt == 3:
                break
            log(f"the chooser did not take the path at try {attempt}: it is cancelled and opened again")
            s.display.x(x_, "key", "--clearmodifiers", "Escape")
            if not wait_until(closed, 5.0, 0.2):
                raise ScenarioFailed("the file chooser did not close when cancelled")
            click(*opened_by).action(s)
            if not wait_until(lambda: len(s.display.client_windows()) >= windows, 10.0, 0.2):
                raise ScenarioFailed("the file chooser did not open again")
            time.sleep(1.0)
        raise ScenarioFailed(f"the file chooser did not take {relative} in 3 tries")
    return Step(f"the user chooses {relative} in the file chooser", action)


DRAG_SOURCE = os.path.join(SCENARIO_DIR, "drag_source.py")


def drag_file_onto_page(relative: str, x: int, y: int) -> Step:
    """Drags a file from another application's window (a stand-in file
    manager) and drops it at (x, y) in the page, with real X input."""
    def action(s: Session):
        path = os.path.join(s.home, relative)
        env = {**s.display.env, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"}
        source = subprocess.Popen(["/usr/bin/python3", DRAG_SOURCE, path], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(s.outdir, "drag-source.log"), "w"),
                                  start_new_session=True)
        s.display.procs.append(source)
        found = wait_until(lambda: [w for w in s.display.client_windows() if w[2] == "drag source"], 15)
        if not found:
            raise ScenarioFailed("the drag source window did not appear")
        wid = found[0][0]
        x_ = tool("xdotool")
        s.display.x(x_, "windowmove", "--sync", wid, "0", "0", check=False)
        time.sleep(0.5)
        src = s.display.window_info(wid)
        app = s.display.window_info(s.app_window())
        s.display.x(x_, "mousemove", "--sync", str(src.x + src.width // 2), str(src.y + src.height // 2))
        s.display.x(x_, "mousedown", "1")
        # A drag starts after the pointer has moved a few pixels while pressed.
        for step in range(1, 6):
            s.display.x(x_, "mousemove", str(src.x + src.width // 2 + step * 4), str(src.y + src.height // 2))
            time.sleep(0.05)
        tx, ty = app.x + x, app.y + MENU_BAR_HEIGHT + y
        for step in range(1, 11):
            s.display.x(x_, "mousemove", str(src.x + (tx - src.x) * step // 10),
                        str(src.y + (ty - src.y) * step // 10))
            time.sleep(0.1)
        time.sleep(0.5)
        s.display.x(x_, "mouseup", "1")
    return Step(f"the user drags {relative} from another window onto the page at ({x}, {y})", action)


def microphone() -> Step:
    """A sound server with one capture device (the monitor of a null sink), as
    a desktop with a microphone has."""
    def action(s: Session):
        runtime = s.app_env["XDG_RUNTIME_DIR"]
        env = {**s.display.env, "XDG_RUNTIME_DIR": runtime, "HOME": "/tmp/session-home"}
        server = subprocess.Popen(
            [tool("pulseaudio"), "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
             "--load=module-native-protocol-unix auth-anonymous=1", "--load=module-null-sink sink_name=desk", "--load=module-null-source source_name=mic",
             "--load=module-always-sink"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(s.outdir, "pulseaudio.log"), "w"), start_new_session=True)
        s.display.procs.append(server)
        socket_path = os.path.join(runtime, "pulse", "native")
        if not wait_until(lambda: os.path.exists(socket_path), 10):
            raise ScenarioFailed(f"the sound server did not come up (see {s.outdir}/pulseaudio.log)")
    return Step("the desktop has a microphone", action)


def expect_report_changes(key: str, before: str, timeout: float = REPORT_TIMEOUT) -> Step:
    """The page reports a value for key other than `before`."""
    def action(s: Session):
        if not wait_until(lambda: _latest_report(s, key) not in (None, before), timeout, 0.1):
            raise ScenarioFailed(f"the page's {key} stayed {before!r} for {timeout:g} s, expected a change")
    return Step(f"the page's {key} changes from {before!r}", action)


def expect_reloads_waiting_at_least(path: str, waits: list[float]) -> Step:
    """The page at path is loaded again len(waits) times, each reload at
    least its wait (in seconds) after the load before it: the lower bounds
    hold however slow the machine, and a hot loop breaks them."""
    def action(s: Session):
        def loads() -> list[float]:
            return [r.at for r in s.current_run_requests() if r.path == path and r.method == "GET"]
        wait_until(lambda: len(loads()) > len(waits), sum(waits) + 10 * (len(waits) + 1), 0.1)
        times = loads()
        gaps = [round(b - a, 2) for a, b in zip(times, times[1:])]
        log(f"{path} was loaded again after {gaps} s")
        if len(times) <= len(waits):
            raise ScenarioFailed(f"{path} was loaded {len(times)} times, expected {len(waits) + 1}")
        for n, (gap, wait) in enumerate(zip(gaps, waits), 1):
            if gap < wait:
                raise ScenarioFailed(f"reload {n} of {path} came {gap:g} s after the load before it, "
                                     f"expected at least {wait:g} s (reloads after {gaps} s)")
    return Step(f"{path} is reloaded after at least {waits} s", action)
