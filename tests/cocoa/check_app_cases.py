#!/usr/bin/env python3
"""`packaging/macos/check-app.sh architectures` and `links` over bundles whose
program is a real Mach-O file made as each case says: compiled by clang for
each architecture and macOS release, linked by lld against stubs of the
libraries the case names (text-based .tbd stubs, as Apple's SDK has them), and
joined by lipo. The check reads them with LLVM's otool and lipo, which print
what Apple's do. And `check-app.sh notices` over bundles that carry the
licence and the third-party notices, or lack one, or carry a stale one.

Its `signature`, `gatekeeper` and `size` checks ask codesign, spctl and BSD
stat, which have no Linux counterpart: stand-ins print what Apple's print, as
each case says, and the check must judge that as it would on a Mac.

Usage: check_app_cases.py CHECK_APP --clang CLANG --ld64 LD64_LLD --otool LLVM_OTOOL --lipo LLVM_LIPO
"""
import argparse
import os
import shutil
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


ENTITLEMENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "macos",
                            "entitlements.plist")
RUNTIME, NO_RUNTIME = "0x10002(adhoc,runtime)", "0x2(adhoc)"
NOTARISED = "accepted\nsource=Notarized Developer ID\norigin=Developer ID Application: Tarnwicket (TEAMID1234)"

# Name, what codesign says (whether the signature verifies, the flags of each
# slice, the entitlements, a text replaced in them), whether the signature
# check passes and what it must show. codesign shows the host's slice (arm64
# on CI's runners) unless asked for another.
SIGNATURE_CASES = [
    ("the hardened runtime on both slices", 0, {"arm64": RUNTIME, "x86_64": RUNTIME}, None, True,
     "flags=0x10002(adhoc,runtime)"),
    ("the x86_64 slice without the hardened runtime", 0, {"arm64": RUNTIME, "x86_64": NO_RUNTIME}, None, False,
     "the x86_64 slice is not signed with the hardened runtime"),
    ("an entitlement too many", 0, {"arm64": RUNTIME, "x86_64": RUNTIME},
     ("</dict>", "<key>com.apple.security.cs.disable-library-validation</key><true/></dict>"), False,
     "com.apple.security.cs.disable-library-validation is granted too"),
    ("a signature that does not verify", 1, {"arm64": RUNTIME, "x86_64": RUNTIME}, None, False,
     "a sealed resource is missing or invalid"),
]

# Name, what `spctl --status` says, spctl's verdict and status for the app and
# for the disk image, whether the gatekeeper check passes and what it must show.
GATEKEEPER_CASES = [
    ("notarised, assessments on", "assessments enabled", (0, NOTARISED), (0, NOTARISED), True,
     "source=Notarized Developer ID"),
    ("assessments switched off", "assessments disabled", (0, "accepted\nsource=assessments disabled"),
     (0, "accepted\nsource=assessments disabled"), False, "Gatekeeper's assessments are not enabled"),
    ("a Developer ID app not notarised", "assessments enabled",
     (3, "rejected\nsource=Unnotarized Developer ID"), (0, NOTARISED), False, "Gatekeeper refuses"),
    ("a disk image accepted, but not as notarised", "assessments enabled", (0, NOTARISED),
     (0, "accepted\nsource=Developer ID\norigin=Developer ID Application: Tarnwicket (TEAMID1234)"), False,
     "not as notarised Developer ID software"),
]

# Name, bytes of a resource added to the bundle, whether the size check passes
# and what it must show.
SIZE_CASES = [
    ("a small bundle", 1024, True, "bytes"),
    ("a bundle over 4 MiB", 5 * 1024 * 1024, False, "more than 4 MiB"),
]

# codesign: --verify, --display of one slice's signature, --display of the
# entitlements. spctl: --status and --assess. stat: BSD's -f %z, the size.
STAND_INS = {
    "codesign": r"""#!/bin/bash
case " $* " in
  *" --verify "*)
    if [ "$(cat "$CASE/verify")" -ne 0 ]; then echo "$*: a sealed resource is missing or invalid" >&2; exit 1; fi
    echo "${@: -1}: valid on disk" >&2 ;;
  *" --entitlements "*) cat "$CASE/entitlements" ;;
  *" --display "*)
    arch=arm64
    while [ $# -gt 0 ]; do [ "$1" = --arch ] && arch=$2; shift; done
    echo "Format=app bundle with Mach-O thin ($arch)" >&2
    echo "CodeDirectory v=20500 size=15473 flags=$(cat "$CASE/flags_$arch") hashes=473+7 location=embedded" >&2
    echo "Signature=adhoc" >&2 ;;
  *) echo "codesign stand-in: not expected: $*" >&2; exit 2 ;;
esac
""",
    "spctl": r"""#!/bin/bash
case "$1" in
  --status) cat "$CASE/status" ;;
  --assess)
    case " $* " in *" --type execute "*) kind=app ;; *) kind=disk_image ;; esac
    path=${@: -1}
    printf '%s: ' "$path" >&2; printf '%b
' "$(cat "$CASE/${kind}_verdict")" >&2
    exit "$(cat "$CASE/${kind}_status")" ;;
  *) echo "spctl stand-in: not expected: $*" >&2; exit 2 ;;
esac
""",
    "stat": r"""#!/bin/bash
if [ "$1" != -f ] || [ "$2" != %z ]; then echo "stat stand-in: not expected: $*" >&2; exit 2; fi
shift 2
exec /usr/bin/stat -c %s "$@"
""",
}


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
        for tool, script in STAND_INS.items():
            with open(os.path.join(bin_dir, tool), "w") as f:
                f.write(script)
            os.chmod(os.path.join(bin_dir, tool), 0o755)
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
        app = make_bundle(maker, os.path.join(work, "signed"), BOTH, "12.0", [LIBSYSTEM], [])
        for name, argv, files, passes, shown in stand_in_cases(app):
            case = os.path.join(work, "stand-in", name)
            os.makedirs(case)
            for file, text in files.items():
                with open(os.path.join(case, file), "w") as f:
                    f.write(text)
            result = subprocess.run(["bash", tools.check_app, *argv], capture_output=True, text=True,
                                    env=dict(env, CASE=case))
            output = result.stdout + result.stderr
            if (result.returncode == 0) != passes or shown not in output:
                misjudged.add(name)
                failures.append(f"{name}: expected the {argv[0]} check to {'pass' if passes else 'fail'} "
                                f"showing {shown!r}, it ended with status {result.returncode}:\n{output}")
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
    judged = len(CASES) + len(SIGNATURE_CASES) + len(GATEKEEPER_CASES) + len(SIZE_CASES) + len(NOTICE_CASES)
    print(f"{judged - len(misjudged)} of {judged} bundles judged as expected")
    return 1 if failures else 0


def stand_in_cases(app):
    """Each case of the checks that ask Apple's tools: its name, the check's
    arguments, the files the stand-ins read, whether it passes and what it shows."""
    with open(ENTITLEMENTS) as f:
        entitlements = f.read()
    for name, verify, flags, replaced, passes, shown in SIGNATURE_CASES:
        files = {"verify": str(verify), "entitlements": entitlements.replace(*replaced) if replaced else entitlements}
        files.update({f"flags_{arch}": value for arch, value in flags.items()})
        yield name, ["signature", app], files, passes, shown
    disk_image = os.path.join(os.path.dirname(app), "Tarnwicket-Preview.dmg")
    for name, status, (app_status, app_verdict), (dmg_status, dmg_verdict), passes, shown in GATEKEEPER_CASES:
        files = {"status": status + "\n", "app_status": str(app_status), "app_verdict": app_verdict,
                 "disk_image_status": str(dmg_status), "disk_image_verdict": dmg_verdict}
        yield name, ["gatekeeper", app, disk_image], files, passes, shown
    for name, size, passes, shown in SIZE_CASES:
        copy = os.path.join(os.path.dirname(app), "..", "size", name.replace(" ", "-"), os.path.basename(app))
        shutil.copytree(app, copy, symlinks=True)
        with open(os.path.join(copy, "Contents", "Resources.bin"), "wb") as f:
            f.write(b"\0" * size)
        yield name, ["size", copy], {}, passes, shown


if __name__ == "__main__":
    sys.exit(main())
