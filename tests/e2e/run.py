#!/usr/bin/env python3
"""Runs one end-to-end scenario against the real program, inside a sandbox of
its own (see harness.py).

    run.py --binary build/dev/src/tarnwicket-desktop --scenario window_opens_at_creation_size
    run.py --list

On macOS the same scenarios run against the built application bundle, on the
Mac's own desktop (see platform_macos.py); those that cannot run there are
listed, with the reason, in macos_scenarios.py:

    run.py --app "Tarnwicket Preview.app" --all --outdir /tmp/e2e-mac
    run.py --app "Tarnwicket Preview.app" --scenario first_request_is_platform_base_url
"""

import argparse
import glob
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # keep the source tree clean

import harness  # noqa: E402


def all_scenarios() -> dict[str, harness.Scenario]:
    found: dict[str, harness.Scenario] = {}
    for path in sorted(glob.glob(os.path.join(HERE, "scenarios_*.py"))):
        module = importlib.import_module(os.path.splitext(os.path.basename(path))[0])
        for scenario in module.SCENARIOS:
            if scenario.name in found:
                raise SystemExit(f"two scenarios are named {scenario.name}")
            found[scenario.name] = scenario
    return found


def mac_main(options, parser) -> int:
    import macos_scenarios
    import platform_macos
    scenarios = {**all_scenarios(), **{s.name: s for s in macos_scenarios.MAC_ONLY}}
    if options.list:
        print("\n".join(scenarios))
        return 0
    if not options.app or not (options.all or options.scenario):
        parser.error("on macOS, --app and --scenario (or --all) are needed")
    names = list(scenarios) if options.all else options.scenario
    unknown = [n for n in names if n not in scenarios]
    if unknown:
        parser.error(f"no scenario {unknown[0]!r}; --list shows them")
    outdir = os.path.abspath(options.outdir or "e2e-out-macos")
    return platform_macos.run_suite(options.app, names, outdir, scenarios)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", help="the tarnwicket-desktop program to test")
    parser.add_argument("--scenario", help="the scenario to run (on macOS, as often as wanted)",
                        action="append" if sys.platform == "darwin" else "store")
    parser.add_argument("--outdir", help="where the run's home, logs and screenshots go "
                        "(default: ./e2e-out/<scenario>)")
    parser.add_argument("--list", action="store_true", help="print the scenarios' names")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    if sys.platform == "darwin":
        parser.add_argument("--app", help="on macOS: the Tarnwicket Preview.app to test")
        parser.add_argument("--all", action="store_true", help="on macOS: every scenario, in one run")
    options = parser.parse_args()
    if sys.platform == "darwin":
        return mac_main(options, parser)

    scenarios = all_scenarios()
    if options.list:
        print("\n".join(scenarios))
        return 0
    if not options.binary or not options.scenario:
        parser.error("--binary and --scenario are needed")
    scenario = scenarios.get(options.scenario)
    if scenario is None:
        parser.error(f"no scenario {options.scenario!r}; --list shows them")
    binary = os.path.abspath(options.binary)
    outdir = os.path.abspath(options.outdir or os.path.join("e2e-out", scenario.name))

    if options.inside:
        return harness.run_scenario(binary, scenario, outdir)

    if not os.access(binary, os.X_OK):
        print(f"{binary} is not an executable program", file=sys.stderr)
        return 2
    try:
        harness.prepare_outdir(outdir)
        command = harness.sandbox_command(
            [sys.executable, os.path.abspath(__file__), "--inside", "--binary", binary,
             "--scenario", scenario.name, "--outdir", outdir])
    except harness.SandboxError as e:
        print(e, file=sys.stderr)
        return 2
    sys.stdout.flush()
    os.execv(command[0], command)


if __name__ == "__main__":
    sys.exit(main())
