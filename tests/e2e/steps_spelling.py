"""Steps for spelling: where the page's words lie, and which of them the
web view underlines as misspelt, read from a capture of the window."""

from __future__ import annotations

import json
import os
import subprocess
import time

from harness import PLATFORM_HOST, REPORT_TIMEOUT, ScenarioFailed, Session, Step, log, tool, wait_until
from steps_accessibility import find, walk

# The web view's accessible name, under which its context menu opens.
WEB_VIEW_NAME = "Tarnwicket Preview content"

# The page reports where each word of its fields is drawn, whenever a field
# changes: `layout`, as JSON, in page coordinates. The fields must use a font
# that the canvas measures as the field draws it.
LAYOUT_SCRIPT = """
function layout() {
  const measure = document.createElement('canvas').getContext('2d');
  const fields = {};
  for (const field of document.querySelectorAll('input')) {
    const box = field.getBoundingClientRect();
    const style = getComputedStyle(field);
    measure.font = style.font;
    const start = box.left + field.clientLeft + parseFloat(style.paddingLeft) - field.scrollLeft;
    const words = [];
    for (const m of field.value.matchAll(/\\S+/g)) {
      const left = start + measure.measureText(field.value.slice(0, m.index)).width;
      words.push([m[0], left, left + measure.measureText(m[0]).width]);
    }
    fields[field.id] = {value: field.value, top: box.top, bottom: box.bottom, words};
  }
  return {height: innerHeight, fields};
}
for (const field of document.querySelectorAll('input')) {
  field.addEventListener('focus', () => report('focus', field.id));
  field.addEventListener('input', () => {
    report(field.id, field.value);
    report('layout', JSON.stringify(layout()));
  });
}
"""

# WebKit underlines a misspelt word with a red wavy line; the page draws
# nothing red (black text on white, a blue focus ring). A word is drawn when
# its text's dark pixels are there.
MARK_PIXELS = 20
TEXT_PIXELS = 50


def _is_mark(r: int, g: int, b: int) -> bool:
    return r >= 150 and r - g >= 80 and r - b >= 80


def _is_text(r: int, g: int, b: int) -> bool:
    return max(r, g, b) < 80


def _layout(s: Session, values: dict[str, str]) -> dict | None:
    """The page's last layout whose fields hold `values`."""
    for r in reversed(s.current_run_requests()):
        if r.server != PLATFORM_HOST or r.path != "/report" or r.param("layout") is None:
            continue
        layout = json.loads(r.param("layout"))
        if all(layout["fields"].get(f, {}).get("value") == v for f, v in values.items()):
            return layout
    return None


def _capture(s: Session, path: str) -> tuple[int, int, bytes]:
    """The program's window, captured from the X server: width, height and RGB bytes."""
    wid = s.app_window()
    s.display.x(tool("import"), "-window", wid, path, timeout=20)
    size = s.display.x(tool("identify"), "-format", "%w %h", path).split()
    width, height = int(size[0]), int(size[1])
    rgb = subprocess.run([tool("convert"), path, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                         timeout=20, stdin=subprocess.DEVNULL).stdout
    return width, height, rgb


def _pixels_under_words(s: Session, layout: dict, shot: str) -> dict[tuple[str, str], tuple[int, int]]:
    """For each (field, word): how many red pixels and how many of the text's
    dark pixels lie in the field's box across the word, in a capture of the
    window."""
    width, height, rgb = _capture(s, shot)
    # The page fills the window below the menu bar.
    top = height - layout["height"]
    counts = {}
    for field, box in layout["fields"].items():
        for word, left, right in box["words"]:
            red = dark = 0
            for y in range(int(box["top"]) + top, min(int(box["bottom"]) + top, height)):
                for x in range(max(int(left), 0), min(int(right) + 1, width)):
                    i = (y * width + x) * 3
                    red += _is_mark(rgb[i], rgb[i + 1], rgb[i + 2])
                    dark += _is_text(rgb[i], rgb[i + 1], rgb[i + 2])
            counts[(field, word)] = (red, dark)
    return counts


def expect_marked(values: dict[str, str], misspelt: dict[str, list[str]], name: str,
                  wait_first: float = 0.0, timeout: float = 10.0) -> Step:
    """With the fields holding `values`, the web view underlines exactly the
    words `misspelt` names in each field, and no other word: red pixels
    across each of those words, none across any other, in a capture of the
    window saved as `name`.png. With `wait_first`, the capture is taken that
    long after the text is there (marks that never come need time to show
    they do not)."""
    def action(s: Session):
        layout = wait_until(lambda: _layout(s, values), REPORT_TIMEOUT, 0.1)
        if not layout:
            raise ScenarioFailed(f"the page never held {values}")
        time.sleep(wait_first)
        shot = os.path.join(s.outdir, f"{name}.png")

        def wrong() -> list[str]:
            found = []
            for (field, word), (red, dark) in _pixels_under_words(s, layout, shot).items():
                want = word in misspelt.get(field, [])
                if dark < TEXT_PIXELS:
                    found.append(f"{word!r} in #{field} is not drawn where the page put it ({dark} dark pixels)")
                elif want and red < MARK_PIXELS:
                    found.append(f"{word!r} in #{field} is not underlined ({red} red pixels)")
                elif not want and red:
                    found.append(f"{word!r} in #{field} is underlined ({red} red pixels)")
                elif want:
                    log(f"{word!r} in #{field}: underlined, {red} red pixels")
            return found
        if wait_until(lambda: not wrong(), timeout, 0.3):
            return
        raise ScenarioFailed(f"{'; '.join(wrong())}; expected {expected} (capture: {shot})")
    shown = "; ".join(f"{' '.join(ws)} in #{f}" for f, ws in misspelt.items())
    expected = f"{shown} underlined as misspelt, and nothing else" if shown else "no word underlined"
    return Step(f"the web view shows {expected}", action)


def context_menu_items(tree: dict) -> list[str] | None:
    """The names of the items of the web view's open context menu, in the
    order a listener meets them; None while no context menu is open."""
    view = find(tree["tree"], name=WEB_VIEW_NAME)
    menu = find(view, role="menu") if view else None
    if menu is None:
        return None
    items = [n["name"] for n, _ in walk(menu) if n["role"] == "menu item"]
    return items or None
