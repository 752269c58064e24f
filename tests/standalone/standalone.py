#!/usr/bin/env python3
"""The repository stands alone: what its build and tests read is inside it.

  standalone.py paths SOURCE_DIR       no tracked file names a path above the repository root
  standalone.py paths --self-test      that check refuses each kind of such path
  standalone.py copy SOURCE_DIR ...    the tracked files alone, copied into an empty folder, configure, build
                                       and pass the URL conformance and macOS shell checks there
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test

# Written in two pieces, so that this file does not name what it looks for.
BESIDE = "../" + "shared"
# A path from the file's own folder: CMake's current source dir, a script's own dir.
FROM_OWN_DIR = re.compile(r"(\$\{CMAKE_CURRENT_SOURCE_DIR\}|\$\{CMAKE_CURRENT_LIST_DIR\}|"
                          r"dirname \"?\$(?:0|\{BASH_SOURCE\[0\]\})\"?\)|__dir__|os\.path\.dirname\(__file__\)[,/ +\"']*)"
                          r"/?((?:\.\.\"?,\s*\"?)+\.\.|(?:\.\.(?:/|(?![^\"'\s)])))+)")
# A path from the repository root itself.
FROM_ROOT = re.compile(r"(\$\{(?:PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|sourceDir)\}|git rev-parse --show-toplevel\)?)"
                       r"\"?/\.\.(?:/|\"|\s|$)")


def tracked_files(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True)
    if listed.returncode != 0:
        return None
    return [name for name in listed.stdout.decode().split("\0") if name]


def findings_in(root, names):
    found = []
    for name in names:
        path = os.path.join(root, name)
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        if b"\0" in data:
            continue
        text = data.decode("utf-8", errors="replace")
        depth = name.count("/")
        for number, line in enumerate(text.splitlines(), 1):
            where = f"{name}:{number}"
            if BESIDE in line:
                found.append(f"{where}: names {BESIDE}, beside the repository: {line.strip()}")
                continue
            if FROM_ROOT.search(line):
                found.append(f"{where}: climbs above the repository root: {line.strip()}")
                continue
            for m in FROM_OWN_DIR.finditer(line):
                ups = m.group(2).count("..")
                if ups > depth:
                    found.append(f"{where}: climbs {ups} folders from a folder {depth} deep: {line.strip()}")
    return found


def paths(args):
    if args.self_test:
        return self_test()
    names = tracked_files(args.source)
    if names is None:
        print("not a git checkout: nothing tracked to check")
        return SKIP
    found = findings_in(args.source, names)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} place(s) name a path outside the repository")
        return 1
    print(f"{len(names)} tracked files: none names a path outside the repository")
    return 0


def self_test():
    """Each kind of path above the root is found, and paths that stay inside are not. UP stands for the parent
    folder, so that this file does not hold the paths it looks for."""
    bad = {
        "CMakeLists.txt": "set(data ${PROJECT_SOURCE_DIR}/UP/shared/x)\nset(other \"${PROJECT_SOURCE_DIR}/UP\")\n",
        "tests/url/CMakeLists.txt": "set(wpt ${CMAKE_CURRENT_SOURCE_DIR}/UP/UP/UP/data)\n",
        "tools/run.sh": "cd \"$(dirname \"$0\")/UP/UP\"\n",
        "tests/e2e/harness.py": "DATA = os.path.join(os.path.dirname(__file__), \"UP\", \"UP\", \"UP\")\n",
        "bench/x.cpp": "const char* p = \"UP/shared/data/wpt\";\n",
    }
    good = {
        "tests/url/good.cmake": "set(wpt ${CMAKE_CURRENT_SOURCE_DIR}/UP/UP/tests/url/wpt)\n",
        "tools/good.sh": "cd \"$(dirname \"$0\")/UP\"\n",
        "tests/e2e/good.py": "ROOT = os.path.join(os.path.dirname(__file__), \"UP\", \"UP\")\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**bad, **good}.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text.replace("UP", ".."))
        found = findings_in(root, list(bad) + list(good))
    flagged = {line.split(":")[0] for line in found}
    missed = set(bad) - flagged
    wrongly = flagged - set(bad)
    for line in found:
        print(line)
    if missed or wrongly or len([f for f in found if f.startswith("CMakeLists.txt:")]) != 2:
        print(f"missed: {sorted(missed)}; flagged though inside: {sorted(wrongly)}")
        return 1
    print("every path above the root was found, and none inside")
    return 0


def copy(args):
    names = tracked_files(args.source)
    if names is None:
        print("not a git checkout: there is no list of tracked files to copy")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="tarnwicket-alone-") as scratch:
        # The copy has nothing beside it: its parent holds only the copy and its build.
        source = os.path.join(scratch, "source")
        build = os.path.join(scratch, "build")
        for name in names:
            origin = os.path.join(args.source, name)
            if not os.path.lexists(origin):
                continue  # deleted in the working tree and not yet committed
            target = os.path.join(source, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.islink(origin):
                os.symlink(os.readlink(origin), target)
            else:
                shutil.copy2(origin, target)
        steps = [
            ["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
             "-DTARNWICKET_WERROR=ON", "-DTARNWICKET_BENCH=OFF"],
            ["cmake", "--build", build, "--target", *args.targets],
            ["ctest", "--test-dir", build, "--output-on-failure", "--no-tests=error", "-j2", "-R", args.tests,
             *(["-E", args.exclude] if args.exclude else [])],
        ]
        for step in steps:
            print("$", " ".join(step), flush=True)
            done = subprocess.run(step)
            if done.returncode != 0:
                print(f"the copy of the tracked files failed at: {' '.join(step[:2])}")
                return 1
    print(f"a copy of the {len(names)} tracked files, with nothing beside it, builds and passes")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("paths")
    p.add_argument("source", nargs="?")
    p.add_argument("--self-test", action="store_true")
    c = sub.add_parser("copy")
    c.add_argument("source")
    c.add_argument("--targets", nargs="+", required=True)
    c.add_argument("--tests", required=True, help="the CTest name pattern to run in the copy")
    c.add_argument("--exclude", help="a CTest name pattern of those tests to leave out")
    args = parser.parse_args()
    return paths(args) if args.command == "paths" else copy(args)


if __name__ == "__main__":
    sys.exit(main())
