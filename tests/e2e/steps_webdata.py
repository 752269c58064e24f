"""Steps for the web data scenarios: faults put into the program's web data
while it is not running (a damaged database, a read-only folder, a full
disk), and what the program then says and leaves on disk."""

from __future__ import annotations

import errno
import glob
import os
import re
import time

from harness import (ScenarioFailed, Session, Step, _process_table, mount, run_tool, tool, wait_until)

IDENTIFIER = "pro.tarnwicket.desktop.preview"
# Written over a database: what a failing disk or a stray program leaves.
GARBAGE = b"this is no database any more\n" * 64


def folders(s: Session) -> dict[str, str]:
    """The program's web data folders in the sandbox's home, by the names the
    scenarios use in paths: {data} and {cache}."""
    return {"data": os.path.join(s.home, ".local/share", IDENTIFIER),
            "cache": os.path.join(s.home, ".cache", IDENTIFIER)}


def _one_file(s: Session, pattern: str) -> str:
    hits = glob.glob(pattern.format(**folders(s)))
    if len(hits) != 1:
        raise ScenarioFailed(f"expected one file {pattern}, found {hits or 'none'}")
    return hits[0]


def _engine_processes() -> list[int]:
    """WebKit's own processes (network, web content, GPU) still running in the sandbox."""
    return [pid for pid, (_, state, cmd) in _process_table().items()
            if state != "Z" and re.search(r"WebKit\w*Process", cmd)]


def damage_file(pattern: str) -> Step:
    """Overwrites the one file matching pattern with garbage, as a failing disk
    would, and its write-ahead log if it has one (whose pages would otherwise
    hide the damage). WebKit's processes outlive the program's own by a
    moment and may still write their databases as they close: the damage
    waits until they have ended."""
    def action(s: Session):
        left = wait_until(lambda: not _engine_processes(), 10, 0.05)
        if not left:
            raise ScenarioFailed(f"WebKit's processes {_engine_processes()} were still running 10 s after the "
                                 "program ended")
        path = _one_file(s, pattern)
        for damaged in (path, path + "-wal"):
            if damaged == path or os.path.exists(damaged):
                with open(damaged, "wb") as f:
                    f.write(GARBAGE)
    return Step(f"{pattern} is overwritten with garbage", action)


def make_folder(name: str) -> Step:
    def action(s: Session):
        os.makedirs(folders(s)[name], mode=0o700, exist_ok=True)
    return Step(f"the {name} folder is made", action)


def make_read_only(name: str) -> Step:
    """A read-only bind mount over the folder: the sandbox runs as root, whom
    file modes do not stop."""
    def action(s: Session):
        path = folders(s)[name]
        mount("--bind", path, path)
        mount("-o", "remount,bind,ro", path)
    return Step(f"the {name} folder is made read-only", action)


def fill_disk(name: str, size: str = "256k") -> Step:
    """A small file system over the folder, filled up to the last block."""
    def action(s: Session):
        path = folders(s)[name]
        mount("-t", "tmpfs", "-o", f"size={size},mode=0700", "tmpfs", path)
        fd = os.open(os.path.join(path, "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            while os.write(fd, b"\0" * 4096):
                pass
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise
        finally:
            os.close(fd)
        free = os.statvfs(path)
        if free.f_bavail:
            raise ScenarioFailed(f"{path} still has {free.f_bavail} blocks free after filling it")
    return Step(f"the disk of the {name} folder is full", action)


def undo_mount(name: str) -> Step:
    def action(s: Session):
        run_tool([tool("umount"), folders(s)[name]])
    return Step(f"the {name} folder is as it was", action)


def expect_stderr_exactly(patterns: list[str], timeout: float = 10.0) -> Step:
    """The program's standard error holds these lines and nothing else, each
    matching its pattern ({data} and {cache} stand for the folders, the rest
    is a regular expression); no line either after a short settle time."""
    def action(s: Session):
        def filled(pattern: str) -> str:
            for name, path in folders(s).items():
                pattern = pattern.replace("{" + name + "}", re.escape(path))
            return pattern
        wanted = [re.compile(filled(p)) for p in patterns]

        def lines():
            return s.running_app().stderr.splitlines()
        wait_until(lambda: len(lines()) >= len(wanted), timeout, 0.1)
        time.sleep(1.5)
        got = lines()
        if len(got) != len(wanted) or not all(w.fullmatch(g) for w, g in zip(wanted, got)):
            shown = "\n".join(f"    {g}" for g in got[:12]) + (
                f"\n    ... {len(got) - 12} more" if len(got) > 12 else "")
            raise ScenarioFailed(f"standard error had {len(got)} lines:\n{shown or '    nothing'}\n"
                                 f"expected {len(wanted)}: {expected}")
    expected = " / ".join(patterns) or "nothing"
    return Step(f"standard error says {expected} and nothing more", action)


def expect_set_aside(pattern: str) -> Step:
    """The damaged file went beside the original, named with the time it was
    set aside, and still holds what it held; a new database took its place."""
    def action(s: Session):
        original = _one_file(s, pattern)
        aside = [p for p in glob.glob(glob.escape(original) + ".damaged-*") if not p.endswith(("-wal", "-shm"))]
        stamp = re.compile(re.escape(original) + r"\.damaged-\d{8}T\d{6}Z")
        if len(aside) != 1 or not stamp.fullmatch(aside[0]):
            raise ScenarioFailed(f"expected {original} set aside as {original}.damaged-<time>, "
                                 f"found {aside or 'nothing'}")
        with open(aside[0], "rb") as f:
            if f.read() != GARBAGE:
                raise ScenarioFailed(f"{aside[0]} does not hold the damaged file's bytes")
        if not wait_until(lambda: os.path.exists(original), 5):
            raise ScenarioFailed(f"no new database was started at {original}")
        with open(original, "rb") as f:
            if not f.read(16).startswith(b"SQLite format 3"):
                raise ScenarioFailed(f"{original} is not an SQLite database")
    return Step(f"{pattern} was set aside beside itself and started afresh", action)
