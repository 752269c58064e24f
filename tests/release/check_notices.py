#!/usr/bin/env python3
"""The Unicode License's text is the same wherever the tree keeps it: in the
notices that travel with the app and the release (THIRD-PARTY-NOTICES.txt),
in the Debian package's copyright file, and beside the data it covers
(tools/unicode/README.md). A copy edited alone would ship a notice that is not
Unicode's.

Usage: check_notices.py SOURCE_DIR
"""
import os
import re
import sys

FIRST, LAST = "UNICODE LICENSE V3", "authorization of the copyright holder."


def between(lines):
    """The licence's lines, from its title to its last line, or None."""
    try:
        start = lines.index(FIRST)
        end = lines.index(LAST, start)
    except ValueError:
        return None
    return lines[start:end + 1]


def plain(text):
    return between(text.splitlines())


def debian_copyright(text):
    # A paragraph's continuation lines start with one space; a line of " ." is an empty one.
    paragraph = re.search(r"^License: Unicode-3\.0\n((?: .*\n?)+)", text, re.MULTILINE)
    if not paragraph:
        return None
    return between(["" if line == " ." else line[1:] for line in paragraph.group(1).splitlines()])


def main(source):
    copies = {
        "THIRD-PARTY-NOTICES.txt": plain,
        "packaging/copyright": debian_copyright,
        "tools/unicode/README.md": plain,
    }
    texts = {}
    failures = []
    for path, read in copies.items():
        with open(os.path.join(source, path), encoding="utf-8") as f:
            texts[path] = read(f.read())
        if texts[path] is None:
            failures.append(f"{path} holds no Unicode License v3 from {FIRST!r} to {LAST!r}")
    reference = texts["THIRD-PARTY-NOTICES.txt"]
    for path, lines in texts.items():
        if lines is None or reference is None or lines == reference:
            continue
        differing = next((i for i, (a, b) in enumerate(zip(reference, lines)) if a != b), min(len(reference), len(lines)))
        ours = reference[differing] if differing < len(reference) else "(the end)"
        theirs = lines[differing] if differing < len(lines) else "(the end)"
        failures.append(f"{path}'s Unicode License differs from THIRD-PARTY-NOTICES.txt's at its line "
                        f"{differing + 1}: {theirs!r} where the notices have {ours!r}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"the Unicode License reads the same in {', '.join(copies)}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
