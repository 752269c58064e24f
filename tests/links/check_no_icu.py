#!/usr/bin/env python3
"""A program links no ICU library of its own (its ELF NEEDED entries).

A Mac offers no ICU for programs to link, so a program that needs one does not
start there; the Linux build links what the Mac build links, so this is where
it shows first. Libraries the program uses may link ICU themselves (WebKitGTK
does): only the program's own entries count.

Usage: check_no_icu.py READELF PROGRAM
"""
import re
import subprocess
import sys


def main(readelf, program):
    dump = subprocess.run([readelf, "--dynamic", "--wide", program], capture_output=True, text=True)
    if dump.returncode != 0:
        print(f"{readelf} could not read {program}: {dump.stderr.strip()}")
        return 1
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dump.stdout)
    if not needed:
        # A program on GTK always needs libraries: finding none means this
        # check no longer reads readelf's output.
        print(f"found no NEEDED entries in {program}")
        return 1
    icu = [name for name in needed if name.startswith("libicu")]
    for name in icu:
        print(f"{program} needs {name} itself")
    if icu:
        return 1
    print(f"{program} needs no ICU library itself ({len(needed)} libraries: {', '.join(needed)})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
