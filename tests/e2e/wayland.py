"""A headless Wayland compositor for the scenarios that run the program on
Wayland instead of the X server: sway with its headless backend and the
pixman renderer (no GPU, no input devices), one 1920 x 1200 output, every
window floating at the size it asks for. Windows are found through sway's IPC
(swaymsg) and captured with grim.

sway refuses to run as root, which the harness is inside its sandbox: it runs
in a user namespace of its own where it is user 1000 (the sandbox's root
outside it), so the program, as root, can still reach its socket."""

from __future__ import annotations

import json
import os
import subprocess

from harness import SCREEN_SIZE, ScenarioFailed, SandboxError, tool, wait_until

CONFIG = """\
output HEADLESS-1 resolution {width}x{height} position 0 0
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
xwayland disable
"""


class Compositor:
    def __init__(self, runtime_dir: str, home: str, outdir: str, env: dict[str, str]) -> None:
        self.runtime_dir = runtime_dir
        self.home = home
        self.outdir = outdir
        self.env = env
        self.socket: str | None = None
        self.proc: subprocess.Popen | None = None

    def start(self) -> subprocess.Popen:
        config = os.path.join(self.outdir, "sway.conf")
        width, height = SCREEN_SIZE
        with open(config, "w") as f:
            f.write(CONFIG.format(width=width, height=height))
        before = set(os.listdir(self.runtime_dir))
        env = {**self.env, "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime_dir,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen(
            [tool("unshare"), "--user", "--map-user=1000", "--map-group=1000", tool("sway"), "-c", config],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.outdir, "sway.log"), "w"), start_new_session=True)

        def sockets():
            new = set(os.listdir(self.runtime_dir)) - before
            wayland = [n for n in new if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in new if n.startswith("sway-ipc.")]
            return (wayland[0], ipc[0]) if wayland and ipc and self.proc.poll() is None else None
        found = wait_until(sockets, 15, 0.1)
        if not found:
            raise SandboxError(f"sway did not come up (see {self.outdir}/sway.log)")
        self.socket = found[0]
        self.ipc = os.path.join(self.runtime_dir, found[1])
        return self.proc

    def _tree(self) -> dict:
        done = subprocess.run([tool("swaymsg"), "-s", self.ipc, "-r", "-t", "get_tree"], capture_output=True,
                              text=True, timeout=10, stdin=subprocess.DEVNULL)
        return json.loads(done.stdout) if done.returncode == 0 else {}

    def window(self, pid: int) -> dict | None:
        """The program's visible window: its title and its rectangle on the output."""
        stack = [self._tree()]
        while stack:
            node = stack.pop()
            if node.get("pid") == pid and node.get("visible"):
                return {"title": node.get("name"), **node["rect"]}
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return None

    def capture(self, pid: int, path: str) -> tuple[int, int]:
        """Captures the program's window into path; its size."""
        window = self.window(pid)
        if not window:
            raise ScenarioFailed("the program shows no window on the Wayland output")
        geometry = f"{window['x']},{window['y']} {window['width']}x{window['height']}"
        subprocess.run([tool("grim"), "-g", geometry, path], check=True, timeout=20, stdin=subprocess.DEVNULL,
                       env={**self.env, "XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": self.socket})
        return window["width"], window["height"]
