#!/usr/bin/env python3
"""Start-up benchmark: Tarnwicket Preview beside the least WebKitGTK program,
surf and `chromium --app`.

The floor (bench/startup/floor.c) is a window of 1280 x 860 with one WebKitGTK
6.0 web view and nothing else, run with the render variables that Tarnwicket
Preview chooses for itself here (bench/startup/render_choice.cpp): what the
engine itself costs. Every program opens the same stand-in platform page
inside the end-to-end sandbox (tests/e2e/harness.py: private network, Xvfb +
openbox, test CA), with a fresh home for each start, in rotation (A B C,
A B C, ...). For each start it measures
  - first request: from just before exec to the platform's first request;
  - PSS: the sum of Pss in /proc/PID/smaps_rollup over the program's whole
    process tree, 2 s after the page's script reported that it was drawn,
    and each process's share of it (anonymous, shared memory, file-backed);
and prints the medians and the ratios of each Tarnwicket build to the peers,
for the whole tree and for the program's own (UI) process.

    bench/startup.py                        # builds the traced variant, 5 rounds
    bench/startup.py --binary before=build/main/src/tarnwicket-desktop --binary after=...
    bench/startup.py --peers none --settings-portal silent   # a settings portal that never answers
    bench/startup.py --peers floor,surf --rounds 9 --smaps   # and keep each UI process's smaps

Without --binary it builds the program with TARNWICKET_TRACE_STARTUP=ON in
build/startup-trace and also prints the median time of each trace mark; the
floor is built there whenever it is a peer. The other peers (surf, chromium) are
installed here with apt-get when missing and run as root; otherwise they are
skipped with a note. It is not part of the test command: the figures depend
on the machine and on its load.
"""

from __future__ import annotations

import argparse
import base64
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
E2E = os.path.join(ROOT, "tests", "e2e")
sys.path.insert(0, E2E)
sys.dont_write_bytecode = True

import harness  # noqa: E402
import steps_appearance  # noqa: E402
from scenarios_startup_render import DRAWN_PAGE  # noqa: E402

PEER_PACKAGES = {"surf": "surf", "chromium": "chromium"}
FLOOR = "floor"
PEERS = (FLOOR, *PEER_PACKAGES)
# The desktop's settings portal on the session bus: none, one that never
# answers, or one that answers with a colour scheme (tests/e2e/settings_portal.py).
SETTINGS_PORTALS = {"none": False, "silent": None, "dark": steps_appearance.PREFER_DARK,
                    "light": steps_appearance.PREFER_LIGHT}
PLATFORM_URL = f"https://{harness.PLATFORM_HOST}/"
TRACE_PREFIX = "tarnwicket-trace "
SETTLE = 2.0
START_TIMEOUT = 60.0


# --------------------------------------------------------------------------
# Set-up, outside the sandbox

def install_peers(wanted: list[str]) -> list[str]:
    """The peers that can run; installs missing ones when running as root."""
    wanted = [p for p in wanted if p in PEER_PACKAGES]
    missing = [p for p in wanted if not shutil.which(p)]
    if missing and os.geteuid() == 0:
        packages = [PEER_PACKAGES[p] for p in missing]
        print(f"installing {' '.join(packages)} for the comparison", flush=True)
        env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
        subprocess.run(["apt-get", "update", "-qq"], check=True, env=env)
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", *packages],
                       check=True, env=env)
    present = [p for p in wanted if shutil.which(p)]
    for p in wanted:
        if p not in present:
            print(f"note: {p} is not installed (run as root to install it); it is left out",
                  flush=True)
    return present


def build_traced(build_dir: str, targets: list[str]) -> None:
    """The program with the start-up trace built in, and the floor with the
    helper that tells its render variables, in a build dir of their own."""
    cmake = shutil.which("cmake") or "cmake"
    subprocess.run(["nice", cmake, "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DTARNWICKET_TESTS=OFF",
                    "-DTARNWICKET_BENCH=ON", "-DTARNWICKET_TRACE_STARTUP=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["nice", cmake, "--build", build_dir, "-j2", "--target", *targets],
                   check=True, stdout=subprocess.DEVNULL)


# --------------------------------------------------------------------------
# Inside the sandbox

def spki_hash(certificate: str) -> str:
    """Chromium's pin for the stand-ins' key: it keeps its own trust store and
    does not read the system CA bundle that the sandbox extends."""
    der = subprocess.run(
        f"openssl x509 -in {certificate} -pubkey -noout | openssl pkey -pubin -outform der",
        shell=True, check=True, capture_output=True).stdout
    return base64.b64encode(hashlib.sha256(der).digest()).decode()


def command_for(name: str, target: str, home: str, pin: str) -> list[str]:
    if name == FLOOR:
        return [target, PLATFORM_URL]
    if name == "surf":
        return [shutil.which("surf"), PLATFORM_URL]
    if name == "chromium":
        # GPU flags stay default; only what would reach the network or the
        # profile on a first run is switched off. Inside the sandbox the
        # program is root, which chromium runs only without its own sandbox.
        return [shutil.which("chromium"), "--no-sandbox", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={home}/chromium-profile",
                f"--ignore-certificate-errors-spki-list={pin}", f"--app={PLATFORM_URL}"]
    return [target]


def role_of(cmd: str, is_root: bool) -> str:
    """What a process is to its program: the program's own (UI) process, or
    the helper named by its executable (and chromium's --type)."""
    if is_root:
        return "ui"
    base = os.path.basename(cmd.split()[0]) if cmd else "?"
    kind = re.search(r"--type=(\S+)", cmd)
    return f"{base} {kind.group(1)}" if kind else base


# The shares of smaps_rollup that the report breaks PSS into.
SHARES = {"pss": "Pss", "anon": "Pss_Anon", "shmem": "Pss_Shmem", "file": "Pss_File"}


def tree_memory(root: int, show: bool = False) -> dict[str, dict[str, float]]:
    """MiB of each share, summed by process role over the program's tree."""
    table = harness._process_table()
    children: dict[int, list[int]] = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    roles: dict[str, dict[str, float]] = {}
    stack = [(root, 0)]
    while stack:
        pid, depth = stack.pop()
        stack.extend((child, depth + 1) for child in children.get(pid, []))
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                rollup = f.read()
        except OSError:
            continue
        shares = {}
        for key, field in SHARES.items():
            m = re.search(rf"^{field}:\s+(\d+) kB", rollup, re.M)
            shares[key] = int(m.group(1)) / 1024 if m else 0.0
        role = roles.setdefault(role_of(table[pid][2], pid == root), dict.fromkeys(SHARES, 0.0))
        for key, mib in shares.items():
            role[key] += mib
        if show:
            print(f"    {shares['pss']:6.1f} MiB {'  ' * depth}{table[pid][2][:100]}", flush=True)
    return roles


def one_start(session: harness.Session, name: str, target: str, n: int, pin: str,
              show_tree: bool, extra_env: dict[str, str], keep_smaps: bool) -> dict:
    # A fresh home; what an earlier start left running has ended.
    if not harness.wait_until(lambda: not harness.other_processes(session.harness_pids()), 10):
        session.end_leftover_processes()
    session.home = os.path.join(session.outdir, f"home-{n}")
    os.makedirs(session.home)
    session.starts = n
    session.requests.run = n
    argv = command_for(name, target, session.home, pin)
    run_dir = os.path.join(session.outdir, f"start-{n}-{name}")
    began = time.monotonic()
    app = harness.App(argv[0], argv[1:], {**session.app_env, **extra_env}, run_dir)
    session.app = app
    try:
        first = session.requests.wait_for(
            lambda r: r.server == harness.PLATFORM_HOST and r.path == "/", START_TIMEOUT, run=n)
        drawn = session.requests.wait_for(
            lambda r: r.path == "/report" and r.param("drawn") == "yes", START_TIMEOUT, run=n)
        if not first or not drawn:
            raise RuntimeError(f"{name} did not {'request' if not first else 'draw'} the page "
                               f"within {START_TIMEOUT:g} s (see {run_dir})")
        time.sleep(SETTLE)
        roles = tree_memory(app.proc.pid, show_tree)
        if keep_smaps:
            shutil.copyfile(f"/proc/{app.proc.pid}/smaps", os.path.join(run_dir, "smaps-ui.txt"))
    finally:
        harness.stop_process_group(app.proc, grace=5)
        session.end_leftover_processes()
    trace = {}
    for line in app.stderr.splitlines():
        if line.startswith(TRACE_PREFIX):
            ms, _, mark = line[len(TRACE_PREFIX):].strip().partition(" ")
            trace.setdefault(mark, float(ms))
    return {"first": first.at - began, "pss": sum(r["pss"] for r in roles.values()), "roles": roles,
            "trace": trace}


def render_environment(session: harness.Session, helper: str) -> dict[str, str]:
    """The render variables that the program would set for itself in this
    sandbox, as its own code chooses them."""
    env = {**session.app_env, "HOME": session.outdir}
    out = subprocess.run([helper], env=env, check=True, capture_output=True, text=True).stdout
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def run_inside(programs: list[tuple[str, str]], rounds: int, outdir: str, show_tree: bool,
               extra_env: dict[str, str], portal: str, render_helper: str, keep_smaps: bool) -> int:
    scenario = harness.Scenario(name="startup_benchmark", steps=[], pages={"/": DRAWN_PAGE})
    # The session keeps its binary's dir visible under the sandbox's own /tmp;
    # the other programs must not live under /tmp.
    session = harness.Session(programs[0][1], scenario, outdir)
    results: dict[str, list[dict]] = {name: [] for name, _ in programs}
    load_before = os.getloadavg()[0]
    try:
        session.start()
        if SETTINGS_PORTALS[portal] is not False:
            steps_appearance.settings_portal(SETTINGS_PORTALS[portal]).action(session)
        pin = spki_hash(os.path.join(outdir, "tls", "server.crt"))
        floor_env = {}
        if FLOOR in dict(programs):
            floor_env = render_environment(session, render_helper)
            print(f"the floor draws as the program would here: "
                  f"{' '.join(f'{k}={v}' for k, v in floor_env.items()) or 'the toolkit defaults'}",
                  flush=True)
        n = 0
        for r in range(rounds):
            for name, target in programs:
                n += 1
                env = floor_env if name == FLOOR else {} if name in PEERS else extra_env
                got = one_start(session, name, target, n, pin, show_tree, env, keep_smaps)
                results[name].append(got)
                print(f"round {r + 1} {name:>10}: first request {got['first']:.3f} s, "
                      f"PSS {got['pss']:.1f} MiB (UI process {got['roles']['ui']['pss']:.1f})",
                      flush=True)
    finally:
        session.stop()
    report(results, rounds)
    print(f"\n1-minute load average: {load_before:.2f} at the start, {os.getloadavg()[0]:.2f} at the end")
    return 0


def report(results: dict[str, list[dict]], rounds: int) -> None:
    medians = {name: (statistics.median(r["first"] for r in runs),
                      statistics.median(r["pss"] for r in runs),
                      statistics.median(r["roles"]["ui"]["pss"] for r in runs))
               for name, runs in results.items()}
    print(f"\nmedians of {rounds} starts each (first request: exec to the platform's first "
          f"request; PSS: whole process tree {SETTLE:g} s after the page was drawn; UI: the "
          f"program's own process)")
    print(f"{'':>12} {'first request':>14} {'PSS':>10} {'UI PSS':>10}")
    for name, (first, pss, ui) in medians.items():
        print(f"{name:>12} {first:>12.3f} s {pss:>6.1f} MiB {ui:>6.1f} MiB")

    print("\neach process's PSS and its shares (MiB, medians; processes of one kind summed)")
    print(f"{'':>12} {'process':<36} {'PSS':>7} {'anon':>7} {'shmem':>7} {'file':>7}")
    for name, runs in results.items():
        roles = sorted({role for run in runs for role in run["roles"]},
                       key=lambda role: (role != "ui", role))
        for role in roles:
            row = [statistics.median(run["roles"].get(role, {}).get(key, 0.0) for run in runs)
                   for key in SHARES]
            print(f"{name:>12} {role[:36]:<36} " + " ".join(f"{v:>7.1f}" for v in row))

    peers = [p for p in PEERS if p in medians]
    ours = [n for n in medians if n not in peers]
    if peers:
        print("\nratios (ours / peer; below 1.0 is better)")
        for name in ours:
            for peer in peers:
                print(f"{name:>12} / {peer:<9} time {medians[name][0] / medians[peer][0]:.2f}  "
                      f"memory {medians[name][1] / medians[peer][1]:.2f}  "
                      f"UI process {medians[name][2] / medians[peer][2]:.2f}")
    for name in ours:
        marks: dict[str, list[float]] = {}
        for run in results[name]:
            for mark, ms in run["trace"].items():
                marks.setdefault(mark, []).append(ms)
        if marks:
            print(f"\nstart-up trace of {name}, median ms since exec:")
            for mark, values in sorted(marks.items(), key=lambda kv: statistics.median(kv[1])):
                print(f"  {statistics.median(values):8.1f}  {mark}")


# --------------------------------------------------------------------------

def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", action="append", default=[], metavar="[LABEL=]PATH",
                        help="a tarnwicket-desktop to measure (repeatable); default: the traced "
                             "build of this source tree")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--peers", default="floor,surf,chromium",
                        help="comma-separated peers to compare with (floor, surf, chromium, or none)")
    parser.add_argument("--outdir", default=os.path.join(ROOT, "build", "startup-bench"))
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="a variable for the Tarnwicket builds only, to compare a toolkit setting "
                             "(repeatable)")
    parser.add_argument("--settings-portal", choices=list(SETTINGS_PORTALS), default="none",
                        help="the desktop's settings portal on the session bus: none (the default), one that "
                             "never answers, or one that answers dark or light")
    parser.add_argument("--show-tree", action="store_true",
                        help="print each start's processes with their PSS")
    parser.add_argument("--smaps", action="store_true",
                        help="keep each start's /proc/PID/smaps of the UI process, in its start-N-NAME folder")
    parser.add_argument("--quiet-below", type=float, metavar="LOAD",
                        help="first wait (up to 40 min) until the 1-minute load average is below LOAD")
    parser.add_argument("--inside", nargs="*", help=argparse.SUPPRESS)
    parser.add_argument("--render-helper", help=argparse.SUPPRESS)
    options = parser.parse_args()

    outdir = os.path.abspath(options.outdir)
    if options.inside is not None:
        programs = [tuple(p.split("=", 1)) for p in options.inside]
        extra = dict(e.split("=", 1) for e in options.env)
        return run_inside(programs, options.rounds, outdir, options.show_tree, extra, options.settings_portal,
                          options.render_helper, options.smaps)

    wanted = [p for p in options.peers.split(",") if p and p != "none"]
    for p in wanted:
        if p not in PEERS:
            parser.error(f"unknown peer {p!r}")
    programs: list[tuple[str, str]] = []
    for spec in options.binary:
        label, _, path = spec.rpartition("=")
        programs.append((label or "tarnwicket", os.path.abspath(path)))
    build_dir = os.path.join(ROOT, "build", "startup-trace")
    targets = (["tarnwicket-desktop"] if not programs else []) + \
        (["webkit-floor", "render-choice"] if FLOOR in wanted else [])
    if targets:
        build_traced(build_dir, targets)
    if not programs:
        programs.append(("tarnwicket", os.path.join(build_dir, "src", "tarnwicket-desktop")))
    floor_dir = os.path.join(build_dir, "bench", "startup")
    if FLOOR in wanted:
        programs.append((FLOOR, os.path.join(floor_dir, "webkit-floor")))
    for _, path in programs:
        if not os.access(path, os.X_OK):
            print(f"{path} is not an executable program", file=sys.stderr)
            return 2
    programs += [(p, p) for p in install_peers(wanted)]

    if options.quiet_below is not None:
        deadline = time.monotonic() + 40 * 60
        while os.getloadavg()[0] >= options.quiet_below and time.monotonic() < deadline:
            print(f"waiting for a quiet machine: load {os.getloadavg()[0]:.2f}", flush=True)
            time.sleep(30)
    try:
        harness.prepare_outdir(outdir)
        command = harness.sandbox_command(
            [sys.executable, os.path.abspath(__file__), "--rounds", str(options.rounds),
             "--outdir", outdir, *(["--show-tree"] if options.show_tree else []),
             *(["--smaps"] if options.smaps else []),
             f"--render-helper={os.path.join(floor_dir, 'render-choice')}",
             f"--settings-portal={options.settings_portal}",
             *[f"--env={e}" for e in options.env], "--inside", *[f"{n}={t}" for n, t in programs]])
    except harness.SandboxError as e:
        print(e, file=sys.stderr)
        return 2
    print(f"rotation: {' '.join(n for n, _ in programs)}; {options.rounds} rounds; settings portal: "
          f"{options.settings_portal}", flush=True)
    sys.stdout.flush()
    os.execv(command[0], command)


if __name__ == "__main__":
    sys.exit(main())
