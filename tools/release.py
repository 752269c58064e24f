#!/usr/bin/env python3
"""The release's version and what is made of it.

The version lives in one place, `project(VERSION)` in the top CMakeLists.txt.
The build takes it from there (the Debian package, the Info.plist, the disk
image's name); the files that must state it in their own text are listed in
VERSIONED below and checked against it.

    release.py version            the version, as CMake reads it
    release.py debian-version     the Debian package's version before its Debian release mark: X.Y.Z-R
    release.py check              every file that names the version names this one
    release.py tag TAG            TAG is vX.Y.Z for this version
    release.py notes --disk-image notarised|ad-hoc
                                  the newest changelog entry, as Markdown release notes, and
                                  whether the disk image is notarised (what an ad hoc one asks of a Mac user)
    release.py assets             the names of the files a release of this version carries
    release.py disk-image --developer-id true|false --allow-unnotarised VALUE
                                  how the release's disk image will be signed: notarised with the
                                  Developer ID, or ad-hoc where the repository allows it (VALUE true);
                                  without either, it says why not and fails

Each takes --root DIR, the source tree (by default the one this file is in).
"""
from __future__ import annotations

import argparse
import os
import re
import subprocess
import sys

VERSION = r"\d+\.\d+\.\d+"
PACKAGE = "tarnwicket-desktop"
# The Debian releases a release carries a package for; the build names each
# package after the release it was built on (packaging/CMakeLists.txt).
DEBIAN_RELEASES = (12, 13)

SOURCE = ("CMakeLists.txt", rf"project\(tarnwicket_desktop VERSION ({VERSION})")

# Mentions of the application's version in prose: file names of what is
# built, and "version X.Y.Z".
PROSE = [rf"Tarnwicket-Preview-({VERSION})\.dmg", rf"{PACKAGE}_({VERSION})-",
         rf"[Vv]ersion ({VERSION})", rf"Get Info shows ({VERSION})", rf"\"Tarnwicket Preview\" and \"({VERSION})\""]

# Each file that states the version in its own text, and where. Each match
# must be the version, and each file must have one (a file that no longer
# names the version comes off the list, so the list stays true).
VERSIONED = {
    "src/context.h": [rf"product_version = \"({VERSION})\""],
    # The newest entry comes first; older ones keep their versions.
    "packaging/changelog": [rf"\A{PACKAGE} \(({VERSION})-\d+\)"],
    "packaging/pro.tarnwicket.desktop.preview.metainfo.xml": [rf"\A[\s\S]*?<release version=\"({VERSION})\""],
    "packaging/tarnwicket-desktop.1": [rf"\A\.TH [^\n]*\"Tarnwicket Preview ({VERSION})\""],
    # The tests that hold the program to its stated version.
    "tests/unit/context_test.cpp": [rf"ctx\.app\.version, \"({VERSION})\"",
                                    rf"ctx\.package\.version\.to_string\(\), \"({VERSION})\""],
    "tests/unit/menu_test.cpp": [rf"about\.about->version, \"({VERSION})\""],
    "tests/e2e/scenarios_accessibility.py": [rf"^VERSION = \"({VERSION})\""],
    "README.md": PROSE,
    "docs/macos.md": PROSE,
}

# Files where the version's digits appear as something else.
UNRELATED = {
    "tests/unit/semver_test.cpp": "cases of the version parser",
}


class Tree:
    def __init__(self, root: str):
        self.root = root

    def read(self, path: str) -> str:
        with open(os.path.join(self.root, path), encoding="utf-8") as f:
            return f.read()

    def files(self) -> list[str]:
        """The files of a git checkout, tracked or new; else every file but build output."""
        listed = subprocess.run(["git", "-C", self.root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True)
        if listed.returncode == 0 and os.path.exists(os.path.join(self.root, ".git")):
            return [p for p in listed.stdout.decode().split("\0") if p]
        found = []
        for top, dirs, files in os.walk(self.root):
            dirs[:] = [d for d in dirs if d not in (".git", "build", "__pycache__")]
            found += [os.path.relpath(os.path.join(top, f), self.root) for f in files]
        return found


def project_version(tree: Tree) -> str:
    path, pattern = SOURCE
    found = re.search(pattern, tree.read(path))
    if not found:
        raise SystemExit(f"{path} has no project(tarnwicket_desktop VERSION X.Y.Z)")
    return found.group(1)


def changelog_head(tree: Tree) -> tuple[str, str, list[str]]:
    """The newest entry of packaging/changelog: upstream version, Debian revision, and its lines."""
    text = tree.read("packaging/changelog")
    head = re.match(rf"{PACKAGE} \(({VERSION})-(\d+)\) [^\n]*\n((?:(?! -- )[^\n]*\n)*) -- ", text)
    if not head:
        raise SystemExit("packaging/changelog does not start with an entry "
                         f"'{PACKAGE} (X.Y.Z-R) ...' ended by its ' -- ' line")
    return head.group(1), head.group(2), head.group(3).splitlines()


def check(tree: Tree) -> list[str]:
    version = project_version(tree)
    problems = []
    for path, patterns in VERSIONED.items():
        try:
            text = tree.read(path)
        except FileNotFoundError:
            problems.append(f"{path} is listed as naming the version, but there is no such file")
            continue
        matches = [m for pattern in patterns for m in re.finditer(pattern, text, re.MULTILINE)]
        if not matches:
            problems.append(f"{path} is listed as naming the version, but names it nowhere that tools/release.py "
                            "looks for it")
        for match in matches:
            if match.group(1) != version:
                line = text.count("\n", 0, match.start(1)) + 1
                problems.append(f"{path}:{line} names version {match.group(1)}, "
                                f"but CMakeLists.txt's project(VERSION) is {version}")
    # A file that names the version and is on no list would be left behind at
    # the next release.
    bare = re.compile(rf"(?<![\d.]){re.escape(version)}(?!\.?\d)")
    for path in tree.files():
        if path in VERSIONED or path in UNRELATED or path == SOURCE[0]:
            continue
        try:
            text = tree.read(path)
        except (UnicodeDecodeError, FileNotFoundError, IsADirectoryError):
            continue
        found = bare.search(text)
        if found:
            line = text.count("\n", 0, found.start()) + 1
            problems.append(f"{path}:{line} names version {version} but is not checked: take the version from "
                            "CMake there, or add the file to VERSIONED in tools/release.py")
    return problems


def notes(tree: Tree) -> str:
    """The changelog entry's items as a Markdown list; an item's wrapped lines joined."""
    _, _, lines = changelog_head(tree)
    items: list[str] = []
    for line in lines:
        if line.startswith("  * "):
            items.append(line[4:].strip())
        elif line.startswith("    ") and items:
            items[-1] += " " + line.strip()
        elif line.strip():
            raise SystemExit(f"packaging/changelog: cannot read {line!r} as part of an item")
    if not items:
        raise SystemExit("packaging/changelog: the newest entry has no items to make release notes of")
    return "".join(f"- {item}\n" for item in items)


# What a Mac user meets with a disk image that is not notarised: a release
# says so in its notes, and how to let the app start.
AD_HOC = ("The disk image is signed ad hoc, not notarised: macOS refuses its first start until you allow it "
          "(macOS 13 to 15: System Settings > Privacy & Security > Open Anyway; macOS 12: System Preferences "
          "> Security & Privacy > General > Open Anyway).")
NOTARISED = "The disk image is signed with the project's Developer ID and notarised by Apple."


def disk_image(developer_id: bool, allow_unnotarised: str) -> str | None:
    """notarised, ad-hoc, or None where an un-notarised release was not chosen."""
    if developer_id:
        return "notarised"
    return "ad-hoc" if allow_unnotarised == "true" else None


def debian_version(tree: Tree) -> str:
    upstream, revision, _ = changelog_head(tree)
    version = project_version(tree)
    if upstream != version:
        raise SystemExit(f"packaging/changelog's newest entry is {upstream}, but the version is {version}")
    return f"{version}-{revision}"


def assets(tree: Tree) -> list[str]:
    version = project_version(tree)
    debs = [f"{PACKAGE}_{debian_version(tree)}+deb{n}_amd64.deb" for n in DEBIAN_RELEASES]
    return [f"Tarnwicket-Preview-{version}.dmg", *debs, "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "SHA256SUMS"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("command",
                        choices=["version", "debian-version", "check", "tag", "notes", "assets", "disk-image"])
    parser.add_argument("tag", nargs="?")
    parser.add_argument("--disk-image", choices=["notarised", "ad-hoc"],
                        help="with notes: whether the release's disk image is notarised")
    parser.add_argument("--developer-id", choices=["true", "false"],
                        help="with disk-image: whether the repository has every Developer ID secret")
    parser.add_argument("--allow-unnotarised", default="",
                        help="with disk-image: the repository variable ALLOW_UNNOTARISED_RELEASE")
    args = parser.parse_args()
    tree = Tree(args.root)
    if (args.command == "tag") != (args.tag is not None):
        parser.error("a tag is given with the tag command, and only with it")
    if (args.command == "notes") != (args.disk_image is not None):
        parser.error("--disk-image is given with the notes command, and only with it")
    if (args.command == "disk-image") != (args.developer_id is not None):
        parser.error("--developer-id is given with the disk-image command, and only with it")
    if args.command == "version":
        print(project_version(tree))
    elif args.command == "debian-version":
        print(debian_version(tree))
    elif args.command == "check":
        problems = check(tree)
        for problem in problems:
            print(problem)
        if problems:
            return 1
        print(f"every file that names the version names {project_version(tree)}")
    elif args.command == "tag":
        want = "v" + project_version(tree)
        if args.tag != want:
            print(f"the tag {args.tag} is not {want}, the version the program is built with "
                  "(project(VERSION) in CMakeLists.txt)")
            return 1
        print(f"the tag {args.tag} is the version the program is built with")
    elif args.command == "notes":
        sys.stdout.write(notes(tree) + "\n" + (NOTARISED if args.disk_image == "notarised" else AD_HOC) + "\n")
    elif args.command == "disk-image":
        signed = disk_image(args.developer_id == "true", args.allow_unnotarised)
        if signed is None:
            print("the repository lacks one or more of the Developer ID secrets (DEVELOPER_ID_CERTIFICATE_P12_BASE64, "
                  "DEVELOPER_ID_CERTIFICATE_PASSWORD, NOTARY_API_KEY_P8, NOTARY_API_KEY_ID, NOTARY_API_ISSUER_ID; "
                  "docs/macos.md), so its disk image would not be notarised and macOS would refuse to start it "
                  "until each user allows it. Add them, or set the repository variable ALLOW_UNNOTARISED_RELEASE "
                  "to true to release it so.", file=sys.stderr)
            return 1
        print(signed)
    else:
        print("\n".join(assets(tree)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
