#!/usr/bin/env python3
"""What GitHub's schema does not check in a workflow, and a run would show
only when it fails:

- each upload-artifact step sets `overwrite: true`, so that re-running a
  failed job does not collide with the artefact its first run made;
- no upload names a folder, or a name that upload-artifact refuses. It
  refuses the whole upload over one file whose name holds one of
  " : < > | * ? CR LF, and a folder uploads whatever it holds (the
  end-to-end output holds dpkg's libc6:amd64.list after the install
  scenario); so each path must be a file, or a pattern of file names in one
  folder, or an expression the workflow sets to a file;
- every action of GitHub's own runs on a major that declares Node 24 in its
  action.yml: checkout 5, upload-artifact 6, download-artifact 7 or later;
- no upload runs on `if: failure()`: a step that runs out of its time, or a
  cancelled run, is not a failure, and such an upload keeps nothing of the
  run that most needs reading; `if: always()` keeps it on any end.

    check_uploads.py WORKFLOW.yml...

The workflows are read as text, step by step, by their indentation (no YAML
library is needed on the Debian release that runs this).
"""

from __future__ import annotations

import re
import sys

# Characters upload-artifact refuses in a file's path.
REFUSED = set('":<>|*?\r\n')
# The first major of each action whose action.yml declares `using: node24`.
NODE24_MAJORS = {"actions/checkout": 5, "actions/upload-artifact": 6, "actions/download-artifact": 7}


def steps(text: str) -> list[tuple[int, list[str]]]:
    """Each step of the workflow: its first line's number and its lines."""
    lines = text.splitlines()
    found, current, indent = [], None, None
    for number, line in enumerate(lines, 1):
        stripped = line.lstrip(" ")
        depth = len(line) - len(stripped)
        if stripped.startswith("- ") and (indent is None or depth <= indent) and re.match(
                r"- (uses|name|run|if|id|with|env|shell|working-directory|continue-on-error|timeout-minutes):",
                stripped):
            if current:
                found.append(current)
            current, indent = (number, [" " * (depth + 2) + stripped[2:]]), depth
        elif current and stripped and depth <= indent:
            found.append(current)
            current, indent = None, None
        elif current:
            current[1].append(line)
    if current:
        found.append(current)
    return found


def key_block(step: list[str], key: str) -> tuple[str, list[str]] | None:
    """A key of a step (or of its `with:`): its inline value and its indented lines."""
    for i, line in enumerate(step):
        m = re.match(r"^(\s*)" + re.escape(key) + r":\s*(.*)$", line)
        if m:
            depth = len(m.group(1))
            block = []
            for more in step[i + 1:]:
                if more.strip() and len(more) - len(more.lstrip(" ")) <= depth:
                    break
                block.append(more)
            return m.group(2).strip(), block
    return None


def without_comment(value: str) -> str:
    return re.sub(r"\s+#.*$", "", value).strip()


def path_entries(step: list[str]) -> list[str]:
    found = key_block(step, "path")
    if not found:
        return []
    inline, block = found
    inline = without_comment(inline)
    if inline in ("|", "|-", ">", ">-"):
        return [b.strip() for b in block if b.strip() and not b.strip().startswith("#")]
    return [inline.strip("'\"")]


def path_problem(entry: str) -> str | None:
    if entry.startswith("!"):
        return None  # an exclusion uploads nothing
    if re.fullmatch(r"\$\{\{\s*[\w.-]+\s*\}\}", entry):
        return None  # the workflow sets it to one file, checked where it is set
    plain = re.sub(r"\$\{\{[^}]*\}\}", "x", entry)
    if "**" in plain:
        return f"{entry!r} matches folders at any depth, with whatever names they hold"
    folder, _, name = plain.rstrip("/").rpartition("/")
    if plain.endswith("/") or "." not in name:
        return f"{entry!r} names a folder, which uploads whatever names it holds"
    if set(folder) & {"*", "?"}:
        return f"{entry!r} matches folders, with whatever names they hold"
    bad = sorted(c for c in set(folder + name.replace("*", "").replace("?", "")) if c in REFUSED)
    if bad:
        return f"{entry!r} holds {' '.join(repr(c) for c in bad)}, which upload-artifact refuses"
    return None


def problems(path: str) -> list[str]:
    with open(path) as f:
        text = f.read()
    found = []
    for number, step in steps(text):
        uses = key_block(step, "uses")
        if not uses:
            continue
        action, _, ref = without_comment(uses[0]).partition("@")
        where = f"{path}:{number}"
        if action in NODE24_MAJORS:
            major = re.match(r"v(\d+)", ref)
            if not major or int(major.group(1)) < NODE24_MAJORS[action]:
                found.append(f"{where}: {action}@{ref} runs on Node 20; {action}@v{NODE24_MAJORS[action]} is "
                             "the first major on Node 24")
        if action != "actions/upload-artifact":
            continue
        overwrite = key_block(step, "overwrite")
        if not overwrite or without_comment(overwrite[0]) != "true":
            found.append(f"{where}: the upload lacks overwrite: true, so a re-run of its job fails on the "
                         "artefact's name")
        condition = key_block(step, "if")
        if condition and "failure()" in without_comment(condition[0]):
            found.append(f"{where}: the upload runs on if: failure(), which is false when a time limit or a "
                         "cancel ends the run; if: always() keeps the output on any end")
        entries = path_entries(step)
        if not entries:
            found.append(f"{where}: the upload names no path")
        for entry in entries:
            problem = path_problem(entry)
            if problem:
                found.append(f"{where}: {problem}")
    return found


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = [p for path in sys.argv[1:] for p in problems(path)]
    for p in found:
        print(f"refused: {p}")
    if not found:
        print(f"ok: {', '.join(sys.argv[1:])}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
