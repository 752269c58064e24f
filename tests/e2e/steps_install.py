"""Steps for installing the program's Debian package inside the sandbox,
starting it as a launcher does, and removing it again.

The package is installed with dpkg into a private root whose dpkg database
is a copy of this system's, so its dependencies are checked against what is
really installed. An overlay then shows the root's /usr over the system's
/usr, in the sandbox's mount namespace only: inside the sandbox the program
is installed as a user's system would have it, and nothing outside changes.
Removing the package is dpkg's removal, and dropping the overlay.

The package comes from the environment variable TARNWICKET_DEB, which CTest
sets to the package that its fixture has just made.
"""

from __future__ import annotations

import os
import re
import subprocess

from harness import (ScenarioFailed, SandboxError, Session, Step, WINDOW_TIMEOUT, install_opener,
                     log, mount, other_processes, run_tool, tool, wait_until)

APP_ID = "pro.tarnwicket.desktop.preview"
PACKAGE = "tarnwicket-desktop"
PACKAGE_ENV = "TARNWICKET_DEB"
# Sizes the package installs into the hicolor icon theme.
THEME_ICON_SIZES = {16, 24, 32, 48, 64, 128, 256, 512}
# The compiled-in window icon.
STORED_ICON_SIZE = 512
INSTALLED_FILES = ("/usr/bin/tarnwicket-desktop",
                   f"/usr/share/applications/{APP_ID}.desktop",
                   f"/usr/share/icons/hicolor/48x48/apps/{APP_ID}.png")


class Installed:
    """What the install steps keep on the session between them."""

    def __init__(self, root: str) -> None:
        self.root = root
        self.pid: int | None = None
        self.window: str | None = None


def _installed(s: Session) -> Installed:
    found = getattr(s, "installed", None)
    if found is None:
        raise SandboxError("no package was installed by an earlier step")
    return found


def _dpkg(root: str, *args: str) -> subprocess.CompletedProcess:
    return run_tool([tool("dpkg"), f"--root={root}", f"--log={root}/var/log/dpkg.log", *args],
                    timeout=60, check=False)


def _make_root(root: str) -> None:
    """A root whose dpkg database knows this system's packages: their state
    and their file lists (linked, since dpkg only reads those of others)."""
    admin = os.path.join(root, "var/lib/dpkg")
    for d in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(admin, d), exist_ok=True)
    os.makedirs(os.path.join(root, "var/log"), exist_ok=True)
    with open("/var/lib/dpkg/status", "rb") as src, open(os.path.join(admin, "status"), "wb") as dst:
        dst.write(src.read())
    for name in os.listdir("/var/lib/dpkg/info"):
        if name.endswith(".list"):
            os.symlink(os.path.join("/var/lib/dpkg/info", name), os.path.join(admin, "info", name))


def install_package() -> Step:
    def action(s: Session):
        deb = os.environ.get(PACKAGE_ENV)
        if not deb or not os.path.isfile(deb):
            raise SandboxError(f"{PACKAGE_ENV} names no package ({deb!r}); build it with "
                               "`cmake --build <dir> --target package`")
        root = os.path.join(s.outdir, "system")
        _make_root(root)
        done = _dpkg(root, "--install", deb)
        if done.returncode != 0:
            raise ScenarioFailed(f"dpkg could not install {os.path.basename(deb)} (status "
                                 f"{done.returncode}): {(done.stderr or done.stdout).strip()}")
        mount("-t", "overlay", "overlay", "-o", f"lowerdir={root}/usr:/usr", "/usr")
        # The overlay hides the stand-in opener bound over the system's; put it
        # back (it goes with the overlay, and the first one shows again).
        opener = s.scenario.opener
        if opener.get("mode", "record") != "record":
            raise SandboxError("an installed program is only run with the recording opener")
        install_opener("record", s.outdir, s.opener_log, exit_status=opener.get("exit_status", 0),
                       delay=opener.get("delay", 0.0))
        missing = [p for p in INSTALLED_FILES if not os.path.exists(p)]
        if missing:
            raise ScenarioFailed(f"after installing the package, {', '.join(missing)} did not exist")
        s.installed = Installed(root)
    return Step(f"the package from ${PACKAGE_ENV} is installed with dpkg", action)


def launch_from_launcher(app_id: str = APP_ID) -> Step:
    """Starts the program as an application launcher does: by the launcher
    entry's id, which is looked up where the package put it."""
    def action(s: Session):
        installed = _installed(s)
        # The program inherits the launcher's output: files, not pipes, so
        # that the launcher's end is not waited for until the program's.
        os.makedirs(s.home, exist_ok=True)
        run_dir = os.path.join(s.outdir, "launched")
        os.makedirs(run_dir, exist_ok=True)
        with open(os.path.join(run_dir, "stdout.txt"), "wb") as out, \
                open(os.path.join(run_dir, "stderr.txt"), "wb") as err:
            launcher = subprocess.Popen([tool("gtk4-launch"), app_id], env=s.app_env,
                                        cwd=s.home, stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=err, start_new_session=True)
        try:
            status = launcher.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise ScenarioFailed(f"gtk4-launch {app_id} was still running 20 s later, expected "
                                 "it to start the program and end")
        if status != 0:
            with open(os.path.join(run_dir, "stderr.txt"), errors="replace") as f:
                raise ScenarioFailed(f"gtk4-launch {app_id} failed with status {status}: "
                                     f"{f.read().strip()}")
        installed.window = None
    return Step(f"the user starts {app_id} from the application launcher", action)


def _window_class(s: Session, wid: str) -> tuple[str, ...] | None:
    out = s.display.x(tool("xprop"), "-id", wid, "WM_CLASS", check=False)
    m = re.match(r'^WM_CLASS\(STRING\) = (.*)$', out.strip())
    return tuple(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1))) if m else None


def expect_window_class(window_class: str = APP_ID, title: str | None = None,
                        timeout: float = WINDOW_TIMEOUT) -> Step:
    """A window shows whose WM_CLASS is window_class for both instance and
    class, as the launcher entry's StartupWMClass expects."""
    def action(s: Session):
        installed = _installed(s)

        def find():
            for wid, pid, _ in s.display.client_windows():
                info = s.display.window_info(wid)
                if info and info.viewable and _window_class(s, wid) == (window_class, window_class):
                    return wid, pid
            return None
        found = wait_until(find, timeout, 0.2)
        if not found:
            seen = [(t, _window_class(s, w)) for w, _, t in s.display.client_windows()]
            raise ScenarioFailed(f"no window of class {window_class!r} was shown within "
                                 f"{timeout:g} s (windows on screen: {seen or 'none'})")
        installed.window, installed.pid = found
        log(f"window {installed.window} of process {installed.pid} shown")
        if title is not None and s.display.title(installed.window) != title:
            raise ScenarioFailed(f"the window is titled {s.display.title(installed.window)!r}, "
                                 f"expected {title!r}")
    return Step(f"a window of class {window_class!r} is shown"
                + (f" titled {title!r}" if title else ""), action)


def _icon_sizes(s: Session, wid: str) -> list[int]:
    """The square sizes of the icons in the window's _NET_WM_ICON, in order."""
    out = s.display.x(tool("xprop"), "-id", wid, "-notype", "-f", "_NET_WM_ICON", "32c",
                      "=$0+", "_NET_WM_ICON", check=False, timeout=20)
    _, _, values = out.partition("=")
    numbers = [int(v) for v in values.replace(",", " ").split() if v.isdigit()]
    sizes, at = [], 0
    while at + 2 <= len(numbers):
        width, height = numbers[at], numbers[at + 1]
        sizes.append(width if width == height else -1)
        at += 2 + width * height
    return sizes


def expect_window_icon(source: str) -> Step:
    """source "theme": the icons come from the icon theme, where the package
    put every size; "stored": the one compiled-in 512 x 512 icon."""
    def action(s: Session):
        wid = _installed(s).window if source == "theme" else s.app_window()
        if wid is None:
            raise SandboxError("no window to look at")
        sizes = wait_until(lambda: _icon_sizes(s, wid), 5, 0.2)
        if source == "theme":
            ok = bool(sizes) and set(sizes) <= THEME_ICON_SIZES and min(sizes) < STORED_ICON_SIZE
            want = f"icons from the icon theme, of sizes among {sorted(THEME_ICON_SIZES)}"
        else:
            ok = sizes == [STORED_ICON_SIZE]
            want = f"only the stored {STORED_ICON_SIZE} x {STORED_ICON_SIZE} icon"
        if not ok:
            raise ScenarioFailed(f"the window's icons were of sizes {sizes or 'none'}, expected {want}")
    return Step("the window's icon comes from the icon theme" if source == "theme"
                else "the window's icon is the stored one", action)


def _ended(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return True
    if state == "Z":
        try:  # orphaned to the harness, which is PID 1
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass
        return True
    return False


def close_launched_window(timeout: float = 15.0) -> Step:
    """The user closes the window; the program and its helpers end."""
    def action(s: Session):
        installed = _installed(s)
        if installed.window is None or installed.pid is None:
            raise SandboxError("no launched window to close")
        s.display.x(tool("wmctrl"), "-i", "-c", installed.window)
        if not wait_until(lambda: _ended(installed.pid), timeout, 0.1):
            raise ScenarioFailed(f"the program was still running {timeout:g} s after its window "
                                 "was closed, expected it to end")
        # As between two launches: WebKit's helpers write out the web data
        # before they go.
        if not wait_until(lambda: not other_processes(s.harness_pids()), 10):
            log(f"still running after the program ended: {other_processes(s.harness_pids())}")
    return Step("the user closes the window and the program ends", action)


def _web_data(home: str) -> dict[str, int]:
    found = {}
    for base in (".local/share", ".cache"):
        top = os.path.join(home, base, APP_ID)
        for d, _, files in os.walk(top):
            for f in files:
                path = os.path.join(d, f)
                found[os.path.relpath(path, home)] = os.lstat(path).st_size
    return found


def uninstall_package() -> Step:
    """dpkg removes the package; the overlay goes; the user's web data stays
    exactly as it was."""
    def action(s: Session):
        installed = _installed(s)
        before = _web_data(s.home)
        if not any(p.startswith(".local/share/") for p in before):
            raise ScenarioFailed(f"no web data was kept under {s.home}/.local/share/{APP_ID} "
                                 "before the package was removed")
        done = _dpkg(installed.root, "--remove", PACKAGE)
        if done.returncode != 0:
            raise ScenarioFailed(f"dpkg could not remove {PACKAGE} (status {done.returncode}): "
                                 f"{(done.stderr or done.stdout).strip()}")
        left = [p for p in INSTALLED_FILES if os.path.lexists(installed.root + p)]
        if left:
            raise ScenarioFailed(f"removing the package left {', '.join(left)} behind")
        # Lazily: services that the session bus started from the overlay may
        # still hold files of it open.
        run_tool([tool("umount"), "--lazy", "/usr"])
        if os.path.lexists(INSTALLED_FILES[0]):
            raise ScenarioFailed(f"{INSTALLED_FILES[0]} still exists after the package was removed")
        after = _web_data(s.home)
        gone = sorted(set(before) - set(after))
        changed = sorted(p for p in set(before) & set(after) if before[p] != after[p])
        if gone or changed:
            raise ScenarioFailed(f"removing the package touched the user's web data: gone {gone}, "
                                 f"changed {changed}; expected it left alone")
        del s.installed
    return Step("the package is removed with dpkg and the user's web data is left alone", action)


def start_build() -> Step:
    """Starts the program from the build, as the harness starts it."""
    def action(s: Session):
        s.start_app()
    return Step("the program is started from the build", action)
