#!/usr/bin/env python3
"""Checks that the packaged program carries Debian's hardening.

    check_hardening.py DEB BUILT_PROGRAM [FLAG...]

DEB's usr/bin/tarnwicket-desktop is read with readelf and nm (binutils): it
must be a position-independent executable, with RELRO and BIND_NOW, call the
stack protector's check and at least one fortified libc call. FLAG... are the
dpkg-buildflags the build took. Two of them leave no mark that can be read
from the program: -fstack-clash-protection, and -fcf-protection (the linker
drops the x86 feature note unless every object has it, and Debian's C start
files do not). Where the build took them, every compile unit of BUILT_PROGRAM,
the unstripped build, must have been compiled with them: GCC records each
unit's options in its debug information.
"""

from __future__ import annotations

import io
import re
import subprocess
import sys
import tarfile

PROGRAM_IN_PACKAGE = "./usr/bin/tarnwicket-desktop"


def run(*argv: str) -> str:
    return subprocess.run(argv, capture_output=True, check=True).stdout.decode(errors="replace")


def packaged_program(deb: str) -> bytes:
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar)) as archive:
        member = archive.extractfile(PROGRAM_IN_PACKAGE)
        if member is None:
            sys.exit(f"{deb} holds no {PROGRAM_IN_PACKAGE}")
        return member.read()


def protections(program: str) -> dict[str, bool]:
    """What the program carries, by the protection's name in hardening-check."""
    header = run("readelf", "-hW", program)
    dynamic = run("readelf", "-dW", program)
    segments = run("readelf", "-lW", program)
    imports = set(re.findall(r"^\s+U (\S+?)(?:@\S*)?$", run("nm", "-D", "--undefined-only", program), re.M))
    flags = " ".join(re.findall(r"\((?:FLAGS|FLAGS_1)\)\s+(.*)", dynamic))
    return {
        "Position Independent Executable": "DYN" in re.search(r"Type:\s+(\S+)", header).group(1)
                                           and "PIE" in flags.split(),
        "Stack protected": "__stack_chk_fail" in imports,
        "Fortify Source functions": any(name.endswith("_chk") and name != "__stack_chk_fail" for name in imports),
        "Read-only relocations": "GNU_RELRO" in segments,
        "Immediate binding": "BIND_NOW" in flags.split() or "NOW" in flags.split(),
    }


def compile_units_without(built_program: str, option: str) -> str | None:
    """How many of BUILT_PROGRAM's compile units were built without option
    (None: all were)."""
    info = run("readelf", "--debug-dump=info", "--dwarf-depth=1", built_program)
    producers = re.findall(r"DW_AT_producer\s*:.*?: (GNU C.*)", info)
    if not producers:
        return "every compile unit (none records its options: built with GCC and -g?)"
    lacking = [p for p in producers if not any(o == option or o.startswith(option + "=") for o in p.split())]
    return f"{len(lacking)} of {len(producers)} compile units" if lacking else None


# The flags that leave no mark in the program, by their protection's name.
COMPILE_UNIT_OPTIONS = {"-fstack-clash-protection": "Stack clash protection",
                        "-fcf-protection": "Control flow protection"}


def main() -> int:
    deb, built_program, *build_flags = sys.argv[1:]
    with open("packaged-program", "wb") as f:
        f.write(packaged_program(deb))
    report = {name: "yes" if present else "no" for name, present in protections("packaged-program").items()}
    for option, name in COMPILE_UNIT_OPTIONS.items():
        if any(flag == option or flag.startswith(option + "=") for flag in build_flags):
            lacking = compile_units_without(built_program, option)
            report[name] = f"no ({lacking} without {option})" if lacking else "yes"
    for name, present in report.items():
        print(f"{name}: {present}")
    print(f"(the build's flags: {' '.join(build_flags) or 'none from dpkg-buildflags'})")
    missing = [name for name, present in report.items() if present != "yes"]
    if missing:
        print(f"{deb}: the packaged program lacks Debian's hardening: {', '.join(missing)}")
        return 1
    print(f"{deb}: the packaged program carries every protection checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
