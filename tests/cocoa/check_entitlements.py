#!/usr/bin/env python3
"""Checks the entitlements the application is signed with: camera and
microphone access, which the hardened runtime refuses without them, and
nothing more. Reads packaging/macos/entitlements.plist here, and on a Mac what
`codesign --display --entitlements - --xml` reads back from the signed bundle.

Usage: check_entitlements.py FILE   (- for standard input)
"""
import plistlib
import sys

# Each entitlement the application needs, and what for.
REQUIRED = {
    "com.apple.security.device.camera": "a page's camera capture, which the web view grants",
    "com.apple.security.device.audio-input": "a page's microphone capture, which the web view grants",
}


def problems(raw):
    if not raw.strip():
        return ["no entitlements at all"]
    try:
        entitlements = plistlib.loads(raw)
    except Exception as e:  # plistlib raises several kinds for a malformed list
        return [f"not a valid property list: {e}"]
    if not isinstance(entitlements, dict):
        return [f"the property list holds a {type(entitlements).__name__}, not a dictionary"]
    found = []
    for key, why in REQUIRED.items():
        if key not in entitlements:
            found.append(f"{key} ({why}) is missing")
        elif entitlements[key] is not True:
            found.append(f"{key} ({why}) is {entitlements[key]!r}, not true")
    for key in sorted(entitlements.keys() - REQUIRED.keys()):
        found.append(f"{key} is granted too, beyond what the application needs")
    return found


def main(path):
    if path == "-":
        raw = sys.stdin.buffer.read()
    else:
        with open(path, "rb") as f:
            raw = f.read()
    found = problems(raw)
    for problem in found:
        print(problem)
    if not found:
        print(f"exactly {', '.join(REQUIRED)}, each true")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
