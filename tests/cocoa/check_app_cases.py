#!/usr/bin/env python3
"""`packaging/macos/check-app.sh architectures` and `links` over bundles whose
program is a real Mach-O file made as each case says: compiled by clang for
each architecture and macOS release, linked by lld against stubs of the
libraries the case names (text-based .tbd stubs, as Apple's SDK has them), and
joined by lipo. The check reads them with LLVM's otool and lipo, which print
what Apple's do. And `check-app.sh notices` over bundles that carry the
licence and the third-party notices, or lack one, or carry a stale one.

Usage: check_app_cases.py CHECK_APP --clang CLANG --ld64 LD64_LLD --otool LLVM_OTOOL --lipo LLVM_LIPO
"""
import argparse
import os
import subprocess
import sys
import tempfile

LIBSYSTEM = "/usr/lib/libSystem.B.dylib"
WEBKIT = "/System/Library/Frameworks/WebKit.framework/Versions/A/WebKit"
HOMEBREW_ICU = "/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib"
EXTRA = "@rpath/Extra.framework/Versions/A/Extra"
BOTH = ["arm64", "x86_64"]

# Name, architectures, minimum macOS, libraries the program links, libraries
# the bundle carries in Contents/Frameworks, whether the architectures check
# and the links check pass, and what the failing check (or else the links
# check) must show.
CASES = [
    ("universal, the system's libraries", BOTH, "12.0", [LIBSYSTEM, WEBKIT], [], True, True, LIBSYSTEM),
    ("Homebrew's ICU", BOTH, "12.0", [LIBSYSTEM, HOMEBREW_ICU], [], True, False,
     f"{HOMEBREW_ICU}\n    which a Mac does not have"),
    ("a framework the bundle carries", BOTH, "12.0", [LIBSYSTEM, EXTRA], [EXTRA], True, True, EXTRA),
    ("a framework the bundle lacks", BOTH, "12.0", [LIBSYSTEM, EXTRA], [], True, False,
     f"{EXTRA}\n    which the bundle does not carry"),
    ("Apple silicon only", ["arm64"], "12.0", [LIBSYSTEM], [], False, True, "no x86_64 slice"),
    ("macOS 11", BOTH, "11.0", [LIBSYSTEM], [], False, True, "asks for macOS '11.0', not 12.0"),
]

# Name, the files Contents/Resources carries (None: the source tree's own),
# whether the notices check passes, and what it must show.
NOTICES = {"LICENSE.txt": "LICENSE", "THIRD-PARTY-NOTICES.txt": "THIRD-PARTY-NOTICES.txt"}
NOTICE_CASES = [
    ("the licence and the notices", {"LICENSE.txt": None, "THIRD-PARTY-NOTICES.txt": None}, True,
     "Contents/Resources/THIRD-PARTY-NOTICES.txt: the source tree's THIRD-PARTY-NOTICES.txt"),
    ("no notices", {"LICENSE.txt": None}, False,
     "the bundle carries no Contents/Resources/THIRD-PARTY-NOTICES.txt"),
    ("no licence", {"THIRD-PARTY-NOTICES.txt": None}, False, "the bundle carries no Contents/Resources/LICENSE.txt"),
    ("nothing", {}, False, "the bundle carries no Contents/Resources/LICENSE.txt"),
    ("an empty notices file", {"LICENSE.txt": None, "THIRD-PARTY-NOTICES.txt": ""}, False,
     "Contents/Resources/THIRD-PARTY-NOTICES.txt is not the source tree's THIRD-PARTY-NOTICES.txt"),
    ("the licence without the Unicode notice", {"LICENSE.txt": None, "THIRD-PARTY-NOTICES.txt": "MIT License\n"}, False,
     "Contents/Resources/THIRD-PARTY-NOTICES.txt is not the source tree's THIRD-PARTY-NOTICES.txt"),
]


def stub(path, install_name, symbol):
    # The linker binds calls through libSystem's dyld_stub_binder.
    symbols = f"{symbol}, dyld_stub_binder" if install_name == LIBSYSTEM else symbol
    with open(path, "w") as f:
        f.write("--- !tapi-tbd\ntbd-version: 4\ntargets: [ x86_64-macos, arm64-macos ]\n"
                f"install-name: '{install_name}'\nexports:\n  - targets: [ x86_64-macos, arm64-macos ]\n"
                f"    symbols: [ {symbols} ]\n...\n")


class Maker:
    def __init__(self, tools, work):
        self.tools = tools
        self.work = work
        self.stubs = {}

    def stub_for(self, install_name):
        if install_name not in self.stubs:
            symbol = f"_library_{len(self.stubs)}"
            path = os.path.join(self.work, f"library_{len(self.stubs)}.tbd")
            stub(path, install_name, symbol)
            self.stubs[install_name] = (path, symbol.removeprefix("_"))
        return self.stubs[install_name]

    def macho(self, output, archs, minos, libraries, install_name=None):
        """A program calling one function of each library, or with install_name a library of its own."""
        stubs = [self.stub_for(library) for library in libraries]
        scratch = tempfile.mkdtemp(dir=self.work)
        source = os.path.join(scratch, "main.c")
        with open(source, "w") as f:
            f.writelines(f"int {symbol}(void);\n" for _, symbol in stubs)
            calls = " + ".join(f"{symbol}()" for _, symbol in stubs) or "0"
            f.write(f"int main(void) {{ return {calls}; }}\n")
        slices = []
        for arch in archs:
            slice_path = os.path.join(scratch, arch)
            run([self.tools.clang, "-target", f"{arch}-apple-macos{minos}", "-x", "c", "-c", source,
                 "-o", slice_path + ".o"])
            kind = ["-dylib", "-install_name", install_name] if install_name else []
            run([self.tools.ld64, "-arch", arch, "-platform_version", "macos", minos, minos, *kind,
                 "-o", slice_path, slice_path + ".o", *(path for path, _ in stubs)])
            slices.append(slice_path)
        os.makedirs(os.path.dirname(output), exist_ok=True)
        run([self.tools.lipo, "-create", *slices, "-output", output])


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed:\n{done.stdout}{done.stderr}")


def make_bundle(maker, folder, archs, minos, libraries, carried):
    app = os.path.join(folder, "Tarnwicket Preview.app")
    maker.macho(os.path.join(app, "Contents", "MacOS", "Tarnwicket Preview"), archs, minos, libraries)
    for library in carried:
        path = os.path.join(app, "Contents", "Frameworks", library.removeprefix("@rpath/"))
        maker.macho(path, archs, minos, [LIBSYSTEM], install_name=library)
    with open(os.path.join(app, "Contents", "Info.plist"), "w") as f:
        f.write("<plist/>\n")
    return app


def make_notices_bundle(folder, carried, tree):
    app = os.path.join(folder, "Tarnwicket Preview.app")
    resources = os.path.join(app, "Contents", "Resources")
    os.makedirs(resources)
    for name, text in carried.items():
        if text is None:
            with open(os.path.join(tree, NOTICES[name]), encoding="utf-8") as f:
                text = f.read()
        with open(os.path.join(resources, name), "w", encoding="utf-8") as f:
            f.write(text)
    return app


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check_app")
    for tool in ("clang", "ld64", "otool", "lipo"):
        parser.add_argument(f"--{tool}", required=True)
    tools = parser.parse_args()
    failures = []
    misjudged = set()
    with tempfile.TemporaryDirectory() as work:
        # check-app.sh calls otool and lipo by name, as on a Mac.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        os.symlink(tools.otool, os.path.join(bin_dir, "otool"))
        os.symlink(tools.lipo, os.path.join(bin_dir, "lipo"))
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        maker = Maker(tools, work)
        for number, (name, archs, minos, libraries, carried, archs_pass, links_pass, shown) in enumerate(CASES):
            app = make_bundle(maker, os.path.join(work, f"case{number}"), archs, minos, libraries, carried)
            outputs = {}
            for check, passes in (("architectures", archs_pass), ("links", links_pass)):
                result = subprocess.run(["bash", tools.check_app, check, app], capture_output=True, text=True, env=env)
                outputs[check] = result.stdout + result.stderr
                if (result.returncode == 0) != passes:
                    misjudged.add(name)
                    failures.append(f"{name}: expected the {check} check to {'pass' if passes else 'fail'}, "
                                    f"it ended with status {result.returncode}:\n{outputs[check]}")
            failing = "architectures" if not archs_pass else "links"
            if shown not in outputs[failing]:
                misjudged.add(name)
                failures.append(f"{name}: expected the {failing} check to show {shown!r}, it showed:\n"
                                f"{outputs[failing]}")
        tree = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(tools.check_app))))
        for number, (name, carried, passes, shown) in enumerate(NOTICE_CASES):
            app = make_notices_bundle(os.path.join(work, f"notices{number}"), carried, tree)
            result = subprocess.run(["bash", tools.check_app, "notices", app], capture_output=True, text=True)
            output = result.stdout + result.stderr
            if (result.returncode == 0) != passes or shown not in output:
                misjudged.add(name)
                failures.append(f"{name}: expected the notices check to {'pass' if passes else 'fail'} showing "
                                f"{shown!r}, it ended with status {result.returncode}:\n{output}")
    for failure in failures:
        print(failure)
    judged = len(CASES) + len(NOTICE_CASES)
    print(f"{judged - len(misjudged)} of {judged} bundles judged as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
