#!/bin/sh
# same_pixels.sh EMBED_TOOL THEME_ICON WINDOW_ICON WORK_DIR
#
# The launcher's icon (drawn at build time) and the window's icon
# (icons/icon.png, compiled in) must be the same picture. Both are decoded by
# the tool that compiles the window icon in, and their pixels compared.
set -eu
tool=$1 theme_icon=$2 window_icon=$3 work=$4
mkdir -p "$work"
"$tool" "$theme_icon" "$work/theme.cpp"
"$tool" "$window_icon" "$work/window.cpp"
# The first line names the source file; the rest is the size and the pixels.
tail -n +2 "$work/theme.cpp" > "$work/theme.pixels"
tail -n +2 "$work/window.cpp" > "$work/window.pixels"
if ! cmp -s "$work/theme.pixels" "$work/window.pixels"; then
  echo "the launcher's icon $theme_icon and the window's icon $window_icon differ in size or pixels,"
  echo "expected the same picture (remake icons/icon.png with: python3 tools/draw_icon.py)"
  exit 1
fi
