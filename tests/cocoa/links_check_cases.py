#!/usr/bin/env python3
"""`packaging/macos/check-app.sh links` over bundles whose programs link what
each case says, with otool and file stood in for by scripts that answer as
Apple's do (otool -L: the file's name, then one indented line per library with
its versions). What is tested is the reading of that answer and the verdict.

Usage: links_check_cases.py check-app.sh
"""
import os
import stat
import subprocess
import sys
import tempfile

SYSTEM = ["/System/Library/Frameworks/WebKit.framework/Versions/A/WebKit",
          "/usr/lib/libc++.1.dylib", "/usr/lib/libSystem.B.dylib"]

# Name, the libraries the program links, frameworks the bundle carries,
# whether the check passes, and what its output must name.
CASES = [
    ("system libraries only", SYSTEM, [], True, "/usr/lib/libc++.1.dylib"),
    ("Homebrew's ICU", SYSTEM + ["/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib"], [], False,
     "/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib\n    which a Mac does not have"),
    ("a weakly linked system library", SYSTEM[:2] + ["/usr/lib/libSystem.B.dylib (weak)"], [], True, "libSystem"),
    ("a framework the bundle carries", SYSTEM + ["@rpath/Extra.framework/Versions/A/Extra"],
     ["Extra.framework/Versions/A/Extra"], True, "@rpath/Extra.framework"),
    ("a framework the bundle lacks", SYSTEM + ["@rpath/Extra.framework/Versions/A/Extra"], [], False,
     "which the bundle does not carry"),
    ("a library by executable path the bundle lacks", SYSTEM + ["@executable_path/../Frameworks/libextra.dylib"],
     [], False, "which the bundle does not carry"),
    ("otool shows no library", [], [], False, "nothing that otool showed"),
]

FAKE_FILE = """#!/bin/sh
# file -b PATH: a Mach-O file starts with its magic number.
if [ "$(head -c 4 "$2" | od -An -tx1 | tr -d ' \\n')" = cffaedfe ]; then
  echo "Mach-O 64-bit executable arm64"
else
  echo data
fi
"""
FAKE_OTOOL = """#!/bin/sh
# otool -arch all -L PATH
[ "$1 $2 $3" = "-arch all -L" ] || { echo "unexpected otool call: $*" >&2; exit 64; }
echo "$4:"
[ -s "$LIBRARIES" ] && cat "$LIBRARIES"
exit 0
"""


def tool(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def run_case(check, work, name, libraries, carried):
    app = os.path.join(work, name.replace(" ", "_"), "Tarnwicket Preview.app")
    os.makedirs(os.path.join(app, "Contents", "MacOS"))
    os.makedirs(os.path.join(app, "Contents", "Resources"))
    with open(os.path.join(app, "Contents", "MacOS", "Tarnwicket Preview"), "wb") as f:
        f.write(bytes.fromhex("cffaedfe") + bytes(28))
    with open(os.path.join(app, "Contents", "Info.plist"), "w") as f:
        f.write("<plist/>\n")
    for framework in carried:
        path = os.path.join(app, "Contents", "Frameworks", framework)
        os.makedirs(os.path.dirname(path))
        open(path, "wb").close()
    listing = os.path.join(work, name.replace(" ", "_"), "libraries")
    with open(listing, "w") as f:
        for library in libraries:
            weak = library.endswith(" (weak)")
            path = library.removesuffix(" (weak)")
            f.write(f"\t{path} (compatibility version 1.0.0, current version 1.0.0{', weak' if weak else ''})\n")
    env = dict(os.environ, PATH=os.path.join(work, "bin") + os.pathsep + os.environ["PATH"], LIBRARIES=listing)
    return subprocess.run(["bash", check, "links", app], capture_output=True, text=True, env=env)


def main(check):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "bin"))
        tool(os.path.join(work, "bin"), "file", FAKE_FILE)
        tool(os.path.join(work, "bin"), "otool", FAKE_OTOOL)
        for name, libraries, carried, passes, shown in CASES:
            result = run_case(check, work, name, libraries, carried)
            output = result.stdout + result.stderr
            if (result.returncode == 0) != passes:
                failures.append(f"{name}: expected the check to {'pass' if passes else 'fail'}, "
                                f"it ended with status {result.returncode}:\n{output}")
            elif shown not in output:
                failures.append(f"{name}: expected the output to show {shown!r}, it was:\n{output}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} bundles judged as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
