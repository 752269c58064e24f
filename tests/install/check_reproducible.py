#!/usr/bin/env python3
"""Checks that the same tree packs to the same bytes, wherever and whenever
it is built.

    check_reproducible.py SOURCE_DIR DEB WORK_DIR

DEB is the package this build made. The same source is configured again as a
user builds the package (`cmake --preset package`), in WORK_DIR, another
folder, minutes later, and packed; the two packages must have the same
SHA-256. When they differ, it says which part differs: the package's ar
members, and in its archives each file whose header or contents differ.
"""

from __future__ import annotations

import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile


def sha256(path: str) -> str:
    with open(path, "rb") as f:
        return hashlib.file_digest(f, "sha256").hexdigest()


def ar_members(path: str) -> dict[str, tuple[bytes, bytes]]:
    """name -> (header, contents) of each member of a Debian package."""
    with open(path, "rb") as f:
        data = f.read()
    members, at = {}, 8  # after "!<arch>\n"
    while at < len(data):
        header = data[at:at + 60]
        name, size = header[:16].decode().strip().rstrip("/"), int(header[48:58])
        members[name] = (header, data[at + 60:at + 60 + size])
        at += 60 + size + size % 2
    return members


def tar_entries(blob: bytes) -> dict[str, tuple[tuple, bytes]]:
    entries = {}
    with tarfile.open(fileobj=io.BytesIO(blob)) as archive:
        for info in archive:
            f = archive.extractfile(info) if info.isfile() else None
            entries[info.name] = ((info.mode, info.uid, info.gid, info.uname, info.gname, info.mtime),
                                  f.read() if f else b"")
    return entries


def differences(first: str, second: str) -> list[str]:
    found = []
    a, b = ar_members(first), ar_members(second)
    if list(a) != list(b):
        return [f"members {list(a)} against {list(b)}"]
    for name in a:
        (head_a, body_a), (head_b, body_b) = a[name], b[name]
        if head_a != head_b:
            found.append(f"{name}: ar header {head_a!r} against {head_b!r}")
        if body_a == body_b or not name.endswith((".tar.gz", ".tar.xz", ".tar.zst", ".tar")):
            if body_a != body_b:
                found.append(f"{name}: contents differ")
            continue
        before = len(found)
        ta, tb = tar_entries(body_a), tar_entries(body_b)
        if list(ta) != list(tb):
            found.append(f"{name}: files in another order or others: {list(ta)} against {list(tb)}")
        for path in ta.keys() & tb.keys():
            if ta[path][0] != tb[path][0]:
                found.append(f"{name}:{path}: header (mode, uid, gid, user, group, mtime) "
                             f"{ta[path][0]} against {tb[path][0]}")
            if ta[path][1] != tb[path][1]:
                found.append(f"{name}:{path}: contents differ")
        if len(found) == before:
            found.append(f"{name}: the same files, packed to other bytes (the compressor's header)")
    return found


def main() -> int:
    source_dir, deb, work_dir = sys.argv[1:]
    shutil.rmtree(work_dir, ignore_errors=True)
    build = os.path.join(work_dir, "build")
    subprocess.run(["cmake", "-S", source_dir, "-B", build, "--preset", "package"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "package", "--parallel", str(os.cpu_count())],
                   check=True, stdout=subprocess.DEVNULL)
    again = os.path.join(build, "packages", os.path.basename(deb))
    if not os.path.exists(again):
        print(f"the second build made no {os.path.basename(deb)} in {os.path.dirname(again)}: "
              f"{os.listdir(os.path.dirname(again)) if os.path.isdir(os.path.dirname(again)) else 'no folder'}")
        return 1
    first_sum, second_sum = sha256(deb), sha256(again)
    print(f"{first_sum}  {deb}\n{second_sum}  {again}")
    if first_sum != second_sum:
        print("the same tree built twice gave two different packages:")
        for line in differences(deb, again):
            print(f"  {line}")
        return 1
    print("the same tree built twice, in two folders, gave the same package")
    shutil.rmtree(work_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
