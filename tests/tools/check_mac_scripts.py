#!/usr/bin/env python3
"""The README's two commands, tools/build-and-run.sh and
tools/build-and-test.sh, on a pretend Mac and on a pretend Debian: each runs
in a copy of the tree's scripts and presets, against stand-ins of uname,
xcode-select, brew, cmake, ctest, open and sudo (and of dpkg-query, npm and
apt-get) that print what the real ones print and note every call. The Mac's
end-to-end run is a stand-in too (stand_ins/e2e_run.py), which sets the Mac up
with `sudo -n` as the harness does.

    check_mac_scripts.py                 every check; status 1 if one refuses
    check_mac_scripts.py --seed NAME     the check that must refuse a fault seeded
                                         into a script (SEEDS), with that fault
    check_mac_scripts.py --list-seeds    the seeds, each with the refusal it must meet

Each check prints `ok: CHECK` or `refused: CHECK: what was wrong`.
"""

from __future__ import annotations

import argparse
import json
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
STAND_INS = os.path.join(HERE, "stand_ins")
MAC_STAND_INS = os.path.join(ROOT, "tests", "e2e", "macos_stand_ins")
SCRIPTS = ["tools/build-and-run.sh", "tools/build-and-test.sh", "tools/deps.sh", "tools/failed-tests.sh"]
TOOLS = {**{name: STAND_INS for name in ("uname", "xcode-select", "brew", "cmake", "ctest", "dpkg-query", "npm",
                                          "apt-get")},
         "sudo": MAC_STAND_INS, "open": MAC_STAND_INS}
BUNDLE = "build/app/src/Tarnwicket Preview.app"
MAC_BUILD = ["cmake", "ninja", "pkgconf", "libpng"]
MAC_TEST = MAC_BUILD + ["googletest", "nlohmann-json", "openssl@3"]
DEBIAN_ONLY = ("dpkg-query", "apt-get", "npm")

# A fault in a script (file, old text, new text) and the words of the
# refusal it must meet.
SEEDS = {
    "apt_on_a_mac": ("tools/deps.sh", "if [[ $(uname -s) == Darwin ]]; then\n  mac_dependencies",
                     "if false; then\n  mac_dependencies", "mac_run: on a Mac it called dpkg-query"),
    "missing_formulae_not_installed": ("tools/deps.sh", 'brew install "${missing[@]}"', "true",
                                       "mac_run: .*installed .. from Homebrew, not the missing"),
    "every_formula_installed_again": ("tools/deps.sh", 'if ! grep -qxF "$f" <<< "$installed"; then',
                                      "if true; then", "mac_run: .*installed .'cmake'"),
    "formula_by_its_alias": ("tools/deps.sh", "(cmake ninja pkgconf libpng)", "(cmake ninja pkg-config libpng)",
                             "mac_run: it installed .'ninja', 'pkg-config'. from Homebrew, not the missing"),
    "brew_with_sudo": ("tools/deps.sh", 'brew install "${missing[@]}"', 'sudo brew install "${missing[@]}"',
                       "mac_run: on a Mac it called sudo"),
    "xcode_tools_unchecked": ("tools/deps.sh", 'if ! said=$(xcode-select -p 2>&1); then', "if false; then",
                              "mac_run_without_xcode_tools: without Xcode's tools it ended with status 0"),
    "homebrew_missing_unsaid": ("tools/deps.sh", "if ! command -v brew >/dev/null; then", "if false; then",
                                "mac_run_without_homebrew: .*does not say where to get Homebrew"),
    "program_instead_of_bundle": ("tools/build-and-run.sh",
                                  'if [[ $(uname -s) == Darwin ]]; then exec open "build/app/src/Tarnwicket '
                                  'Preview.app"; fi\n', "",
                                  "mac_run: on a Mac it ended with status 127"),
    "bundle_started_directly": ("tools/build-and-run.sh", 'exec open "build/app/src/Tarnwicket Preview.app"',
                                'exec "build/app/src/Tarnwicket Preview.app/Contents/MacOS/Tarnwicket Preview"',
                                "mac_run: .*open was called 0 times"),
    "linux_starts_with_open": ("tools/build-and-run.sh", "if [[ $(uname -s) == Darwin ]]; then exec open",
                               "if true; then exec open", "linux_run: on Linux it called open"),
    "mac_runs_the_debian_suites": ("tools/build-and-test.sh", "if [[ $(uname -s) == Darwin ]]; then\n  mac_suites",
                                   "if false; then\n  mac_suites",
                                   "mac_test_on_ci: the builds: expected cmake .*got .*'--preset', 'ci'."),
    "linux_test_without_deps": ("tools/build-and-test.sh", "  tools/deps.sh --test || return\n  local status=0",
                                "  local status=0", "linux_test_host_only: .*asked dpkg-query about nothing"),
    "unit_failure_ignored": ("tools/build-and-test.sh", "((unit == 0 && e2e == 0))", "((e2e == 0))",
                             "mac_test_failures: with tests-fail it ended with status 0"),
    "scenario_failure_ignored": ("tools/build-and-test.sh", "--outdir build/e2e-macos || e2e=$?",
                                 "--outdir build/e2e-macos || true",
                                 "mac_test_failures: with scenario-fails it ended with status 0"),
    "ci_not_taken_as_consent": ("tools/build-and-test.sh",
                                "if [[ ${CI:-} == true || ${GITHUB_ACTIONS:-} == true ]]; then return 0; fi",
                                "", "mac_test_on_ci: the end-to-end scenarios ran 0 times"),
    "desk_taken_for_a_runner": ("tools/build-and-test.sh", "if [[ ${CI:-} == true ||", "if [[ ${CI:-} != true ||",
                                "mac_test_at_a_desk_without_terminal: without consent it ran the scenarios"),
    "any_answer_taken_as_yes": ("tools/build-and-test.sh", "[Yy] | [Yy][Ee][Ss]) ;;", "*) ;;",
                                "mac_test_at_a_desk_answering_no: without consent it ran the scenarios"),
    "password_forgotten_too_soon": ("tools/build-and-test.sh", "  if ! sudo -v; then", "  if ! sudo -v || sudo -k; then",
                                    "mac_test_at_a_desk_answering_yes: the scenarios did not pass with the password "
                                    "given"),
    "password_kept_after_the_run": ("tools/build-and-test.sh", "; sudo -k' EXIT", "' EXIT",
                                    "mac_test_at_a_desk_answering_yes: .*sudo still holds the password"),
}


class Refused(Exception):
    pass


def tail(output: str, lines: int = 8) -> str:
    return "\n    ".join(output.rstrip().splitlines()[-lines:])


class Machine:
    """A pretend Mac or Debian for one run: a copy of the scripts and presets
    (with the seeded fault), the stand-ins it has on its PATH, their state."""

    def __init__(self, system: str, seed: tuple[str, str, str] | None, fault: str = "",
                 formulae: list[str] | None = None, without: tuple[str, ...] = ()) -> None:
        self.dir = tempfile.mkdtemp(prefix="tw-scripts-check-")
        self.tree = os.path.join(self.dir, "tree")
        for path in SCRIPTS + ["CMakePresets.json"]:
            os.makedirs(os.path.join(self.tree, os.path.dirname(path)), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, path), os.path.join(self.tree, path))
        if seed:
            path, old, new = seed
            with open(os.path.join(self.tree, path)) as f:
                text = f.read()
            if text.count(old) != 1:
                raise SystemExit(f"the seed's text is not once in {path}: {old!r}")
            with open(os.path.join(self.tree, path), "w") as f:
                f.write(text.replace(old, new))
        os.makedirs(os.path.join(self.tree, "tests", "e2e"))
        os.symlink(os.path.join(STAND_INS, "e2e_run.py"), os.path.join(self.tree, "tests", "e2e", "run.py"))
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        for name, folder in TOOLS.items():
            if name not in without:
                os.symlink(os.path.join(folder, name), os.path.join(bin_dir, name))
        self.state = os.path.join(self.dir, "state")
        os.makedirs(self.state)
        with open(os.path.join(self.state, "formulae.json"), "w") as f:
            json.dump(formulae or [], f)
        os.makedirs(os.path.join(self.dir, "home"))
        self.env = {"PATH": f"{bin_dir}:/usr/bin:/bin", "HOME": os.path.join(self.dir, "home"), "LANG": "C.UTF-8",
                    "TARNWICKET_STAND_IN_STATE": self.state, "TARNWICKET_STAND_IN_SYSTEM": system,
                    "TARNWICKET_STAND_IN_FAULT": fault,
                    # The stand-ins are Python: nothing is written into the source tree.
                    "PYTHONDONTWRITEBYTECODE": "1"}

    def run(self, script: str, *args: str, ci: bool = False, answer: str | None = None) -> tuple[int, str]:
        """Runs the script; with an answer, at a terminal that gives it to the
        first question and a password to sudo."""
        env = {**self.env, **({"CI": "true", "GITHUB_ACTIONS": "true"} if ci else {})}
        argv = [os.path.join(self.tree, script), *args]
        if answer is None:
            proc = subprocess.Popen(argv, cwd=self.tree, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, start_new_session=True)
            try:
                output, _ = proc.communicate(timeout=120)
            finally:
                self._end_group(proc)
            return proc.returncode, output.decode(errors="replace")
        main, terminal = pty.openpty()
        proc = subprocess.Popen(argv, cwd=self.tree, env=env, stdin=terminal, stdout=terminal, stderr=terminal,
                                start_new_session=True)
        os.close(terminal)
        output, answered, gave_password = b"", False, False
        deadline = time.monotonic() + 120
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([main], [], [], 0.2)
                if ready:
                    try:
                        chunk = os.read(main, 4096)
                    except OSError:  # every end of the terminal closed
                        chunk = b""
                    output += chunk
                    if not answered and b"[y/N]" in output:
                        os.write(main, answer.encode() + b"\n")
                        answered = True
                    if answered and not gave_password and b"Password:" in output:
                        os.write(main, b"the user's password\n")
                        gave_password = True
                    if chunk:
                        continue
                if proc.poll() is not None:
                    break
        finally:
            self._end_group(proc)
            os.close(main)
        return proc.wait(), output.decode(errors="replace").replace("\r\n", "\n")

    @staticmethod
    def _end_group(proc: subprocess.Popen) -> None:
        """Ends what the script left running (a background sudo keeper)."""
        if proc.poll() is None:
            proc.kill()
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def calls(self, *tools: str) -> list[tuple[str, list[str]]]:
        path = os.path.join(self.state, "calls.jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            found = [json.loads(line) for line in f]
        return [(c["tool"], c["argv"]) for c in found if not tools or c["tool"] in tools]

    def argvs(self, tool: str) -> list[list[str]]:
        return [argv for _, argv in self.calls(tool)]

    def installed_by_brew(self) -> list[str]:
        return [name for argv in self.argvs("brew") if argv[:1] == ["install"] for name in argv[1:]]

    def forget_calls(self) -> None:
        os.remove(os.path.join(self.state, "calls.jsonl"))

    def __enter__(self) -> "Machine":
        return self

    def __exit__(self, *_) -> None:
        shutil.rmtree(self.dir, ignore_errors=True)


def refuse_tools(machine: Machine, tools: tuple[str, ...], where: str) -> None:
    for tool in tools:
        if machine.argvs(tool):
            raise Refused(f"on {where} it called {tool}: {machine.argvs(tool)}")


def expect_argvs(machine: Machine, tool: str, want: list[list[str]], what: str) -> None:
    got = machine.argvs(tool)
    if got != want:
        raise Refused(f"{what}: expected {tool} {want}, got {got}")


def expect_status(status: int, output: str, zero: bool, what: str) -> None:
    if (status == 0) != zero:
        raise Refused(f"{what} it ended with status {status}:\n    {tail(output)}")


def wait_for_program(machine: Machine, program: str) -> list[list[str]]:
    """The starts of the program (a bundle's starts come from open, after it returns)."""
    for _ in range(50):
        started = [argv for argv in machine.argvs("program") if os.path.realpath(argv[0]) == program]
        if started:
            return started
        time.sleep(0.1)
    return []


def check_mac_run(seed) -> None:
    """On a Mac with two formulae missing: those two installed from Homebrew,
    the app preset built and its bundle opened; again, nothing installed."""
    with Machine("Darwin", seed, formulae=["cmake", "libpng"]) as mac:
        status, output = mac.run("tools/build-and-run.sh")
        refuse_tools(mac, DEBIAN_ONLY + ("sudo",), "a Mac")
        expect_status(status, output, True, "on a Mac")
        if sorted(mac.installed_by_brew()) != ["ninja", "pkgconf"]:
            raise Refused(f"it installed {mac.installed_by_brew()} from Homebrew, not the missing ninja and pkgconf")
        expect_argvs(mac, "cmake", [["--preset", "app"], ["--build", "--preset", "app"]], "the build")
        opened = mac.argvs("open")
        bundle = os.path.join(mac.tree, BUNDLE)
        if len(opened) != 1 or os.path.realpath(os.path.join(mac.tree, opened[0][-1])) != bundle:
            raise Refused(f"open was called {len(opened)} times ({opened}), not once on {BUNDLE}")
        if not wait_for_program(mac, os.path.join(bundle, "Contents", "MacOS", "Tarnwicket Preview")):
            raise Refused("open returned, but the bundle's program never started")
        order = [tool for tool, _ in mac.calls("xcode-select", "brew", "cmake", "open")]
        if order.index("xcode-select") > order.index("brew") or "brew" in order[order.index("cmake"):]:
            raise Refused(f"the Xcode check, Homebrew and the build came in the order {order}")
        mac.forget_calls()
        status, output = mac.run("tools/build-and-run.sh")
        expect_status(status, output, True, "run again on a Mac")
        if mac.installed_by_brew():
            raise Refused(f"a second run installed {mac.installed_by_brew()} again")


def check_mac_run_without_xcode_tools(seed) -> None:
    """Without Xcode's command line tools it stops before Homebrew and the build, saying how to get them."""
    with Machine("Darwin", seed, fault="no-xcode-tools") as mac:
        status, output = mac.run("tools/build-and-run.sh")
        if status == 0:
            raise Refused(f"without Xcode's tools it ended with status 0:\n    {tail(output)}")
        if "xcode-select --install" not in output:
            raise Refused(f"it stopped without saying `xcode-select --install`:\n    {tail(output)}")
        refuse_tools(mac, ("brew", "cmake", "open"), "a Mac without Xcode's tools")


def check_mac_run_without_homebrew(seed) -> None:
    """Without Homebrew it stops before the build, naming Homebrew, how to install it, and the formulae."""
    with Machine("Darwin", seed, without=("brew",)) as mac:
        status, output = mac.run("tools/build-and-run.sh")
        expect_status(status, output, False, "without Homebrew")
        if "https://brew.sh" not in output or "install.sh" not in output:
            raise Refused(f"it stopped, but does not say where to get Homebrew:\n    {tail(output)}")
        if " ".join(MAC_BUILD) not in output:
            raise Refused(f"it stopped without naming the formulae {MAC_BUILD}:\n    {tail(output)}")
        refuse_tools(mac, ("cmake", "open", "sudo") + DEBIAN_ONLY, "a Mac without Homebrew")


def mac_test_calls(seed, *args: str) -> list[tuple[str, list[str]]]:
    with Machine("Darwin", seed) as mac:
        status, output = mac.run("tools/build-and-test.sh", *args, ci=True)
        refuse_tools(mac, DEBIAN_ONLY, "a Mac")
        if sorted(mac.installed_by_brew()) != sorted(MAC_TEST):
            raise Refused(f"it installed {mac.installed_by_brew()} from Homebrew, not {MAC_TEST}")
        expect_argvs(mac, "cmake", [["--preset", "macos-tests"], ["--build", "--preset", "macos-tests"],
                                    ["--preset", "app"], ["--build", "--preset", "app"]], "the builds")
        expect_argvs(mac, "ctest", [["--preset", "macos-tests"]], "the unit and URL tests")
        runs = mac.argvs("e2e")
        if len(runs) != 1 or runs[0][:3] != ["--app", BUNDLE, "--all"]:
            raise Refused(f"the end-to-end scenarios ran {len(runs)} times ({runs}), not once on {BUNDLE} --all")
        expect_status(status, output, True, f"on a Mac's CI runner{' with ' + ' '.join(args) if args else ''}")
        if mac.argvs("sudo") != [["-n", "/usr/bin/true"]]:
            raise Refused(f"on a runner sudo was called as {mac.argvs('sudo')}: only the scenarios' own sudo -n")
        lines = output.rstrip().splitlines()[-2:]
        if lines != ["macOS unit and URL tests (macos-tests): passed", "macOS end-to-end scenarios: passed"]:
            raise Refused(f"it ended with {lines}, not a line per suite saying passed")
        return mac.calls()


def check_mac_test_on_ci(seed) -> None:
    """On a runner: Homebrew's formulae for the tests, macos-tests built and
    run, the app built and the scenarios run against it; --host-only changes nothing."""
    calls = mac_test_calls(seed)
    with_host_only = mac_test_calls(seed, "--host-only")
    if calls != with_host_only:
        raise Refused(f"--host-only changed what ran on a Mac:\n    {calls}\n    {with_host_only}")


def check_mac_test_failures(seed) -> None:
    """A failing unit test, a failing scenario and a failing build each fail the command and are named."""
    for fault, line, also in (("tests-fail", "macOS unit and URL tests (macos-tests): failed", "Expected: allowed"),
                              ("scenario-fails", "macOS end-to-end scenarios: failed (exit 1)", "1 failed"),
                              ("build-fails", "macOS end-to-end scenarios: failed: the app did not build",
                               "ninja: build stopped")):
        with Machine("Darwin", seed, fault=fault, formulae=MAC_TEST) as mac:
            status, output = mac.run("tools/build-and-test.sh", ci=True)
            expect_status(status, output, False, f"with {fault}")
            if line not in output or also not in output:
                raise Refused(f"with {fault} the output does not say '{line}' and '{also}':\n    {tail(output)}")
            if fault == "tests-fail" and len(mac.argvs("e2e")) != 1:
                raise Refused("after the unit tests failed the end-to-end scenarios did not run")


def at_a_desk(seed) -> Machine:
    """A person's Mac with what the tests need: sudo asks for a password."""
    return Machine("Darwin", seed, fault="sudo-password", formulae=MAC_TEST)


def expect_not_run(mac: Machine, status: int, output: str, why: str) -> None:
    if mac.argvs("e2e") or mac.argvs("sudo"):
        raise Refused(f"without consent it ran the scenarios {mac.argvs('e2e')} and sudo {mac.argvs('sudo')}")
    expect_status(status, output, True, "without consent")
    last = output.rstrip().splitlines()[-1]
    if not last.startswith("macOS end-to-end scenarios: not run: they change this Mac") or why not in last:
        raise Refused(f"the last line was {last!r}, not one saying the scenarios did not run because {why}")
    expect_argvs(mac, "ctest", [["--preset", "macos-tests"]], "the unit and URL tests")


def check_mac_test_at_a_desk_without_terminal(seed) -> None:
    """At a desk, with no terminal to ask at: no sudo, no scenario, and the last line says why."""
    with at_a_desk(seed) as mac:
        status, output = mac.run("tools/build-and-test.sh")
        expect_not_run(mac, status, output, "there was no terminal")


def check_mac_test_at_a_desk_answering_no(seed) -> None:
    """Asked what the scenarios change and answering no: no sudo, no scenario, said so."""
    with at_a_desk(seed) as mac:
        status, output = mac.run("tools/build-and-test.sh", answer="n")
        for change in ("/etc/hosts", "lo0", "System keychain"):
            if change not in output.split("[y/N]")[0]:
                raise Refused(f"the question did not name {change}:\n    {tail(output.split('[y/N]')[0])}")
        expect_not_run(mac, status, output, "the answer was not yes")


def check_mac_test_at_a_desk_answering_yes(seed) -> None:
    """Answering yes: sudo takes the password once, before the build; the
    scenarios run with it; sudo forgets it at the end."""
    with at_a_desk(seed) as mac:
        status, output = mac.run("tools/build-and-test.sh", answer="y")
        expect_status(status, output, True, "answering yes")
        calls = mac.calls("sudo", "cmake", "e2e")
        sudo = [argv for tool, argv in calls if tool == "sudo"]
        if sudo.count(["-v"]) != 1 or calls.index(("sudo", ["-v"])) > 0:
            raise Refused(f"sudo -v was not asked once before the build: {calls}")
        if not output.rstrip().endswith("macOS end-to-end scenarios: passed"):
            raise Refused(f"the scenarios did not pass with the password given:\n    {tail(output)}")
        with open(os.path.join(mac.state, "sudo.json")) as f:
            if json.load(f).get("validated"):
                raise Refused(f"after the run sudo still holds the password (sudo calls: {sudo})")


def check_linux_run(seed) -> None:
    """On Debian: its packages checked with dpkg-query, the app preset built, the program started."""
    with Machine("Linux", seed) as debian:
        status, output = debian.run("tools/build-and-run.sh")
        refuse_tools(debian, ("brew", "xcode-select", "open", "sudo"), "Linux")
        expect_status(status, output, True, "on Linux")
        if ["-W", "-f=${Status}", "libwebkitgtk-6.0-dev"] not in debian.argvs("dpkg-query"):
            raise Refused(f"it did not ask dpkg-query for the build's packages: {debian.argvs('dpkg-query')}")
        expect_argvs(debian, "cmake", [["--preset", "app"], ["--build", "--preset", "app"]], "the build")
        if not wait_for_program(debian, os.path.join(debian.tree, "build/app/src/tarnwicket-desktop")):
            raise Refused(f"the program was not started: {debian.calls()}")


def check_linux_test_host_only(seed) -> None:
    """On Debian, --host-only: the test packages checked, ci and ci-libcxx built and tested."""
    with Machine("Linux", seed) as debian:
        status, output = debian.run("tools/build-and-test.sh", "--host-only")
        refuse_tools(debian, ("brew", "xcode-select", "open", "sudo", "e2e"), "Linux")
        expect_status(status, output, True, "on Linux with --host-only")
        asked = [argv[-1] for argv in debian.argvs("dpkg-query")]
        if "xvfb" not in asked or not debian.argvs("npm"):
            raise Refused(f"it asked dpkg-query about {asked or 'nothing'} and npm {debian.argvs('npm')}, "
                          "not the test packages")
        # The libc++ build goes on beside the first: the two builds' calls
        # interleave, each in its own order.
        builds = debian.argvs("cmake")
        for preset in ("ci", "ci-libcxx"):
            own = [argv for argv in builds if argv[-1] == preset]
            if own != [["--preset", preset], ["--build", "--preset", preset]]:
                raise Refused(f"the builds: expected cmake to configure and build {preset}, got {builds}")
        expect_argvs(debian, "ctest", [["--preset", "ci", "--parallel", str(os.cpu_count())],
                                       ["--preset", "ci-libcxx"]], "the tests")


CHECKS = [check_mac_run, check_mac_run_without_xcode_tools, check_mac_run_without_homebrew, check_mac_test_on_ci,
          check_mac_test_failures, check_mac_test_at_a_desk_without_terminal, check_mac_test_at_a_desk_answering_no,
          check_mac_test_at_a_desk_answering_yes, check_linux_run, check_linux_test_host_only]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", choices=sorted(SEEDS))
    parser.add_argument("--list-seeds", action="store_true",
                        help="each seed's name and the refusal it must meet (a CMake regular expression)")
    options = parser.parse_args()
    if options.list_seeds:
        print("\n".join(f"{name}|{want}" for name, (_, _, _, want) in SEEDS.items()))
        return 0
    seed = SEEDS[options.seed][:3] if options.seed else None
    # A seed runs the check that must refuse it: every check takes seconds.
    named = SEEDS[options.seed][3].split(":")[0] if options.seed else None
    refused = 0
    for check in CHECKS:
        name = check.__name__.removeprefix("check_")
        if named and name != named:
            continue
        try:
            check(seed)
            print(f"ok: {name}", flush=True)
        except Refused as e:
            refused += 1
            print(f"refused: {name}: {e}", flush=True)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
