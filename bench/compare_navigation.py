#!/usr/bin/env python3
"""The navigation decision, an older parser against the working tree, side by side.

Builds bench/navigation_decision.cpp twice with the same flags (RelWithDebInfo,
as the presets build), once against the URL parser and navigation policy of
an older commit (url/ and src/navigation.*) and once against the working
tree's, then runs the two programs alternately, several rounds, over
bench/navigation_corpus.txt. Prints the CPU time of one decision (the median
and the fastest round) for the whole corpus and for its URLs with ASCII and
with non-ASCII hosts, and the ratios new/old.

    bench/compare_navigation.py [--old a75fc04] [--rounds 7] [--min-time 0.3] [--keep DIR]

The figures depend on the machine and on what else it runs: read the ratio,
and run it on a quiet machine.
"""

import argparse
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
BENCHMARKS = ["decision/all", "decision/ascii_hosts", "decision/non_ascii_hosts"]

# Only the benchmark, the parser and the policy are built; the rest of the
# application stays out, and --gc-sections drops the policy's hooks, which
# would need the shell.
CMAKE_LISTS = """cmake_minimum_required(VERSION 3.25)
project(navigation_compare LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
add_library(tarnwicket_warnings INTERFACE)
find_package(PkgConfig REQUIRED)
find_package(benchmark REQUIRED)
add_subdirectory(url)
add_executable(navigation_decision bench/navigation_decision.cpp src/navigation.cpp)
target_compile_options(navigation_decision PRIVATE -ffunction-sections -fdata-sections)
target_link_options(navigation_decision PRIVATE -Wl,--gc-sections)
target_compile_definitions(navigation_decision PRIVATE TARNWICKET_BENCH_DIR="${PROJECT_SOURCE_DIR}/bench")
target_link_libraries(navigation_decision PRIVATE tarnwicket_url benchmark::benchmark)
"""

# What differs between the two builds; everything else comes from the working tree.
MEASURED = ["url", "src/navigation.h", "src/navigation.cpp"]


def copy_from_working_tree(relative: str, dest: Path) -> None:
    source = REPO / relative
    target = dest / relative
    if source.is_dir():
        shutil.copytree(source, target, dirs_exist_ok=True)
    else:
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)


def prepare_sources(dest: Path, revision: str | None) -> None:
    """Lays out a source tree in `dest`: the measured files from `revision`
    (the working tree when None), the headers they include and the benchmark
    from the working tree."""
    for header in list((REPO / "shell").glob("*.h")) + list((REPO / "src").glob("*.h")):
        copy_from_working_tree(str(header.relative_to(REPO)), dest)
    copy_from_working_tree("bench/navigation_decision.cpp", dest)
    copy_from_working_tree("bench/navigation_corpus.txt", dest)
    # No file of an earlier layout may stay behind: url/ is built from a glob.
    shutil.rmtree(dest / "url", ignore_errors=True)
    if revision is None:
        for path in MEASURED:
            copy_from_working_tree(path, dest)
    else:
        archive = subprocess.run(["git", "-C", str(REPO), "archive", revision, *MEASURED],
                                 check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", str(dest)], input=archive, check=True)
    (dest / "CMakeLists.txt").write_text(CMAKE_LISTS)


def build(source: Path) -> Path:
    binary_dir = source / "build"
    subprocess.run(["cmake", "-S", str(source), "-B", str(binary_dir), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["nice", "cmake", "--build", str(binary_dir), "--target", "navigation_decision"], check=True,
                   stdout=subprocess.DEVNULL)
    return binary_dir / "navigation_decision"


def run_once(program: Path, min_time: float) -> dict[str, tuple[float, int]]:
    """Nanoseconds per URL and the number of URLs, by benchmark."""
    output = subprocess.run([str(program), "--benchmark_format=json", f"--benchmark_min_time={min_time}"],
                            check=True, capture_output=True, text=True).stdout
    results = {}
    for b in json.loads(output)["benchmarks"]:
        results[b["name"]] = (b["per_url"] * 1e9, int(b["urls"]))
    return results


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--old", default="a75fc04", help="the commit to compare against (default a75fc04)")
    parser.add_argument("--rounds", type=int, default=7, help="runs of each program, alternating (default 7)")
    parser.add_argument("--min-time", type=float, default=0.3, help="seconds per benchmark and run (default 0.3)")
    parser.add_argument("--keep", type=Path, help="build in this directory and keep it")
    args = parser.parse_args()

    work = args.keep or Path(tempfile.mkdtemp(prefix="navigation-compare-"))
    try:
        programs = {}
        for side, revision in (("old", args.old), ("new", None)):
            prepare_sources(work / side, revision)
            print(f"building {side} ({revision or 'working tree'})", file=sys.stderr)
            programs[side] = build(work / side)

        times: dict[str, dict[str, list[float]]] = {side: {b: [] for b in BENCHMARKS} for side in programs}
        counts: dict[str, int] = {}
        for round_number in range(args.rounds):
            # Alternate which goes first, so neither always runs on a warmer machine.
            order = ["old", "new"] if round_number % 2 == 0 else ["new", "old"]
            for side in order:
                for name, (ns, urls) in run_once(programs[side], args.min_time).items():
                    times[side][name].append(ns)
                    counts[name] = urls
            print(f"round {round_number + 1}/{args.rounds} done", file=sys.stderr)

        print(f"Navigation decision (parse + three predicates), CPU time per URL over {args.rounds} alternating rounds")
        print(f"old: {args.old}, new: working tree; the median, and the fastest round, which other load")
        print("on the machine disturbs least\n")
        print(f"{'URLs':<18}{'count':>6}{'old':>10}{'new':>10}{'new/old':>9}{'old best':>11}{'new best':>10}{'new/old':>9}")
        for name in BENCHMARKS:
            old = statistics.median(times["old"][name])
            new = statistics.median(times["new"][name])
            old_best = min(times["old"][name])
            new_best = min(times["new"][name])
            label = name.split("/", 1)[1]
            print(f"{label:<18}{counts[name]:>6}{old:>8.1f}ns{new:>8.1f}ns{new / old:>9.3f}"
                  f"{old_best:>9.1f}ns{new_best:>8.1f}ns{new_best / old_best:>9.3f}")
        spread = {side: max(t["decision/all"]) / min(t["decision/all"]) - 1 for side, t in times.items()}
        print(f"\nspread of the whole-corpus runs (max/min - 1): old {spread['old']:.1%}, new {spread['new']:.1%}")
    finally:
        if args.keep is None:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
