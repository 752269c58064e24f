#!/usr/bin/env python3
"""Checks the macOS bundle's Info.plist, as CMake makes it from
packaging/macos/Info.plist.in, and the icon file it names.

Usage: check_bundle.py Info.plist icon.icns VERSION
"""
import plistlib
import sys

# The project's version, which CMake gives on the command line.
PROJECT_VERSION = object()

# Key, the value it must have (or a test of it), and what it is for.
EXPECTED = [
    ("CFBundleIdentifier", "pro.tarnwicket.desktop.preview", "the bundle identifier"),
    ("CFBundleName", "Tarnwicket Preview", "the name menus and the About panel find"),
    ("CFBundleDisplayName", "Tarnwicket Preview", "the name the Finder and Dock show"),
    ("CFBundleExecutable", "Tarnwicket Preview", "the program inside Contents/MacOS"),
    ("CFBundlePackageType", "APPL", "an application bundle"),
    ("CFBundleShortVersionString", PROJECT_VERSION, "the version users see"),
    ("CFBundleVersion", PROJECT_VERSION, "the build version"),
    ("CFBundleIconFile", "icon.icns", "the icon copied into Contents/Resources"),
    ("LSMinimumSystemVersion", "12.0", "the oldest macOS with every call the shell makes unchecked"),
    ("NSHighResolutionCapable", True, "sharp on Retina screens"),
    ("LSApplicationCategoryType", lambda v: isinstance(v, str) and v.startswith("public.app-category."),
     "an App Store category"),
    ("NSCameraUsageDescription", lambda v: isinstance(v, str) and len(v.strip()) > 0,
     "macOS refuses the granted camera capture without it"),
    ("NSMicrophoneUsageDescription", lambda v: isinstance(v, str) and len(v.strip()) > 0,
     "macOS refuses the granted microphone capture without it"),
]


def main(plist_path, icon_path, version):
    failures = []
    with open(plist_path, "rb") as f:
        raw = f.read()
    if b"${" in raw or b"@MACOSX" in raw:
        failures.append("Info.plist still holds a placeholder that CMake did not fill in")
    try:
        info = plistlib.loads(raw)
    except Exception as e:  # the file is not a property list at all
        print(f"Info.plist is not a valid property list: {e}")
        return 1
    for key, want, why in EXPECTED:
        if want is PROJECT_VERSION:
            want = version
        if key not in info:
            failures.append(f"{key} ({why}) is missing")
            continue
        got = info[key]
        ok = want(got) if callable(want) else got == want and type(got) is type(want)
        if not ok:
            shown = "a valid value" if callable(want) else repr(want)
            failures.append(f"{key} ({why}): expected {shown}, found {got!r}")
    with open(icon_path, "rb") as f:
        head = f.read(8)
    if head[:4] != b"icns":
        failures.append(f"{icon_path} is not an Apple icon file (it starts {head[:4]!r}, not b'icns')")
    elif int.from_bytes(head[4:8], "big") != len(open(icon_path, "rb").read()):
        failures.append(f"{icon_path} is cut short or padded: its header gives another length")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
