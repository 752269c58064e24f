#!/usr/bin/env python3
"""tools/release.py over copies of the files that name the version, each case
with one fault seeded: the check must refuse each, naming the file, the line
and both versions; a tag other than vX.Y.Z must be refused; the release notes
and file names come from the changelog and the version.

Usage: release_cases.py TOOLS/RELEASE.PY
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

tool = sys.argv[1]
source = os.path.dirname(os.path.dirname(os.path.abspath(tool)))
sys.path.insert(0, os.path.dirname(tool))
sys.dont_write_bytecode = True  # nothing written into the source tree
import release  # noqa: E402  (the tool's own table of files)

failures = []


def run(root, *args):
    done = subprocess.run([sys.executable, tool, "--root", root, *args], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def expect(name, root, args, status, shown):
    code, output = run(root, *args)
    if (code == 0) != (status == 0) or any(s not in output for s in shown):
        failures.append(f"{name}: expected status {'0' if status == 0 else 'not 0'} and {shown!r}, "
                        f"got status {code}:\n{output}")


def fresh_tree(work):
    """The files that name the version, copied from this tree: outside git, so the check walks them."""
    root = tempfile.mkdtemp(dir=work)
    for path in [release.SOURCE[0], *release.VERSIONED, *release.UNRELATED]:
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        shutil.copy(os.path.join(source, path), os.path.join(root, path))
    return root


def seed(root, path, pattern, new):
    """Puts `new` where the pattern's first match has the version."""
    full = os.path.join(root, path)
    with open(full, encoding="utf-8") as f:
        text = f.read()
    match = re.search(pattern, text, re.MULTILINE)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text[:match.start(1)] + new + text[match.end(1):])
    return text.count("\n", 0, match.start(1)) + 1


def main():
    version = run(source, "version")[1].strip()
    major, minor, patch = (int(n) for n in version.split("."))
    other = f"{major}.{minor}.{patch + 1}"
    with tempfile.TemporaryDirectory() as work:
        expect("the files as they are", fresh_tree(work), ["check"], 0, [f"names {version}"])

        # Each file that names the version, with another version in its first place.
        for path, patterns in release.VERSIONED.items():
            root = fresh_tree(work)
            line = seed(root, path, patterns[0], other)
            expect(f"{path} names {other}", root, ["check"], 1,
                   [f"{path}:{line} names version {other}, but CMakeLists.txt's project(VERSION) is {version}"])

        # The version raised in CMake alone: every other file is behind it.
        root = fresh_tree(work)
        seed(root, *release.SOURCE, other)
        expect("CMake raised alone", root, ["check"], 1,
               [f"{path}:" for path in release.VERSIONED] + [f"project(VERSION) is {other}"])

        # A new file that names the version, on no list.
        root = fresh_tree(work)
        os.makedirs(os.path.join(root, "docs"), exist_ok=True)
        with open(os.path.join(root, "docs", "install.md"), "w") as f:
            f.write(f"# Installing\n\nDownload Tarnwicket Preview {version} from the releases.\n")
        expect("an unlisted file", root, ["check"], 1, [f"docs/install.md:3 names version {version} but is not checked"])

        # A listed file that no longer names the version.
        root = fresh_tree(work)
        seed(root, "packaging/tarnwicket-desktop.1", release.VERSIONED["packaging/tarnwicket-desktop.1"][0], "")
        expect("the man page without its version", root, ["check"], 1,
               ["packaging/tarnwicket-desktop.1 is listed as naming the version, but names it nowhere"])

        # The tag of a release.
        root = fresh_tree(work)
        expect("the tag of this version", root, ["tag", f"v{version}"], 0, [])
        expect("a tag without its v", root, ["tag", version], 1, [f"the tag {version} is not v{version}"])
        expect("the tag of another version", root, ["tag", f"v{other}"], 1, [f"the tag v{other} is not v{version}"])

        # Notes and file names from the newest changelog entry.
        root = fresh_tree(work)
        with open(os.path.join(root, "packaging", "changelog"), "w") as f:
            f.write(f"tarnwicket-desktop ({version}-2) unstable; urgency=medium\n\n"
                    "  * The window keeps its size\n    between launches.\n  * Faster start.\n\n"
                    " -- The Tarnwicket Preview authors <desktop@tarnwicket.pro>  Mon, 14 Dec 2026 12:00:00 +0000\n\n"
                    "tarnwicket-desktop (0.0.9-1) unstable; urgency=medium\n\n  * Older.\n\n"
                    " -- The Tarnwicket Preview authors <desktop@tarnwicket.pro>  Sun, 13 Dec 2026 12:00:00 +0000\n")
        items = "- The window keeps its size between launches.\n- Faster start.\n"
        expect("notes of a notarised release", root, ["notes", "--disk-image", "notarised"], 0,
               [items + "\n" + release.NOTARISED + "\n"])
        expect("notes of an ad hoc release", root, ["notes", "--disk-image", "ad-hoc"], 0,
               [items + "\n" + release.AD_HOC + "\n", "Open Anyway"])
        code, output = run(root, "notes", "--disk-image", "notarised")
        if "Older" in output or "Open Anyway" in output:
            failures.append(f"notes of a notarised release: an older entry or the ad hoc text came too:\n{output}")
        expect("notes without saying how the disk image is signed", root, ["notes"], 1,
               ["--disk-image is given with the notes command"])

        # How the disk image is signed: an un-notarised release only by the repository's choice.
        for developer_id, allow, status, said in (
                ("true", "", 0, "notarised\n"), ("true", "true", 0, "notarised\n"),
                ("false", "true", 0, "ad-hoc\n"),
                ("false", "", 1, "set the repository variable ALLOW_UNNOTARISED_RELEASE to true"),
                ("false", "yes", 1, "lacks one or more of the Developer ID secrets"),
                ("false", "false", 1, "lacks one or more of the Developer ID secrets")):
            expect(f"the disk image with Developer ID {developer_id}, ALLOW_UNNOTARISED_RELEASE {allow!r}", root,
                   ["disk-image", "--developer-id", developer_id, "--allow-unnotarised", allow], status, [said])
        expect("the release's files", root, ["assets"], 0,
               [f"Tarnwicket-Preview-{version}.dmg\n",
                f"tarnwicket-desktop_{version}-2+deb12_amd64.deb\ntarnwicket-desktop_{version}-2+deb13_amd64.deb\n",
                "LICENSE.txt\nTHIRD-PARTY-NOTICES.txt\nSHA256SUMS\n"])
        seed(root, "packaging/changelog", release.VERSIONED["packaging/changelog"][0], other)
        expect("no files for a changelog of another version", root, ["assets"], 1,
               [f"packaging/changelog's newest entry is {other}, but the version is {version}"])

    for failure in failures:
        print(failure)
    print("every case judged as expected" if not failures else f"{len(failures)} cases misjudged")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
