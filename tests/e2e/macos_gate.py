#!/usr/bin/env python3
"""What the Mac legs of the end-to-end job proved, read from the summary.json
each leg's run wrote (platform_macos.py): the job's summary of one leg, and
the release's gate over all of them and the line of its notes.

    macos_gate.py summary FILE                     one leg's summary, as Markdown
    macos_gate.py check --legs LEG,... FILE...     status 1, each refusal said,
                                                   unless every leg is there,
                                                   ran to its end, ran and passed
                                                   every scenario that needs no
                                                   trusted page, and failed none
    macos_gate.py notes FILE...                    how many scenarios ran on which
                                                   macOS, for the release notes

A leg on which almost everything was skipped is no proof: the scenarios that
need no trusted page run whatever the runner grants, so a leg that did not run
and pass them is refused, as is one that was cut short.
"""

from __future__ import annotations

import argparse
import json
import os
import sys

RAN = ("passed", "passed, checks skipped")
FAILED = ("failed", "broken")


def load(paths: list[str]) -> list[dict]:
    summaries = []
    for path in paths:
        with open(path) as f:
            summaries.append(json.load(f))
    return summaries


def counts(summary: dict) -> dict[str, int]:
    scenarios = summary.get("scenarios", [])
    return {"ran": len([s for s in scenarios if s["verdict"] in RAN]),
            "failed": len([s for s in scenarios if s["verdict"] in FAILED]),
            "skipped": len([s for s in scenarios if s["verdict"] == "skipped"]),
            "all": len(scenarios)}


def problems(summaries: list[dict], legs: list[str]) -> list[str]:
    """Why these legs do not let a release publish (nothing: they do)."""
    found = []
    by_leg: dict[str, list[dict]] = {}
    for summary in summaries:
        by_leg.setdefault(summary.get("leg", ""), []).append(summary)
    for leg in legs:
        if len(by_leg.get(leg, [])) != 1:
            found.append(f"{leg}: {len(by_leg.get(leg, []))} summaries of its run, expected one")
            continue
        summary = by_leg[leg][0]
        if not summary.get("finished"):
            found.append(f"{leg}: the run did not get to its end")
        failed = [s["name"] for s in summary.get("scenarios", []) if s["verdict"] in FAILED]
        if failed:
            found.append(f"{leg}: failed {', '.join(failed)}")
        trust_free = [s for s in summary.get("scenarios", []) if s.get("trust_free")]
        if not trust_free:
            found.append(f"{leg}: no scenario that needs no trusted page was run")
        for s in trust_free:
            if s["verdict"] not in RAN:
                found.append(f"{leg}: {s['name']}, which needs no trusted page, was {s['verdict']}"
                             + (f" ({s['reason']})" if s.get("reason") else ""))
        n = counts(summary)
        if n["all"] and n["ran"] == 0:
            found.append(f"{leg}: everything was skipped ({n['skipped']} of {n['all']})")
        if summary.get("not_undone"):
            found.append(f"{leg}: the run's changes to the Mac were not all undone: "
                         + "; ".join(summary["not_undone"]))
    for leg in sorted(set(by_leg) - set(legs)):
        found.append(f"{leg or '(no leg named)'}: a summary of a leg that is not one of {', '.join(legs)}")
    return found


def notes_line(summaries: list[dict]) -> str:
    legs = []
    for summary in sorted(summaries, key=lambda s: s.get("leg", "")):
        n = counts(summary)
        legs.append(f"{n['ran']} of {n['all']} on macOS {summary.get('macos', '?')} "
                    f"({summary.get('machine', '?')}, {summary.get('leg', '?')})")
    return "End-to-end scenarios run and passed on a Mac: " + "; ".join(legs) + "."


def markdown(summary: dict) -> str:
    n = counts(summary)
    trust = summary.get("trust", {})
    granted = summary.get("granted", {})
    lines = [f"## End-to-end on {summary.get('leg') or 'this Mac'}: macOS {summary.get('macos', '?')} "
             f"({summary.get('machine', '?')})", "",
             f"**{n['ran']} ran, {n['skipped']} skipped, {n['failed']} failed** of {n['all']}"
             + ("" if summary.get("finished") else " (the run did not get to its end)"), "",
             "- trust in the test CA: " + (f"accepted ({trust['way']})" if trust.get("way") and not trust.get(
                 "refused") else f"refused: {trust.get('refused')}"),
             "- the system grants: " + ", ".join(f"{k.replace('_', ' ')} {'yes' if v else 'no'}"
                                                 for k, v in granted.items())]
    lines += [f"- note: {note}" for note in summary.get("notes", [])]
    lines += [f"- NOT UNDONE: {p}" for p in summary.get("not_undone", [])]
    failed = [s for s in summary.get("scenarios", []) if s["verdict"] in FAILED]
    if failed:
        lines += ["", "### Failed", ""] + [f"- `{s['name']}`" + (f": {s['reason']}" if s["reason"] else "")
                                          for s in failed]
    reasons: dict[str, list[str]] = {}
    for s in summary.get("scenarios", []):
        if s["verdict"] == "skipped" or s["verdict"] == "passed, checks skipped":
            reasons.setdefault(s["reason"] or "no reason given", []).append(s["name"])
    if reasons:
        lines += ["", "### Skipped, and why", ""]
        for reason, names in sorted(reasons.items(), key=lambda r: -len(r[1])):
            lines.append(f"- {len(names)}: {reason} ({', '.join(f'`{n}`' for n in names)})")
    removed = [p for s in summary.get("scenarios", []) for p in s.get("removed", [])]
    if removed:
        lines += ["", "### The program's data removed from the user's own ~/Library", ""]
        lines += [f"- {p}" for p in removed]
    return "\n".join(lines) + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("summary").add_argument("file")
    check = sub.add_parser("check")
    check.add_argument("--legs", required=True, help="the runners of the matrix, comma-separated")
    check.add_argument("files", nargs="*")
    sub.add_parser("notes").add_argument("files", nargs="+")
    options = parser.parse_args()
    if options.command == "summary":
        print(markdown(load([options.file])[0]), end="")
        return 0
    if options.command == "notes":
        print(notes_line(load(options.files)))
        return 0
    legs = options.legs.split(",")
    # A leg that kept no summary is named below as one without its run's.
    found = problems(load([f for f in options.files if os.path.isfile(f)]), legs)
    for p in found:
        print(f"refused: {p}")
    if not found:
        print(f"ok: {', '.join(legs)} each ran and passed the scenarios that need no trusted page, "
              "and failed none")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
