#!/usr/bin/env python3
"""Checks what installing puts on the system.

    check_install.py tree BUILD_DIR WORK_DIR   # cmake --install with a prefix and DESTDIR
    check_install.py package DEB WORK_DIR VERSION
                                               # the Debian package's files and fields

Both look at the same things: every file in its place with its mode and
nothing else, icons of the size their folder names, and a launcher entry whose
command, icon and id lead to the files installed beside it.
"""

from __future__ import annotations

import configparser
import os
import shutil
import stat
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

APP_ID = "pro.tarnwicket.desktop.preview"
PROGRAM = "tarnwicket-desktop"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)

# Where everything lands under the prefix, and its mode.
COMMON_FILES = {
    f"bin/{PROGRAM}": 0o755,
    f"share/applications/{APP_ID}.desktop": 0o644,
    f"share/metainfo/{APP_ID}.metainfo.xml": 0o644,
    f"share/man/man1/{PROGRAM}.1.gz": 0o644,
    **{f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png": 0o644 for n in ICON_SIZES},
}
# Debian's policy files, in the package only.
PACKAGE_FILES = {
    f"share/doc/{PROGRAM}/copyright": 0o644,
    f"share/doc/{PROGRAM}/changelog.Debian.gz": 0o644,
    f"share/lintian/overrides/{PROGRAM}": 0o644,
}

problems: list[str] = []


def problem(text: str) -> None:
    problems.append(text)


def check_files(prefix_dir: str, expected: dict[str, int]) -> None:
    found: dict[str, int] = {}
    for top, dirs, files in os.walk(prefix_dir):
        for d in dirs:
            path = os.path.join(top, d)
            mode = stat.S_IMODE(os.lstat(path).st_mode)
            if mode != 0o755:
                problem(f"folder {os.path.relpath(path, prefix_dir)} has mode {mode:o}, expected 755")
        for f in files:
            path = os.path.join(top, f)
            info = os.lstat(path)
            if not stat.S_ISREG(info.st_mode):
                problem(f"{os.path.relpath(path, prefix_dir)} is not a plain file")
            found[os.path.relpath(path, prefix_dir)] = stat.S_IMODE(info.st_mode)
    for name, mode in sorted(expected.items()):
        if name not in found:
            problem(f"{name} was not installed")
        elif found[name] != mode:
            problem(f"{name} has mode {found[name]:o}, expected {mode:o}")
    for name in sorted(set(found) - set(expected)):
        problem(f"{name} was installed, expected no such file")


def png_facts(path: str) -> tuple[int, int, int, int, int]:
    """(width, height, bit depth, colour type, alpha of the top-left pixel)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, header, idat = 8, None, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None or not idat:
        raise ValueError("no image header or no image data")
    width, height, depth, colour = struct.unpack(">IIBB", header[:10])
    # Every PNG filter predicts zero for the first pixel of the first row, so
    # its stored bytes are its samples.
    first_row = zlib.decompressobj().decompress(idat, 16)
    alpha = first_row[4] if colour == 6 and depth == 8 and len(first_row) >= 5 else -1
    return width, height, depth, colour, alpha


def check_icons(prefix_dir: str) -> None:
    for n in ICON_SIZES:
        name = f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png"
        path = os.path.join(prefix_dir, name)
        if not os.path.exists(path):
            continue  # already reported as missing
        try:
            width, height, depth, colour, alpha = png_facts(path)
        except ValueError as e:
            problem(f"{name}: {e}")
            continue
        if (width, height) != (n, n):
            problem(f"{name} is {width} x {height} pixels, expected {n} x {n}")
        if (depth, colour) != (8, 6):
            problem(f"{name} has bit depth {depth} and colour type {colour}, expected 8-bit RGBA")
        elif alpha != 0:
            problem(f"{name} has an opaque corner (alpha {alpha}), expected the icon's transparent margin")


def check_entry_and_metadata(prefix_dir: str) -> None:
    desktop_name = f"{APP_ID}.desktop"
    desktop_path = os.path.join(prefix_dir, "share/applications", desktop_name)
    if os.path.exists(desktop_path):
        entry = configparser.ConfigParser(interpolation=None, strict=True)
        entry.optionxform = str
        entry.read(desktop_path, encoding="utf-8")
        group = entry["Desktop Entry"] if entry.has_section("Desktop Entry") else {}
        command = group.get("Exec", "").split()
        if command[:1] != [PROGRAM] or len(command) != 1:
            problem(f"the launcher runs {group.get('Exec')!r}, expected {PROGRAM!r} with no field codes")
        elif not os.access(os.path.join(prefix_dir, "bin", command[0]), os.X_OK):
            problem(f"the launcher runs {command[0]}, which is not installed in bin/")
        icon = group.get("Icon")
        if icon != APP_ID:
            problem(f"the launcher's icon is {icon!r}, expected {APP_ID!r}")
        if group.get("StartupWMClass") != APP_ID:
            problem(f"the launcher expects window class {group.get('StartupWMClass')!r}, "
                    f"but the window reports {APP_ID!r}")
    metainfo_path = os.path.join(prefix_dir, "share/metainfo", f"{APP_ID}.metainfo.xml")
    if os.path.exists(metainfo_path):
        root = ElementTree.parse(metainfo_path).getroot()
        if root.findtext("id") != APP_ID:
            problem(f"the metadata's id is {root.findtext('id')!r}, expected {APP_ID!r}")
        launchable = root.find("launchable")
        if launchable is None or launchable.text != desktop_name:
            got = None if launchable is None else launchable.text
            problem(f"the metadata launches {got!r}, expected the launcher {desktop_name!r}")
        binary = root.findtext("provides/binary")
        if binary != PROGRAM:
            problem(f"the metadata provides the program {binary!r}, expected {PROGRAM!r}")


def check_prefix(prefix_dir: str, expected: dict[str, int]) -> None:
    check_files(prefix_dir, expected)
    check_icons(prefix_dir)
    check_entry_and_metadata(prefix_dir)


def fresh(path: str) -> str:
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def check_tree(build_dir: str, work_dir: str) -> None:
    # A prefix other than the default, under DESTDIR: nothing may land outside.
    prefix = "/opt/tarnwicket"
    destdir = fresh(os.path.join(work_dir, "destdir"))
    subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True,
                   env={**os.environ, "DESTDIR": destdir}, stdout=subprocess.DEVNULL)
    outside = [os.path.join(top, f) for top, _, files in os.walk(destdir) for f in files
               if not os.path.join(top, f).startswith(destdir + prefix + "/")]
    for path in outside:
        problem(f"{os.path.relpath(path, destdir)} was installed outside the prefix {prefix}")
    check_prefix(destdir + prefix, COMMON_FILES)


def check_package(deb: str, work_dir: str, version: str) -> None:
    root = fresh(os.path.join(work_dir, "root"))
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    top = sorted(os.listdir(root))
    if top != ["usr"]:
        problem(f"the package installs {top} at the top, expected only usr")
    check_prefix(os.path.join(root, "usr"), {**COMMON_FILES, **PACKAGE_FILES})

    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True,
                             capture_output=True).stdout
    owners = subprocess.run(["tar", "-tv", "--numeric-owner"], input=listing, check=True,
                            capture_output=True).stdout.decode().splitlines()
    for line in owners:
        if line.split()[1] != "0/0":
            problem(f"{line.split()[-1]} is owned by {line.split()[1]}, expected root (0/0)")

    def field(name: str) -> str:
        return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                              text=True).stdout.strip()
    for name, want in (("Package", PROGRAM), ("Version", version), ("Section", "web"),
                       ("Priority", "optional")):
        if field(name) != want:
            problem(f"the package's {name} is {field(name)!r}, expected {want!r}")
    for name in ("Maintainer", "Description", "Homepage"):
        if not field(name):
            problem(f"the package has no {name}")
    depends = [d.split()[0] for d in field("Depends").split(", ") if d]
    for needed in ("libgtk-4-1", "libwebkitgtk-6.0-4", "libc6", "xdg-utils"):
        if needed not in depends:
            problem(f"the package does not depend on {needed} (it depends on {depends})")
    # A dictionary is recommended, never required: without one, spelling goes unchecked.
    recommends = field("Recommends")
    if recommends != "hunspell-en-us | hunspell-dictionary":
        problem(f"the package recommends {recommends!r}, expected 'hunspell-en-us | hunspell-dictionary'")
    dictionaries = [d for d in depends if d.startswith(("hunspell-", "myspell-", "aspell-"))]
    if dictionaries:
        problem(f"the package depends on the dictionaries {dictionaries}, which it must only recommend")


def main() -> int:
    if sys.argv[1:2] == ["tree"] and len(sys.argv) == 4:
        check_tree(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))
    elif sys.argv[1:2] == ["package"] and len(sys.argv) == 5:
        check_package(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), sys.argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
