"""The window draws its page: on this machine's GL, whatever path the program
chose for it, the page's own colours reach the screen (not a blank or black
window). The start-up benchmark (bench/startup.py) uses the same page."""

from __future__ import annotations

import os
import time

from harness import (MENU_BAR_HEIGHT, WINDOW_TITLE, Scenario, ScenarioFailed, Step,
                     expect_first_request, expect_report, expect_window, log, page, pixel, screenshot, tool)

# A colour no default background has, over the whole page but a band at the
# top, whose colour differs, so a page drawn shifted or only in part shows too.
PAGE_COLOUR = (23, 161, 97)
BAND_COLOUR = (201, 44, 122)
BAND_HEIGHT = 120

DRAWN_PAGE = page(
    title="Tarnwicket stand-in",
    body=(f"<div style='position:fixed;inset:0;background:rgb{PAGE_COLOUR}'></div>"
          f"<div style='position:fixed;left:0;right:0;top:0;height:{BAND_HEIGHT}px;"
          f"background:rgb{BAND_COLOUR}'></div>"),
    # Two frames later the page has been painted at least once.
    script="requestAnimationFrame(() => requestAnimationFrame(() => report('drawn', 'yes')));")


# What the program's choice of render path reads, and what it sets for GTK
# and WebKit (shell/render_path.cpp).
RENDER_VARIABLES = ("LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "GSK_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE",
                    "WEBKIT_FORCE_COMPOSITING_MODE", "GDK_DEBUG")


def keep_render_path() -> Step:
    """Keeps, in render-path.txt and the log, the DRM devices the program saw
    and the render path it chose: the variables its web content process was
    started with, which the program set before GTK and WebKit began. A
    machine's own GPU (a virtual machine's display card, say) can lead
    elsewhere than any machine the suite ran on before; this says where."""
    def action(s):
        lines = []
        try:
            devices = sorted(os.listdir("/dev/dri"))
        except OSError:
            devices = []
        for name in devices:
            try:
                driver = os.path.basename(os.readlink(f"/sys/class/drm/{name}/device/driver"))
            except OSError:
                driver = "no driver found"
            usable = os.access(f"/dev/dri/{name}", os.R_OK | os.W_OK)
            lines.append(f"/dev/dri/{name}: {driver}{'' if usable else ', not usable'}")
        if not devices:
            lines.append("/dev/dri: no devices")
        pids = s.web_content_processes()
        environment = {}
        for pid in pids:
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environment = dict(entry.decode(errors="replace").partition("=")[::2]
                                       for entry in f.read().split(b"\0") if b"=" in entry)
                break
            except OSError:
                continue
        if not pids:
            lines.append("no web content process to read the chosen variables from")
        for name in RENDER_VARIABLES:
            lines.append(f"{name}={environment[name]}" if name in environment else f"{name} unset")
        with open(os.path.join(s.outdir, "render-path.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        for line in lines:
            log(f"render path: {line}")
    return Step("the render path the program chose is kept", action)


def expect_page_drawn(spots: list[tuple[int, int, tuple[int, int, int]]]) -> Step:
    """The window's content, captured from the X server, has the page's colour
    at each spot (page coordinates); the capture is kept as window.png."""
    def action(s):
        wid = s.app_window()
        shot = os.path.join(s.outdir, "window.png")

        def mismatches() -> list[str]:
            s.display.x(tool("import"), "-window", wid, shot, timeout=20)
            wrong = []
            for x, y, want in spots:
                # The menu bar is above the page in the window's capture.
                got = pixel(shot, x, y + MENU_BAR_HEIGHT)
                if got is None or any(abs(g - w) > 2 for g, w in zip(got, want)):
                    wrong.append(f"({x}, {y}) was {'rgb' + str(got) if got else 'unreadable'}, "
                                 f"expected rgb{want}")
            return wrong
        # The page has painted; the frame may reach the X server a little later.
        wrong = mismatches()
        deadline = time.monotonic() + 5
        while wrong and time.monotonic() < deadline:
            time.sleep(0.5)
            wrong = mismatches()
        if wrong:
            raise ScenarioFailed("the window does not show the page: " + "; ".join(wrong))
    return Step("the window shows the page's colours", action)


SCENARIOS = [
    Scenario(
        name="render_window_draws_the_page",
        pages={"/": DRAWN_PAGE},
        steps=[
            expect_window(title=WINDOW_TITLE, content_size=(1280, 860)),
            expect_first_request("GET", "app.tarnwicket.pro", "/"),
            expect_report("drawn", "yes"),
            keep_render_path(),
            expect_page_drawn([
                (20, 20, BAND_COLOUR),
                (1260, BAND_HEIGHT - 10, BAND_COLOUR),
                (20, BAND_HEIGHT + 10, PAGE_COLOUR),
                (640, 430, PAGE_COLOUR),
                (1260, 840, PAGE_COLOUR),
            ]),
            screenshot("screen"),
        ]),
]
