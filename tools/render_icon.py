#!/usr/bin/env python3
"""Renders the application icon at one size into a PNG file, from the same
artwork (tools/draw_icon.py) that icons/icon.png is drawn from; the build makes
the icon theme's sizes with it.

    python3 tools/render_icon.py SIZE OUT.png
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import draw_icon  # noqa: E402


def main() -> int:
    if len(sys.argv) != 3 or not sys.argv[1].isdigit() or not 1 <= int(sys.argv[1]) <= 1024:
        print("usage: render_icon.py SIZE(1-1024) OUT.png", file=sys.stderr)
        return 2
    size, out = int(sys.argv[1]), sys.argv[2]
    data = draw_icon.encode_png(draw_icon.render(size))
    # Renamed into place, so a build stopped half-way leaves no truncated icon
    # that looks up to date.
    partial = out + ".partial"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
