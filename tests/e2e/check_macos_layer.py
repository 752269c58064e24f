#!/usr/bin/env python3
"""The macOS platform layer of the end-to-end harness (platform_macos.py),
checked on Linux as far as a machine that is not a Mac can: its commands run
against stand-ins of sudo, security, dscacheutil, killall, ifconfig, open,
screencapture and log (macos_stand_ins/), which print what Apple's print and
keep the state of a pretend Mac. The window server helper
(macos_window_server.swift) needs a Mac and is not run here.

    check_macos_layer.py                 every check; status 1 if one refuses
    check_macos_layer.py --seed NAME     the same with a fault seeded (SEEDS):
                                         some check must refuse it
    check_macos_layer.py --imports       every harness file compiles, and the
                                         macOS layer imports here
    check_macos_layer.py --list-seeds    the seeds, each with the refusal it must meet

Each check prints `ok: CHECK` or `refused: CHECK: what was wrong`.
"""

from __future__ import annotations

import argparse
import glob
import json
import os
import plistlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
STAND_INS = os.path.join(HERE, "macos_stand_ins")
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
os.environ["TARNWICKET_E2E_MAC_TOOL_PATH"] = f"{STAND_INS}:/usr/bin:/bin:/usr/sbin:/sbin"

import harness  # noqa: E402

# A fault each check must refuse: a change to the layer's source (old text,
# new text), a stand-in that misbehaves, or a scenario the Mac table lacks;
# and the words the refusal must hold.
SEEDS = {
    "sudo_asks_for_a_password": ("mutation", ('["sudo", "-n", ', '["sudo", '),
                                 "machine: setting up failed: .*sudo: a password is required"),
    "resolver_not_flushed": ("mutation", ('sudo("killall", "-HUP", "mDNSResponder")', 'None'),
                             "machine: the resolver's cache was not flushed"),
    "trust_in_the_user_domain": ("mutation", ('"add-trusted-cert", "-d", ', '"add-trusted-cert", '),
                                 "machine: the test CA's trust during the run was .*'user'"),
    "trust_left_behind": ("mutation", ('lambda: sudo("security", "remove-trusted-cert", "-d", self.ca_crt)',
                                       'lambda: None'),
                          "machine: after the run the test CA is still trusted"),
    "hosts_left_behind": ("mutation", ("self._write_hosts(without_our_block(f.read()))", "f.read()"),
                          "machine: after the run /etc/hosts is not as before"),
    "earlier_block_eats_the_file": ("mutation", ('elif inside and line.rstrip("\\n") == HOSTS_END:',
                                                 'elif inside and line.rstrip("\\n") == HOSTS_BEGIN:'),
                                    "leftover_block: .*lines of the user's are gone"),
    "refused_trust_counted_as_trust": ("mutation", ("if added.returncode != 0:", "if False:"),
                                       "trust_refused: "),
    "sudo_failure_unsaid": ("mutation", ('said = (done.stderr.strip() or done.stdout.strip() or "nothing")'
                                         '.splitlines()[-1]', 'said = "failed"'),
                            "sudo_refused: the failure does not say sudo's words"),
    "open_without_the_run_home": ("mutation", ('if k in ("HOME", "CFFIXED_USER_HOME")', 'if k in ()'),
                                  "open_start: the program started by open had HOME="),
    "second_open_makes_an_instance": ("mutation", ('[mac_tool("open"), self.app_path,',
                                                   '[mac_tool("open"), "-n", self.app_path,'),
                                      "second_open: the second open left a second instance"),
    "missing_screenshot_claimed": ("mutation", ("if done.returncode != 0 or not os.path.exists(path):",
                                                "if False:"),
                                   "screenshot: with no display to capture, the layer gave "),
    "unified_log_unfiltered": ("mutation", ('"--predicate", predicate', '"--info"'),
                               "unified_log: the unified log kept "),
    "old_crash_report_kept": ("mutation", ("if os.path.getmtime(report) >= self.began.timestamp() - 1:", "if True:"),
                              "crash_reports: kept "),
    "command_q_as_command_w": ("mutation", ('"q": 12,', '"q": 13,'), "keys: ctrl.q became "),
    "program_taken_for_the_browser": ("mutation", ('and r.headers.get("user-agent") != ours]', ']'),
                                      "browser_requests: with the program's own load of it, the browser was seen "
                                      "opened with "),
    "skip_without_permission_passes": ("mutation", ("if need and not granted.get(permission):",
                                                    "if False:"),
                                       "skip_reasons: a scenario that needs synthetic input "),
    "skips_not_counted": ("mutation", ("print(f\"macOS skips: {count['skipped'] + count['passed, checks skipped']} "
                                        "\"", "print(f\"macOS skips: {count['skipped']} \""),
                          "summary: the summary said "),
    "content_with_the_title_bar": ("mutation", ("return (info.width, info.height - TITLE_BAR_HEIGHT)",
                                                "return (info.width, info.height)"),
                                   "window_list: a 1280 x 888 frame gave content "),
    "minimised_window_forgotten": ("mutation", ('(w["onscreen"] or str(w["number"]) == shown)', 'w["onscreen"]'),
                                   "window_list: the minimised window was not counted"),
    "title_without_permission": ("mutation", ('if not self.session.granted["screen_capture"]:\n            raise',
                                              'if False:\n            raise'),
                                 "window_list: without Screen Recording, a window title was read"),
    "changes_kept_when_cancelled": ("mutation", ("        problems = machine.tear_down()\n        for p in problems:",
                                                 "        problems = []\n        for p in problems:"),
                                    "suite: with a pass, a skip and a table skip, the Mac's changes were not undone"),
    "scenario_without_a_mac_entry": ("scenario", "seeded_scenario_without_a_mac_entry",
                                     "scenario_table: seeded_scenario_without_a_mac_entry is neither run nor "
                                     "skipped on macOS"),
}

# What the Mac job runs at least: the first request and the page, the window
# list's sizes, the policy, the hand-off, web data, the lifecycle and the
# page's process ended before and after the first page committed.
MUST_RUN = [
    "first_request_is_platform_base_url", "window_opens_titled_at_creation_size",
    "webview_bridge_marker_in_main_frame_only", "webview_bridge_calls_are_refused",
    "window_cannot_be_made_smaller_than_minimum", "script_off_platform_does_nothing",
    "script_to_google_authorization_goes_to_desktop_sign_in", "handoff_link_in_new_window_opens_browser",
    "lifecycle_sigterm_ends_with_status_0_and_keeps_web_data",
    "lifecycle_second_launch_makes_no_window_and_ends_with_status_0",
    "webview_killed_web_process_reloads_the_page",
    "webview_killed_web_process_before_the_first_page_loads_it",
]
ORIGINAL_HOSTS = ("##\n# Host Database\n##\n127.0.0.1\tlocalhost\n255.255.255.255\tbroadcasthost\n"
                  "::1             localhost\n10.1.2.3 build-cache.internal  # the user's own\n")


class Refused(Exception):
    pass


def load_layer(mutation: tuple[str, str] | None) -> types.ModuleType:
    """platform_macos as a fresh module, with the seeded change made to its source."""
    path = os.path.join(HERE, "platform_macos.py")
    with open(path) as f:
        source = f.read()
    if mutation:
        old, new = mutation
        if source.count(old) != 1:
            raise SystemExit(f"the seed's text is not once in platform_macos.py: {old!r}")
        source = source.replace(old, new)
    module = types.ModuleType("platform_macos")
    module.__file__ = path
    sys.modules["platform_macos"] = module
    exec(compile(source, path, "exec"), module.__dict__)
    return module


class Pretend:
    """A pretend Mac for one check: the stand-ins' state, a hosts file, a work dir."""

    def __init__(self, fault: str = "") -> None:
        self.dir = tempfile.mkdtemp(prefix="tw-mac-check-")
        self.state = os.path.join(self.dir, "state")
        os.makedirs(self.state)
        self.hosts = os.path.join(self.dir, "etc-hosts")
        with open(self.hosts, "w") as f:
            f.write(ORIGINAL_HOSTS)
        os.environ["TARNWICKET_STAND_IN_STATE"] = self.state
        os.environ["TARNWICKET_STAND_IN_FAULT"] = fault
        os.environ.pop("TARNWICKET_STAND_IN_ROOT", None)

    def calls(self) -> list[dict]:
        path = os.path.join(self.state, "calls.jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [json.loads(line) for line in f]

    def state_of(self, name: str, default):
        path = os.path.join(self.state, f"{name}.json")
        if not os.path.exists(path):
            return default
        with open(path) as f:
            return json.load(f)

    def hosts_text(self) -> str:
        with open(self.hosts) as f:
            return f.read()

    def remove(self) -> None:
        shutil.rmtree(self.dir, ignore_errors=True)


def fingerprint(pem: str) -> str:
    done = subprocess.run(["openssl", "x509", "-in", pem, "-noout", "-fingerprint", "-sha1"],
                          capture_output=True, text=True, check=True)
    return done.stdout.strip().split("=", 1)[1].replace(":", "").upper()


def flushed_after_each_hosts_change(calls: list[dict], hosts: str) -> str | None:
    """Each copy onto the hosts file is followed, before the next one, by both
    flushes, each as root."""
    pending = None
    for call in calls:
        argv = call["argv"]
        if call["tool"] == "sudo" and len(argv) >= 4 and argv[1].endswith("/cp") and argv[-1] == hosts:
            if pending:
                return f"{pending} was not done after a change of /etc/hosts"
            pending = "flush"
            flushes = {"dscacheutil -flushcache", "killall -HUP mDNSResponder"}
        elif pending and call["root"] and call["tool"] in ("dscacheutil", "killall"):
            flushes.discard(f"{call['tool']} {' '.join(argv)}")
            if not flushes:
                pending = None
    return f"{' and '.join(sorted(flushes))} did not follow the last change" if pending else None


# --------------------------------------------------------------------------
# The checks

def check_machine(layer) -> None:
    mac = Pretend()
    try:
        machine = layer.Machine(os.path.join(mac.dir, "work"), hosts_path=mac.hosts, keychain=layer.SYSTEM_KEYCHAIN)
        try:
            machine.set_up()
        except harness.SandboxError as e:
            raise Refused(f"setting up failed: {e}")
        want = ORIGINAL_HOSTS + "".join(
            [layer.HOSTS_BEGIN + "\n", "127.0.0.1 app.tarnwicket.pro\n", "127.0.0.3 accounts.google.com\n",
             "127.0.0.4 elsewhere.example\n", "::1 app.tarnwicket.pro\n", "::1 accounts.google.com\n",
             "::1 elsewhere.example\n", layer.HOSTS_END + "\n"])
        if mac.hosts_text() != want:
            raise Refused(f"/etc/hosts during the run was {mac.hosts_text()!r}, expected {want!r}")
        if sorted(mac.state_of("aliases", [])) != ["127.0.0.3", "127.0.0.4"]:
            raise Refused(f"lo0's aliases during the run were {mac.state_of('aliases', [])}")
        trust = [(t["sha1"], t["domain"], t["result"]) for t in mac.state_of("trust", [])]
        if trust != [(fingerprint(machine.ca_crt), "admin", "trustRoot")]:
            raise Refused(f"the test CA's trust during the run was {trust}, expected admin trustRoot of the CA")
        if [k["keychain"] for k in mac.state_of("keychain", [])] != [layer.SYSTEM_KEYCHAIN]:
            raise Refused(f"the test CA was added to {mac.state_of('keychain', [])}, expected the System keychain")
        if machine.no_trust:
            raise Refused(f"with the CA trusted, the layer still says: {machine.no_trust}")
        problems = machine.tear_down()
        if problems:
            raise Refused(f"undoing the run's changes failed: {problems}")
        if mac.hosts_text() != ORIGINAL_HOSTS:
            raise Refused(f"after the run /etc/hosts is not as before: {mac.hosts_text()!r}")
        if mac.state_of("aliases", []) or mac.state_of("keychain", []):
            raise Refused("after the run lo0's aliases or the System keychain still hold the run's")
        if mac.state_of("trust", []):
            raise Refused(f"after the run the test CA is still trusted: {mac.state_of('trust', [])}")
        unflushed = flushed_after_each_hosts_change(mac.calls(), mac.hosts)
        if unflushed:
            raise Refused(f"the resolver's cache was not flushed: {unflushed}")
        loose = [c for c in mac.calls() if c["tool"] == "sudo" and c["argv"][:1] != ["-n"]]
        if loose:
            raise Refused(f"sudo was run without -n, so it could wait for a password: {loose[0]['argv']}")
    finally:
        mac.remove()


def check_leftover_block(layer) -> None:
    """A killed earlier run left its block: the new run writes one block, and
    the end takes both out, keeping every line of the user's."""
    mac = Pretend()
    try:
        earlier = layer.hosts_block().replace("127.0.0.4", "127.0.0.9")
        with open(mac.hosts, "w") as f:
            lines = ORIGINAL_HOSTS.splitlines(keepends=True)
            f.write("".join(lines[:4]) + earlier + "".join(lines[4:]))
        machine = layer.Machine(os.path.join(mac.dir, "work"), hosts_path=mac.hosts)
        machine.set_up()
        text = mac.hosts_text()
        if text.count(layer.HOSTS_BEGIN) != 1 or "127.0.0.9" in text:
            raise Refused(f"with an earlier run's block, /etc/hosts during the run was {text!r}")
        machine.tear_down()
        missing = [line for line in ORIGINAL_HOSTS.splitlines() if line and line not in mac.hosts_text()]
        if missing or layer.HOSTS_BEGIN in mac.hosts_text():
            raise Refused(f"after the run, lines of the user's are gone ({missing}) or ours stay: "
                          f"{mac.hosts_text()!r}")
    finally:
        mac.remove()


def check_trust_refused(layer) -> None:
    """The Mac refuses the trust setting: the layer says why, every scenario
    that needs a trusted page is skipped with that reason, the connection
    scenario still runs, and the end touches no trust setting."""
    import macos_scenarios
    mac = Pretend(fault="security-denied")
    try:
        machine = layer.Machine(os.path.join(mac.dir, "work"), hosts_path=mac.hosts)
        machine.set_up()
        apple = "The authorization was denied since no user interaction was possible."
        if not machine.no_trust or apple not in machine.no_trust:
            raise Refused(f"with trust refused, the layer says {machine.no_trust!r}; expected Apple's {apple!r}")
        everything = {"post_events": True, "accessibility": True, "screen_capture": True}
        for name, on_mac in macos_scenarios.RUNS.items():
            reason = layer.skip_reason(on_mac, machine.no_trust, everything)
            if on_mac.trust and (not reason or apple not in reason):
                raise Refused(f"{name} needs a trusted page but was not skipped for it ({reason!r})")
            if not on_mac.trust and reason:
                raise Refused(f"{name} needs only the connection but was skipped: {reason}")
        problems = machine.tear_down()
        if problems or mac.hosts_text() != ORIGINAL_HOSTS:
            raise Refused(f"undoing a run without trust failed: {problems}")
    finally:
        mac.remove()


def check_sudo_refused(layer) -> None:
    """sudo wants a password: nothing is changed, and the failure says so in sudo's words."""
    mac = Pretend(fault="sudo-password")
    try:
        machine = layer.Machine(os.path.join(mac.dir, "work"), hosts_path=mac.hosts)
        try:
            machine.set_up()
            raise Refused("the set-up went on although sudo asked for a password")
        except harness.SandboxError as e:
            if "sudo: a password is required" not in str(e):
                raise Refused(f"the failure does not say sudo's words: {e}")
        machine.tear_down()
        if mac.hosts_text() != ORIGINAL_HOSTS or mac.state_of("aliases", []) or mac.state_of("trust", []):
            raise Refused("something was changed although sudo refused")
    finally:
        mac.remove()


def fake_bundle(where: str) -> tuple[str, str]:
    """An application bundle whose program waits as long as its argument says
    (a copy of sleep(1)), under the product's name."""
    app = os.path.join(where, "Tarnwicket Preview.app")
    os.makedirs(os.path.join(app, "Contents", "MacOS"))
    with open(os.path.join(app, "Contents", "Info.plist"), "wb") as f:
        plistlib.dump({"CFBundleExecutable": "Tarnwicket Preview",
                       "CFBundleIdentifier": "pro.tarnwicket.desktop.preview"}, f)
    executable = os.path.join(app, "Contents", "MacOS", "Tarnwicket Preview")
    shutil.copy(shutil.which("sleep"), executable)
    return app, executable


def environ_of(pid: int) -> dict[str, str]:
    with open(f"/proc/{pid}/environ", "rb") as f:
        pairs = [e.decode().partition("=") for e in f.read().split(b"\0") if e]
    return {k: v for k, _, v in pairs}


def session_for(layer, app: str, outdir: str, scenario_name: str = "a_scenario"):
    scenario = harness.Scenario(name=scenario_name, steps=[])
    return layer.MacSession(app, scenario, outdir, machine=None, helper="", granted={
        "post_events": False, "accessibility": False, "screen_capture": True})


def check_open_start(layer) -> None:
    """The start through LaunchServices: the program gets the run's home (not
    open's environment), its output goes to the run's files, and its own
    process is found; a bundle that is not there fails with open's words."""
    mac = Pretend()
    try:
        app, executable = fake_bundle(mac.dir)
        session = session_for(layer, app, os.path.join(mac.dir, "out"))
        opened = layer.OpenedApp(app, executable, ["30"], session.app_env, os.path.join(mac.dir, "out", "start-1"))
        try:
            pid = harness.wait_until(lambda: opened.pid, 5)
            if not pid:
                raise Refused(f"the program started by open was not found among the processes")
            env = environ_of(pid)
            for name in ("HOME", "CFFIXED_USER_HOME"):
                if env.get(name) != session.home:
                    raise Refused(f"the program started by open had {name}={env.get(name)}, expected the run's "
                                  f"home {session.home}")
            argv = next(c["argv"] for c in mac.calls() if c["tool"] == "open")
            for option, value in (("--stdout", opened.stdout_path), ("--stderr", opened.stderr_path)):
                if option not in argv or argv[argv.index(option) + 1] != value:
                    raise Refused(f"open was run as {argv}, without {option} {value}")
            if "-W" not in argv:
                raise Refused(f"open was run as {argv}, without -W: the harness could not tell when it ends")
        finally:
            if opened.pid:
                os.kill(opened.pid, signal.SIGTERM)
            opened.proc.wait(timeout=10)
        missing = layer.OpenedApp(os.path.join(mac.dir, "Nothing.app"), executable, [], session.app_env,
                                  os.path.join(mac.dir, "out", "start-2"))
        status = missing.proc.wait(timeout=10)
        said = open(missing.open_log).read()
        if status == 0 or "does not exist" not in said:
            raise Refused(f"open of a bundle that is not there ended with {status} saying {said!r}")
    finally:
        mac.remove()


def check_second_open(layer) -> None:
    """A second open of the running app is handed to it: open ends with 0 and
    the program still runs once."""
    mac = Pretend()
    try:
        app, executable = fake_bundle(mac.dir)
        session = session_for(layer, app, os.path.join(mac.dir, "out"))
        first = layer.OpenedApp(app, executable, ["30"], session.app_env, os.path.join(mac.dir, "out", "start-1"))
        session.app = first
        try:
            if not harness.wait_until(lambda: first.pid, 5):
                raise Refused("the first start was not found among the processes")
            second = session.launch_again(["30"], os.path.join(mac.dir, "out", "start-1-again"))
            status = second.proc.wait(timeout=10)
            if status != 0:
                raise Refused(f"the second open ended with status {status}: {second.stderr!r}")
            others = session.second_instances(second)
            if others:
                raise Refused(f"the second open left a second instance: {others}")
        finally:
            for pid in session.instances():
                os.kill(pid, signal.SIGTERM)
            first.proc.wait(timeout=10)
    finally:
        mac.remove()


def check_screenshot(layer) -> None:
    """A screenshot is a file screencapture wrote; with no display to
    capture, there is none, and the layer says so instead of naming one."""
    for fault, want_file in (("", True), ("screencapture-no-display", False)):
        mac = Pretend(fault=fault)
        try:
            session = session_for(layer, os.path.join(mac.dir, "X.app"), os.path.join(mac.dir, "out"))
            path = os.path.join(mac.dir, "failure.png")
            got = session.display.screenshot(path)
            if want_file and (got != path or open(path, "rb").read(8) != b"\x89PNG\r\n\x1a\n"):
                raise Refused(f"screencapture wrote a PNG, and the layer gave {got!r}")
            if not want_file and got is not None:
                raise Refused(f"with no display to capture, the layer gave {got!r} as a screenshot")
            argv = next(c["argv"] for c in mac.calls() if c["tool"] == "screencapture")
            if "-x" not in argv:
                raise Refused(f"screencapture was run as {argv}: without -x it plays the shutter sound")
        finally:
            mac.remove()


def check_unified_log(layer) -> None:
    """On a failure the unified log of the program's own process is kept."""
    mac = Pretend()
    try:
        session = session_for(layer, os.path.join(mac.dir, "X.app"), os.path.join(mac.dir, "out"))
        os.makedirs(session.outdir, exist_ok=True)
        session.app = layer.OpenedApp.__new__(layer.OpenedApp)
        session.app._pid = 4242  # as the program's process is known once found
        session.keep_unified_log()
        kept = open(os.path.join(session.outdir, "unified-log.txt")).read()
        if "processID == 4242" not in kept:
            raise Refused(f"the unified log kept {kept!r}, expected the entries of process 4242")
    finally:
        mac.remove()


def check_crash_reports(layer) -> None:
    """The program's crash reports written since the scenario began are kept; older ones are not."""
    mac = Pretend()
    home = os.environ.get("HOME")
    try:
        os.environ["HOME"] = mac.dir
        reports = os.path.join(mac.dir, "Library", "Logs", "DiagnosticReports")
        os.makedirs(reports)
        old = os.path.join(reports, "Tarnwicket Preview-2026-01-01-100000.ips")
        open(old, "w").close()
        os.utime(old, (time.time() - 3600, time.time() - 3600))
        session = session_for(layer, os.path.join(mac.dir, "X.app"), os.path.join(mac.dir, "out"))
        os.makedirs(session.outdir, exist_ok=True)
        new = os.path.join(reports, "Tarnwicket Preview-2026-12-14-170000.ips")
        open(new, "w").close()
        open(os.path.join(reports, "Safari-2026-12-14-170000.ips"), "w").close()
        session.keep_crash_reports()
        kept = sorted(os.path.basename(p) for p in glob.glob(os.path.join(session.outdir, "*.ips")))
        if kept != [os.path.basename(new)]:
            raise Refused(f"kept {kept}, expected only the program's report written during the scenario")
    finally:
        if home is not None:
            os.environ["HOME"] = home
        mac.remove()


# The window server's list as the helper prints it: the program's window
# (4242, pid 700), an off-screen window AppKit keeps, another app's window, a
# menu bar item (layer 25) and a second instance's window (pid 701).
WINDOWS = [
    {"pid": 700, "number": 4242, "layer": 0, "onscreen": True, "owner": "Tarnwicket Preview",
     "name": "Tarnwicket Preview", "bounds": {"X": 100, "Y": 60, "Width": 1280, "Height": 888}},
    {"pid": 700, "number": 4243, "layer": 0, "onscreen": False, "owner": "Tarnwicket Preview",
     "bounds": {"X": 0, "Y": 0, "Width": 500, "Height": 500}},
    {"pid": 800, "number": 5000, "layer": 0, "onscreen": True, "owner": "Safari", "name": "Tarnwicket",
     "bounds": {"X": 0, "Y": 0, "Width": 1024, "Height": 768}},
    {"pid": 700, "number": 4244, "layer": 25, "onscreen": True, "owner": "Tarnwicket Preview",
     "bounds": {"X": 1800, "Y": 0, "Width": 30, "Height": 24}},
    {"pid": 701, "number": 4300, "layer": 0, "onscreen": True, "owner": "Tarnwicket Preview",
     "bounds": {"X": 10, "Y": 10, "Width": 1280, "Height": 888}},
]


def fake_helper(where: str, windows: list[dict]) -> str:
    """A stand-in of the compiled window server helper that prints `windows`."""
    listing = os.path.join(where, "windows.jsonl")
    with open(listing, "w") as f:
        f.write("".join(json.dumps(w) + "\n" for w in windows))
    helper = os.path.join(where, "macos-window-server")
    with open(helper, "w") as f:
        f.write(f"#!/bin/sh\n[ \"$1\" = windows ] && exec cat '{listing}'\nexit 2\n")
    os.chmod(helper, 0o755)
    return helper


def check_window_list(layer) -> None:
    """The program's windows, sizes and states as the window list gives them."""
    import steps_menu
    mac = Pretend()
    try:
        session = session_for(layer, os.path.join(mac.dir, "X.app"), os.path.join(mac.dir, "out"))
        session.helper = fake_helper(mac.dir, WINDOWS)
        session.instances = lambda: [700]
        session.app = types.SimpleNamespace(window=None, proc=types.SimpleNamespace(pid=700, poll=lambda: None))
        got = session.display.client_windows()
        if got != [("4242", 700, "Tarnwicket Preview")]:
            raise Refused(f"the program's windows were {got}, expected only its window 4242")
        if session.app_window(timeout=1) != "4242":
            raise Refused("the program's window was not found as 4242")
        if session.display.content_size("4242") != (1280, 860):
            raise Refused(f"a 1280 x 888 frame gave content {session.display.content_size('4242')}, expected "
                          "1280 x 860 below the title bar")
        session.instances = lambda: [700, 701]
        if len(session.display.client_windows()) != 2:
            raise Refused("a second instance's window was not counted")
        session.instances = lambda: [700]
        minimised = [dict(w, onscreen=False) if w["number"] == 4242 else w for w in WINDOWS]
        session.helper = fake_helper(mac.dir, minimised)
        if [w[0] for w in session.display.client_windows()] != ["4242"]:
            raise Refused(f"the minimised window was not counted: {session.display.client_windows()}")
        if steps_menu._wm_state(session, "4242") != {"_NET_WM_STATE_HIDDEN"}:
            raise Refused(f"the minimised window's state was {steps_menu._wm_state(session, '4242')}")
        session.granted["screen_capture"] = False
        try:
            session.display.title("4242")
            raise Refused("without Screen Recording, a window title was read")
        except harness.CheckSkipped:
            pass
        session.granted["screen_capture"] = True
        if session.display.title("4242") != "Tarnwicket Preview":
            raise Refused(f"the title was {session.display.title('4242')!r}")
    finally:
        mac.remove()


KEY_CASES = [
    ("ctrl+q", (12, ["cmd"])),   # Quit
    ("ctrl+w", (13, ["cmd"])),   # Close
    ("ctrl+m", (46, ["cmd"])),   # Minimize
    ("shift+ctrl+z", (6, ["shift", "cmd"])),
    ("Return", (36, [])),
    ("F11", None),               # no such key on the Mac's menu: refused, not guessed
    ("hyper+q", None),
]


def check_keys(layer) -> None:
    for keys, want in KEY_CASES:
        try:
            got = layer.mac_key(keys)
        except harness.SandboxError:
            got = None
        if got != want:
            raise Refused(f"{keys} became {got}, expected {want}")


def check_browser_requests(layer) -> None:
    """The hand-off as the Mac shows it: the default browser's request for the
    hand-off URL, told from the program's own load of it by its User-Agent."""
    app_agent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)"
    safari = app_agent + " Version/18.0 Safari/605.1.15"
    handoff = "step=browser&challenge=" + "c" * 43

    def request(path, query, agent):
        return harness.Request(server="app.tarnwicket.pro", method="GET", host="app.tarnwicket.pro", path=path,
                               query=query, headers={"user-agent": agent}, body="", run=1, at=0.0)
    cases = [
        ("the browser's request", [request("/", "", app_agent), request("/api/desktop/auth", handoff, safari)],
         [[f"https://app.tarnwicket.pro/api/desktop/auth?{handoff}"]]),
        ("the program's own load of it", [request("/", "", app_agent),
                                          request("/api/desktop/auth", handoff, app_agent)], []),
        ("the desktop sign-in page", [request("/", "", app_agent), request("/api/desktop/auth", "", safari)], []),
    ]
    for what, requests, want in cases:
        session = session_for(layer, "/nowhere/X.app", "/nowhere/out")
        session.starts = 1
        for r in requests:
            session.requests.add(r)
        got = session.opener_calls()
        if got != want:
            raise Refused(f"with {what}, the browser was seen opened with {got}, expected {want}")


def check_skip_reasons(layer) -> None:
    import macos_scenarios
    nothing = {"post_events": False, "accessibility": False, "screen_capture": False}
    everything = {k: True for k in nothing}
    cases = [
        ("a scenario that needs synthetic input", macos_scenarios.INPUT, nothing, "synthetic input"),
        ("a scenario that needs Accessibility", macos_scenarios.WINDOW_CONTROL, nothing, "Accessibility"),
        ("a page scenario", macos_scenarios.PAGE, nothing, None),
        ("a scenario that needs synthetic input, granted", macos_scenarios.INPUT, everything, None),
    ]
    for what, on_mac, granted, want in cases:
        reason = layer.skip_reason(on_mac, None, granted)
        if (want is None) != (reason is None) or (want and want not in reason):
            raise Refused(f"{what} got skip reason {reason!r}, expected one naming {want!r}" if want else
                          f"{what} was skipped: {reason}")


def check_summary(layer) -> None:
    outcomes = [("a", "passed", ""), ("b", "skipped", "needs synthetic input"),
                ("c", "passed, checks skipped", "the window's title: ..."), ("d", "failed", "")]
    import contextlib
    import io
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        layer.print_summary(outcomes)
    text = out.getvalue()
    if "macOS skips: 2 " not in text or "needs synthetic input" not in text:
        raise Refused(f"the summary said {text!r}; expected 2 Mac skips, each with its reason")


def check_suite(layer) -> None:
    """A run: the Mac is set up once and undone whatever happens (a failure,
    the job cancelled, a set-up that fails half-way); each scenario's outcome
    and the skips are counted."""
    import macos_scenarios
    kept = (layer.Machine, layer.build_helper, layer.run_scenario, layer.permissions)
    mac = Pretend()
    try:
        app, _ = fake_bundle(mac.dir)
        skipped_name = next(iter(macos_scenarios.SKIPPED))
        run_names = list(macos_scenarios.RUNS)[:3]
        events = []

        class FakeMachine:
            no_trust = None

            def __init__(self, workdir):
                self.workdir = workdir

            def set_up(self):
                events.append("set up")
                if fail_set_up:
                    raise harness.SandboxError("sudo: a password is required")

            def tear_down(self):
                events.append("undone")
                return []

        def fake_run(app_path, scenario, outdir, machine, helper, granted, on_mac):
            outcome = outcomes_by_name[scenario.name]
            if isinstance(outcome, BaseException):
                raise outcome
            return outcome
        layer.Machine, layer.build_helper, layer.run_scenario = FakeMachine, lambda w: "helper", fake_run
        layer.permissions = lambda helper: {"post_events": False, "accessibility": False, "screen_capture": False}
        scenarios = {n: harness.Scenario(name=n, steps=[]) for n in [skipped_name, *run_names]}
        cases = [
            ("a pass, a skip and a table skip", False, [(0, ""), (77, "needs synthetic input"), (0, "")], 0, 2),
            ("a failure", False, [(0, ""), (1, ""), (0, "")], 1, 1),
            ("the job cancelled", False, [(0, ""), KeyboardInterrupt("signal 15"), (0, "")], "interrupted", None),
            ("a set-up that fails", True, [(0, ""), (0, ""), (0, "")], 2, None),
        ]
        import contextlib
        import io
        for n, (what, fail_set_up, outcomes, want_status, want_skips) in enumerate(cases):
            outcomes_by_name = dict(zip(run_names, outcomes))
            events.clear()
            out = io.StringIO()
            try:
                with contextlib.redirect_stdout(out):
                    status = layer.run_suite(app, [skipped_name, *run_names], os.path.join(mac.dir, f"out{n}"),
                                             scenarios)
            except KeyboardInterrupt:
                status = "interrupted"
            if events[-1:] != ["undone"] or events.count("set up") != 1:
                raise Refused(f"with {what}, the Mac's changes were not undone at the end ({events})")
            if status != want_status:
                raise Refused(f"with {what}, the run ended with {status}, expected {want_status}")
            if want_skips is not None and f"macOS skips: {want_skips} " not in out.getvalue():
                raise Refused(f"with {what}, the summary said {out.getvalue()!r}; expected {want_skips} Mac skips")
    finally:
        layer.Machine, layer.build_helper, layer.run_scenario, layer.permissions = kept
        mac.remove()


def check_scenario_table(layer, extra: list[str]) -> None:
    import macos_scenarios
    import run
    names = [*run.all_scenarios(), *extra]
    runs, skipped = macos_scenarios.RUNS, macos_scenarios.SKIPPED
    for name in names:
        if (name in runs) == (name in skipped):
            raise Refused(f"{name} is neither run nor skipped on macOS" if name not in runs else
                          f"{name} is both run and skipped on macOS")
        if name in skipped and len(skipped[name].split()) < 4:
            raise Refused(f"{name} is skipped on macOS without a reason: {skipped[name]!r}")
    mac_only = {s.name for s in macos_scenarios.MAC_ONLY}
    unknown = (set(runs) | set(skipped)) - set(names) - mac_only
    if unknown:
        raise Refused(f"macos_scenarios.py names scenarios that do not exist: {sorted(unknown)}")
    if not mac_only <= set(runs):
        raise Refused(f"macOS's own scenarios are not all run: {sorted(mac_only - set(runs))}")
    absent = [n for n in MUST_RUN if n not in runs]
    if absent:
        raise Refused(f"the Mac job does not run {absent}")


def imports() -> int:
    bad = []
    for path in sorted(glob.glob(os.path.join(HERE, "*.py")) + glob.glob(os.path.join(STAND_INS, "*"))):
        # The stand-ins import stand_in.py, which leaves Python's byte-code
        # cache (__pycache__) beside them once they have run.
        if os.path.isdir(path):
            continue
        with open(path) as f:
            source = f.read()
        if not path.endswith(".py") and not source.startswith("#!/usr/bin/env python3"):
            bad.append(f"{path} is not a Python program")
            continue
        try:
            compile(source, path, "exec")
        except SyntaxError as e:
            bad.append(f"{path}:{e.lineno}: {e.msg}")
    for name in ("harness", "run", "macos_scenarios", "platform_macos"):
        try:
            __import__(name)
        except Exception as e:  # any failure to import is the finding
            bad.append(f"import {name}: {type(e).__name__}: {e}")
    for line in bad:
        print(f"refused: {line}")
    print("ok: every harness file compiles; the macOS layer imports" if not bad else "")
    return 1 if bad else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", choices=sorted(SEEDS))
    parser.add_argument("--imports", action="store_true")
    parser.add_argument("--list-seeds", action="store_true",
                        help="each seed's name and the refusal it must meet (a CMake regular expression)")
    options = parser.parse_args()
    if options.imports:
        return imports()
    if options.list_seeds:
        print("\n".join(f"{name}|{want}" for name, (_, _, want) in SEEDS.items()))
        return 0
    if not shutil.which("openssl"):
        print("cannot run: openssl is not installed")
        return 1
    kind, data, _ = SEEDS[options.seed] if options.seed else ("", None, "")
    layer = load_layer(data if kind == "mutation" else None)
    extra = [data] if kind == "scenario" else []
    checks = [("machine", check_machine), ("leftover_block", check_leftover_block),
              ("trust_refused", check_trust_refused), ("sudo_refused", check_sudo_refused),
              ("open_start", check_open_start), ("second_open", check_second_open),
              ("screenshot", check_screenshot), ("unified_log", check_unified_log),
              ("crash_reports", check_crash_reports), ("keys", check_keys),
              ("browser_requests", check_browser_requests), ("window_list", check_window_list),
              ("skip_reasons", check_skip_reasons), ("summary", check_summary), ("suite", check_suite),
              ("scenario_table", lambda l: check_scenario_table(l, extra))]
    refused = 0
    for name, check in checks:
        try:
            check(layer)
            print(f"ok: {name}", flush=True)
        except Refused as e:
            refused += 1
            print(f"refused: {name}: {e}", flush=True)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
