"""The end-to-end harness on macOS: the same scenarios as on Linux, played
against the built Tarnwicket Preview.app on a real Mac with its desktop
session (a GitHub runner, or your own Mac).

What stands in for the Linux sandbox (harness.py), and how:
- the names of the platform and the decoys lead to loopback through
  /etc/hosts (edited with sudo, our block only, taken out again at the end),
  with the decoys' addresses as aliases of lo0, and the resolver's cache
  flushed after each change (dscacheutil -flushcache; killall -HUP
  mDNSResponder);
- the run's own test CA is trusted in the System keychain (sudo security
  add-trusted-cert -d -r trustRoot; on a CI runner that refuses it, again
  once `security authorizationdb` allows admin trust settings, put back at
  the end) and taken out at the end (delete-certificate, which does not wait
  for an authorization). Where the Mac refuses or does not answer, the
  scenarios that need a page to load are skipped with its words; those that
  need no trusted page still run;
- one stand-in HTTPS listener on port 443 serves every host, and knows each
  request by the loopback address it reached, as the Linux stand-ins do;
- the program runs as its executable, so that its exit status and standard
  error are the harness's; a scenario marked so starts it through
  LaunchServices (open) instead, as a user's double click does;
- /usr/bin/open cannot be replaced: the hand-off is seen as the default
  browser's own request for the hand-off URL at the stand-in;
- windows and their sizes come from the window server's window list
  (macos_window_server.swift); the window's frame is its content (a full-size
  content view), and what the title bar lays over the page is the system's
  own figure (the content layout rect of a window of the program's style);
  keys, clicks and window controls are synthetic events and Accessibility
  calls, made only where the system grants them (its own answers), and
  otherwise the scenario is skipped with the reason; before each, the program
  is brought to the front, and a scenario fails naming the application that
  kept the front;
- the scenario's home holds a Library as a Mac home does; the program's data
  that WebKit's services keep in the user's own ~/Library whatever the home
  is removed before and after each scenario, and named; the user's own data
  of the installed app (the same identifier) is kept aside for the run and
  put back at its end;
- on a failure the run keeps a screenshot, the program's standard error, the
  stand-in's requests, the unified log of the program's process and any
  crash report.

Every command that needs an administrator goes through `sudo -n`: on a
runner sudo asks for no password; on your own Mac, run `sudo -v` first.
Nothing the layer runs can hold the run up: each tool has a time limit, and
a root command's limit is kept by a root process (ROOT_BOUND), since the
runner's user cannot end a process of root's.
"""

from __future__ import annotations

import datetime
import glob
import hashlib
import json
import os
import platform
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from http.server import BaseHTTPRequestHandler

import harness
from harness import (HOST_ADDRESSES, PLATFORM_HOST, SKIPPED_STATUS, WINDOW_TIMEOUT, App, CheckSkipped, SandboxError,
                     Scenario, ScenarioFailed, Session, StandInServer, WindowInfo, log, wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
BUNDLE_ID = "pro.tarnwicket.desktop.preview"
HOSTS_PATH = "/etc/hosts"
SYSTEM_KEYCHAIN = "/Library/Keychains/System.keychain"
# Set apart in /etc/hosts, so that only what the harness wrote is taken out.
HOSTS_BEGIN = "# tarnwicket-e2e: begin (taken out again when the run ends)"
HOSTS_END = "# tarnwicket-e2e: end"
# Apple's own programs, and nothing that a package manager put before them;
# the Linux checks of this layer put their stand-ins first.
MAC_TOOL_PATH = os.environ.get("TARNWICKET_E2E_MAC_TOOL_PATH", "/usr/bin:/bin:/usr/sbin:/sbin")
# The test CA and certificates need an OpenSSL 3 (the system's LibreSSL lacks
# some of `req`'s options): Homebrew's, on either kind of Mac.
OPENSSL_PATH = "/opt/homebrew/opt/openssl@3/bin:/usr/local/opt/openssl@3/bin:" + harness.TOOL_PATH
WEB_CONTENT_PROCESS = "com.apple.WebKit.WebContent"
# How long one of Apple's tools may take, and a trust setting, which may wait
# for an authorization that no one can give (runner-images issue 12116).
TOOL_TIMEOUT = 30.0
TRUST_TIMEOUT = 45.0
# The time the root process's own limit is given before the run gives up on
# sudo itself.
ROOT_BOUND_MARGIN = 10.0
# Run as root under sudo, with the limit in seconds and the command: the
# command runs in a process group of its own, and when the limit passes (or
# sudo passes a signal on) the whole group is ended, TERM then KILL, before
# this ends, so that no root process of the run's outlives it. The runner's
# user could not end them: killing sudo leaves its root child running.
# Perl, because macOS has no timeout(1) and every macOS has /usr/bin/perl.
ROOT_BOUND = r"""
use POSIX ();
my ($limit, @command) = @ARGV;
my $pid = fork();
die "fork: $!\n" unless defined $pid;
if ($pid == 0) {
    setpgrp(0, 0);
    exec { $command[0] } @command;
    print STDERR "$command[0]: $!\n";
    POSIX::_exit(127);
}
setpgrp($pid, $pid);
sub end_group {
    my ($why) = @_;
    kill 'TERM', -$pid;
    select(undef, undef, undef, 1);
    kill 'KILL', -$pid;
    waitpid($pid, 0);
    print STDERR "$why\n";
    POSIX::_exit(124);
}
$SIG{ALRM} = sub { end_group("no answer within $limit s: ended") };
$SIG{$_} = sub { end_group("ended by signal $_[0]") } for qw(TERM INT HUP);
alarm $limit;
waitpid($pid, 0);
POSIX::_exit(($? & 127) ? 128 + ($? & 127) : $? >> 8);
"""
ROOT_TIMED_OUT = 124
# Admin trust settings ask this right; on a CI runner that refuses them, it is
# allowed for the run and put back (runner-images issues 11893 and 12438:
# macOS 15 refuses even that, with NO (-60005)).
TRUST_SETTINGS_RIGHT = "com.apple.trust-settings.admin"
# The program's data folders that WebKit's services (launchd's, not the
# program's children) keep in the user's own ~/Library whatever the program's
# home is, and AppKit's saved state.
USER_LIBRARY_DATA = ("WebKit/{id}", "HTTPStorages/{id}", "HTTPStorages/{id}.binarycookies", "Caches/{id}",
                     "Cookies/{id}.binarycookies", "Saved Application State/{id}.savedState")


class PlatformSkip(Exception):
    """The scenario needs something this Mac does not grant (a permission,
    trust in the test CA); it is skipped with the reason, never passed."""


class ToolTimedOut(SandboxError):
    """One of Apple's tools gave no answer within its limit, and was ended."""


def mac_tool(name: str) -> str:
    found = shutil.which(name, path=MAC_TOOL_PATH)
    if not found:
        raise SandboxError(f"'{name}' is not on this Mac ({MAC_TOOL_PATH})")
    return found


def bounded(argv: list[str], timeout: float, env: dict | None = None,
            stdin: str | None = None) -> subprocess.CompletedProcess:
    """Runs argv in a session of its own for at most `timeout` seconds; past
    that its whole process group is ended and ToolTimedOut raised. Output goes
    to files, not pipes: a process that outlives the group (a root child)
    would keep a pipe open, and reading it would wait as long."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            open(stdin or os.devnull, "rb") as given:
        proc = subprocess.Popen(argv, stdin=given, stdout=out, stderr=err, env=env, start_new_session=True)
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(proc.pid, sig)
                except (ProcessLookupError, PermissionError):
                    pass
                try:
                    proc.wait(timeout=2)
                    break
                except subprocess.TimeoutExpired:
                    pass
            raise ToolTimedOut(f"{' '.join(argv)} gave no answer within {timeout:g} s and was ended")
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(argv, proc.returncode, out.read().decode(errors="replace"),
                                           err.read().decode(errors="replace"))


def last_words(done: subprocess.CompletedProcess) -> str:
    """The last line a tool printed, which is where Apple's tools say why."""
    return (done.stderr.strip() or done.stdout.strip() or f"status {done.returncode}").splitlines()[-1]


def run_mac(argv: list[str], timeout: float | None = None, check: bool = True,
            env: dict | None = None, stdin: str | None = None) -> subprocess.CompletedProcess:
    """Runs one of Apple's tools, bounded; with check, a failure names the
    command and what it printed."""
    argv = [mac_tool(argv[0]), *argv[1:]]
    done = bounded(argv, timeout or TOOL_TIMEOUT, env=env, stdin=stdin)
    if check and done.returncode != 0:
        raise SandboxError(f"{' '.join(argv)} failed with status {done.returncode}: {last_words(done)}")
    return done


def sudo(*argv: str, check: bool = True, timeout: float | None = None,
         stdin: str | None = None) -> subprocess.CompletedProcess:
    """An administrator's command, never asking for a password, and bounded
    inside the root process (ROOT_BOUND) as well as here, a little later."""
    limit = timeout or TOOL_TIMEOUT
    command = [mac_tool(argv[0]), *argv[1:]]
    done = run_mac(["sudo", "-n", mac_tool("perl"), "-e", ROOT_BOUND, f"{limit:g}", *command],
                   timeout=limit + ROOT_BOUND_MARGIN, check=False, stdin=stdin)
    if done.returncode == ROOT_TIMED_OUT and "no answer within" in last_words(done):
        raise ToolTimedOut(f"{' '.join(command)} gave no answer within {limit:g} s and was ended")
    if check and done.returncode != 0:
        raise SandboxError(f"sudo {' '.join(command)} failed with status {done.returncode}: {last_words(done)}")
    return done


def certificate_sha1(pem_path: str) -> str:
    with open(pem_path) as f:
        der = ssl.PEM_cert_to_DER_cert(f.read())
    return hashlib.sha1(der).hexdigest().upper()


def hosts_block() -> str:
    """Each stand-in host on its loopback address; and on ::1, where nothing
    listens, so that a look-up for IPv6 finds no address of the real host
    (a leak would reach it, unseen) and the connection falls back at once."""
    lines = [HOSTS_BEGIN, *(f"{address} {host}" for host, address in HOST_ADDRESSES.items()),
             *(f"::1 {host}" for host in HOST_ADDRESSES), HOSTS_END]
    return "\n".join(lines) + "\n"


def without_our_block(text: str) -> str:
    """The hosts file's text with every block of ours taken out (an earlier,
    killed run's as well)."""
    out, inside = [], False
    for line in text.splitlines(keepends=True):
        if line.rstrip("\n") == HOSTS_BEGIN:
            inside = True
        elif inside and line.rstrip("\n") == HOSTS_END:
            inside = False
        elif not inside:
            out.append(line)
    return "".join(out)


class Machine:
    """What a run changes on the Mac as a whole, made once for all its
    scenarios and undone at its end, whatever happened in between."""

    def __init__(self, workdir: str, hosts_path: str = HOSTS_PATH, keychain: str = SYSTEM_KEYCHAIN) -> None:
        self.workdir = workdir
        self.hosts_path = hosts_path
        self.keychain = keychain
        self.ca_crt = self.crt = self.key = ""
        # The CA may be in the keychain (an add was tried), and trusted.
        self.ca_added = False
        self.trusted = False
        # Why pages cannot be trusted here (None: they are), in the system's words.
        self.no_trust: str | None = "the test CA was not trusted yet"
        # Which of the ways of trusting this Mac accepted.
        self.trust_way: str | None = None
        # The trust settings right as it was, where the run changed it.
        self.saved_right: str | None = None
        self.hosts_written = False
        self.aliases: list[str] = []
        # What the run saw that a reader of its summary should know.
        self.notes: list[str] = []
        # The user's own data of the program, moved aside until tear-down.
        self.kept_aside: list[str] = []

    def set_up(self) -> None:
        os.makedirs(self.workdir, exist_ok=True)
        self.kept_aside = keep_user_library_data_aside()
        if self.kept_aside:
            log("kept the user's own data of the program aside for the run: " + ", ".join(self.kept_aside))
        sudo("true")  # fails at once, and says so, where sudo would ask for a password
        saved = harness.TOOL_PATH
        harness.TOOL_PATH = OPENSSL_PATH
        try:
            self.ca_crt, self.crt, self.key = harness.make_certificates(os.path.join(self.workdir, "tls"))
        finally:
            harness.TOOL_PATH = saved
        self.map_hosts()
        self.trust_ca()

    def map_hosts(self) -> None:
        for address in sorted(set(HOST_ADDRESSES.values()) - {"127.0.0.1"}):
            sudo("ifconfig", "lo0", "alias", address, "up")
            self.aliases.append(address)
        with open(self.hosts_path) as f:
            before = f.read()
        text = without_our_block(before)
        # Taking our block out again is harmless if the write below fails.
        self.hosts_written = True
        self._write_hosts(text + ("" if text.endswith("\n") or not text else "\n") + hosts_block())
        self.flush_resolver()

    def _write_hosts(self, text: str) -> None:
        staged = os.path.join(self.workdir, "hosts")
        with open(staged, "w") as f:
            f.write(text)
        # cp keeps the file, its owner and its mode; only its text changes.
        sudo("cp", staged, self.hosts_path)

    def flush_resolver(self) -> None:
        sudo("dscacheutil", "-flushcache")
        sudo("killall", "-HUP", "mDNSResponder")

    def _add_trust(self) -> str | None:
        """Trusts the CA in the admin domain; None, or why not in the system's words."""
        self.ca_added = True
        try:
            added = sudo("security", "add-trusted-cert", "-d", "-r", "trustRoot", "-k", self.keychain, self.ca_crt,
                         check=False, timeout=TRUST_TIMEOUT)
        except ToolTimedOut:
            return f"no answer within {TRUST_TIMEOUT:g} s (waiting, it seems, for an authorization no one can give)"
        return None if added.returncode == 0 else last_words(added)

    def _allow_trust_settings(self) -> str | None:
        """Allows the admin trust settings right for the run, keeping the rule
        as it was; None, or why not in the system's words."""
        saved = os.path.join(self.workdir, "trust-settings-right.plist")
        try:
            rule = sudo("security", "authorizationdb", "read", TRUST_SETTINGS_RIGHT, check=False)
            if rule.returncode != 0 or not rule.stdout.strip():
                return f"security authorizationdb read: {last_words(rule)}"
            with open(saved, "w") as f:
                f.write(rule.stdout)
            written = sudo("security", "authorizationdb", "write", TRUST_SETTINGS_RIGHT, "allow", check=False)
        except ToolTimedOut as e:
            return str(e)
        if written.returncode != 0:
            return f"security authorizationdb write {TRUST_SETTINGS_RIGHT} allow: {last_words(written)}"
        self.saved_right = saved
        return None

    def trust_ca(self) -> None:
        """Tries the known ways of trusting the CA without a person, in order:
        add-trusted-cert as root; on a CI runner, the same once the trust
        settings right allows it (never on a person's own Mac, where that
        right guards their trust settings). A refusal or no answer is
        written down in the system's words, and the run goes on without
        trust."""
        refusals = []
        said = self._add_trust()
        if said is None:
            self.trust_way = "sudo security add-trusted-cert -d"
        else:
            refusals.append(f"security add-trusted-cert -d: {said}")
            if os.environ.get("CI") == "true":
                said = self._allow_trust_settings()
                if said is not None:
                    refusals.append(said)
                else:
                    said = self._add_trust()
                    if said is None:
                        self.trust_way = (f"sudo security add-trusted-cert -d, once security authorizationdb "
                                          f"allowed {TRUST_SETTINGS_RIGHT}")
                    else:
                        refusals.append(f"security add-trusted-cert -d with {TRUST_SETTINGS_RIGHT} allowed: {said}")
        if self.trust_way is None:
            self.no_trust = f"this Mac refused to trust the test CA ({'; '.join(refusals)})"
            log(self.no_trust)
            return
        self.trusted = True
        # Trust as the system judges it for a TLS server of the platform's name.
        try:
            verified = run_mac(["security", "verify-cert", "-c", self.crt, "-p", "ssl", "-s", PLATFORM_HOST],
                               check=False)
            said = None if verified.returncode == 0 else last_words(verified)
        except ToolTimedOut as e:
            said = str(e)
        if said:
            self.no_trust = f"the test CA was added but the system does not trust the stand-ins ({said})"
            log(self.no_trust)
            return
        self.no_trust = None
        log(f"the test CA is trusted in the System keychain for this run ({self.trust_way})")

    def tear_down(self) -> list[str]:
        """Undoes every change; what could not be undone is returned, each
        with the command that failed. No step can wait for long."""
        problems = []

        def attempt(what: str, action) -> None:
            try:
                action()
            except (SandboxError, OSError) as e:
                problems.append(f"{what}: {e}")
        if self.trusted:
            # It can wait for an authorization (runner-images issue 12116): it
            # is bounded, and deleting the certificate below takes its anchor.
            try:
                removed = sudo("security", "remove-trusted-cert", "-d", self.ca_crt, check=False)
                if removed.returncode != 0:
                    self.notes.append(f"the test CA's trust setting stays: security remove-trusted-cert -d: "
                                      f"{last_words(removed)}; the certificate itself is deleted")
            except ToolTimedOut as e:
                self.notes.append(f"the test CA's trust setting stays: {e}; the certificate itself is deleted")
        if self.ca_added:
            def delete():
                done = sudo("security", "delete-certificate", "-Z", certificate_sha1(self.ca_crt), self.keychain,
                            check=False)
                # An add that was refused may have left nothing to delete.
                if done.returncode != 0 and (self.trusted or "Unable to delete" not in last_words(done)):
                    raise SandboxError(f"security delete-certificate failed: {last_words(done)}")
            attempt("the test CA", delete)
            self.ca_added = self.trusted = False
        if self.saved_right:
            attempt(f"the {TRUST_SETTINGS_RIGHT} right",
                    lambda: sudo("security", "authorizationdb", "write", TRUST_SETTINGS_RIGHT, stdin=self.saved_right))
            self.saved_right = None
        if self.hosts_written:
            def restore():
                with open(self.hosts_path) as f:
                    self._write_hosts(without_our_block(f.read()))
                self.flush_resolver()
            attempt(f"{self.hosts_path}", restore)
            self.hosts_written = False
        for address in list(self.aliases):
            attempt(f"the loopback alias {address}", lambda a=address: sudo("ifconfig", "lo0", "-alias", a))
            self.aliases.remove(address)
        if self.kept_aside:
            def put_back():
                back = put_back_user_library_data()
                log("put the user's own data of the program back: " + ", ".join(back))
                self.kept_aside = [p for p in self.kept_aside if p not in back]
                if self.kept_aside:
                    raise OSError(f"not found where it was kept: {', '.join(self.kept_aside)}")
            attempt(f"the user's own data in ~/Library (kept aside with the ending {KEPT_ASIDE})", put_back)
        return problems


def permissions(helper: str) -> dict[str, bool]:
    """Which of synthetic input (CGPreflightPostEventAccess), Accessibility
    (AXIsProcessTrusted) and screen capture the system grants the helper, as
    the system answers it (all false where it does not answer)."""
    try:
        done = bounded([helper, "permissions"], TOOL_TIMEOUT)
        granted = json.loads(done.stdout)
    except (ToolTimedOut, ValueError, OSError):
        granted = {}
    return {k: bool(granted.get(k)) for k in ("post_events", "accessibility", "screen_capture")}


def build_helper(workdir: str) -> str:
    """Compiles macos_window_server.swift once per run (a Swift script would
    be compiled again at each of the many window list queries), unless the
    workflow built it already (TARNWICKET_E2E_MAC_HELPER), to grant it the
    permissions the runner allows."""
    given = os.environ.get("TARNWICKET_E2E_MAC_HELPER", "")
    if given:
        if not os.access(given, os.X_OK):
            raise SandboxError(f"TARNWICKET_E2E_MAC_HELPER names {given}, which is not a program")
        return given
    out = os.path.join(workdir, "macos-window-server")
    run_mac(["xcrun", "swiftc", "-O", "-o", out, os.path.join(HERE, "macos_window_server.swift")], timeout=300)
    return out


def user_library() -> str:
    import pwd
    return os.path.join(pwd.getpwuid(os.getuid()).pw_dir, "Library")


# Beside a path of the user's own data while a run keeps it aside.
KEPT_ASIDE = ".kept-aside-by-e2e"


def user_library_data(library: str | None = None) -> list[str]:
    library = library or user_library()
    return [os.path.join(library, pattern.format(id=BUNDLE_ID)) for pattern in USER_LIBRARY_DATA]


def remove_path(path: str) -> None:
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    else:
        os.unlink(path)


def remove_user_library_data(library: str | None = None) -> list[str]:
    """Removes the program's data from the user's own ~/Library, so that no
    scenario starts from what an earlier one left; returns what was there."""
    removed = []
    for path in user_library_data(library):
        if os.path.lexists(path):
            remove_path(path)
            removed.append(path)
    return removed


def put_back_user_library_data(library: str | None = None) -> list[str]:
    """Puts the user's own data that a run kept aside back in its place,
    over whatever a scenario left there; returns what was put back."""
    back = []
    for path in user_library_data(library):
        if os.path.lexists(path + KEPT_ASIDE):
            if os.path.lexists(path):
                remove_path(path)
            os.rename(path + KEPT_ASIDE, path)
            back.append(path)
    return back


def keep_user_library_data_aside(library: str | None = None) -> list[str]:
    """On a person's own Mac, ~/Library may hold the web data of the installed
    app, which has the same identifier: a signed-in session. The run moves it
    aside, so that the scenarios neither start from it nor remove it, and
    tear-down puts it back. What a run that was stopped before its tear-down
    kept aside is put back first, so it is never taken for a scenario's.
    Returns what was moved aside."""
    put_back_user_library_data(library)
    kept = []
    for path in user_library_data(library):
        if os.path.lexists(path):
            os.rename(path, path + KEPT_ASIDE)
            kept.append(path)
    return kept


# --------------------------------------------------------------------------
# The stand-ins

class StandIns:
    """One HTTPS listener on port 443 of every address (the system lets a
    user's process have a port below 1024 only there): a connection is
    served as the stand-in of the loopback address it reached, and the name
    it asked for in its TLS ClientHello is kept."""

    def __init__(self, scenario: Scenario, crt: str, key: str, requests: harness.RequestLog,
                 hellos: list) -> None:
        handlers = {}
        for host, address in HOST_ADDRESSES.items():
            if host in scenario.hosts_down:
                continue
            pages = scenario.pages if host == PLATFORM_HOST else {}
            pages = {**pages, **scenario.other_pages.get(host, {})}
            handlers[address] = StandInServer._handler_class(host, pages, requests)
        by_address = {address: host for host, address in HOST_ADDRESSES.items()}
        context = harness.server_context(crt, key)

        def hello(sock, server_name, _context):
            address = sock.getsockname()[0]
            hellos.append((requests.run, by_address.get(address, address), server_name or "", time.monotonic()))
        context.sni_callback = hello

        class Server(harness.TlsServer):
            def finish_request(self, request, client_address):
                handler = handlers.get(request.getsockname()[0])
                if handler is None:  # a host that is down, or an address of no stand-in
                    request.close()
                    return
                handler(request, client_address, self)

        self.server = Server(("0.0.0.0", 443), BaseHTTPRequestHandler, context)
        self.thread = threading.Thread(target=self.server.serve_forever, name="stand-ins",
                                       kwargs={"poll_interval": 0.1}, daemon=True)

    def start(self) -> None:
        self.thread.start()

    def stop(self) -> None:
        self.server.shutdown()
        self.server.server_close()


# --------------------------------------------------------------------------
# Processes

def processes() -> list[tuple[int, int, str]]:
    """(pid, parent pid, command line) of every process of the machine."""
    done = run_mac(["ps", "-axww", "-o", "pid=,ppid=,command="], check=False)
    found = []
    for line in done.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[0].isdigit() and parts[1].isdigit():
            found.append((int(parts[0]), int(parts[1]), parts[2]))
    return found


class OpenCommand(App):
    """A run of /usr/bin/open itself, whose output is kept as a program's."""

    def __init__(self, argv: list[str], args: list[str], run_dir: str) -> None:
        self.args = args
        self.stdout_path = os.path.join(run_dir, "stdout.txt")
        self.stderr_path = os.path.join(run_dir, "stderr.txt")
        os.makedirs(run_dir, exist_ok=True)
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=open(self.stdout_path, "wb"),
                                     stderr=open(self.stderr_path, "wb"), start_new_session=True)
        self.window = None


class OpenedApp(App):
    """A start through LaunchServices: `open -W` waits for the program and
    passes its output on; the program's own process is found by its path."""

    def __init__(self, app_path: str, executable: str, args: list[str], env: dict[str, str],
                 run_dir: str) -> None:
        self.args = args
        self.stdout_path = os.path.join(run_dir, "stdout.txt")
        self.stderr_path = os.path.join(run_dir, "stderr.txt")
        os.makedirs(run_dir, exist_ok=True)
        for path in (self.stdout_path, self.stderr_path):
            open(path, "wb").close()
        # -n: a new instance; -F: no windows restored from an earlier run.
        argv = [mac_tool("open"), "-W", "-n", "-F", "--stdout", self.stdout_path, "--stderr", self.stderr_path,
                *[a for k, v in env.items() if k in ("HOME", "CFFIXED_USER_HOME") for a in ("--env", f"{k}={v}")],
                app_path, *(["--args", *args] if args else [])]
        self.open_log = os.path.join(run_dir, "open.txt")
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=open(self.open_log, "wb"),
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.executable = executable
        self.window = None
        self._pid: int | None = None

    @property
    def pid(self) -> int | None:
        if self._pid is None:
            mine = [pid for pid, _, cmd in processes() if cmd == self.executable or
                    cmd.startswith(self.executable + " ")]
            self._pid = mine[0] if len(mine) == 1 else None
        return self._pid


def app_pid(app: App) -> int | None:
    return app.pid if isinstance(app, OpenedApp) else app.proc.pid


# --------------------------------------------------------------------------
# The display: the window server's list, and events where they are granted

KEY_CODES = {  # US layout virtual key codes (Carbon's kVK_ANSI_*) of the keys scenarios press
    "a": 0, "s": 1, "d": 2, "f": 3, "h": 4, "g": 5, "z": 6, "x": 7, "c": 8, "v": 9, "b": 11, "q": 12,
    "w": 13, "e": 14, "r": 15, "y": 16, "t": 17, "o": 31, "u": 32, "i": 34, "p": 35, "l": 37, "j": 38,
    "k": 40, "n": 45, "m": 46, "Return": 36, "Tab": 48, "space": 49, "Escape": 53, "End": 119,
}
# The Linux scenarios' Ctrl is the Mac's Command for the application menu's keys.
MODIFIERS = {"ctrl": "cmd", "shift": "shift", "alt": "alt", "super": "cmd"}


def mac_key(keys: str) -> tuple[int, list[str]]:
    """An xdotool-style combination (ctrl+q) as the Mac's key code and modifiers (Command-Q)."""
    *mods, name = keys.split("+")
    if name not in KEY_CODES or any(m.lower() not in MODIFIERS for m in mods):
        raise SandboxError(f"no Mac key for {keys!r}")
    return KEY_CODES[name], [MODIFIERS[m.lower()] for m in mods]


class MacDisplay:
    def __init__(self, session: "MacSession") -> None:
        self.session = session
        self.number = "window server"  # there is a display to capture
        self._inset: int | None = None

    def _helper(self, *argv: str, timeout: float = 20) -> str:
        done = bounded([self.session.helper, *argv], timeout)
        if done.returncode != 0:
            raise SandboxError(f"macos-window-server {' '.join(argv)}: {done.stderr.strip()}")
        return done.stdout

    def _windows(self) -> list[dict]:
        return [json.loads(line) for line in self._helper("windows").splitlines() if line.strip()]

    def _find(self, wid: str) -> dict | None:
        return next((w for w in self._windows() if str(w["number"]) == wid), None)

    def client_windows(self) -> list[tuple[str, int, str]]:
        """Ordinary windows (layer 0) of every running instance of the program:
        those on screen, and the program's window once shown, also when it is
        minimised (AppKit keeps windows of its own off screen, never shown)."""
        pids = set(self.session.instances())
        shown = self.session.app.window if self.session.app else None
        return [(str(w["number"]), w["pid"], w.get("name", "")) for w in self._windows()
                if w["pid"] in pids and w["layer"] == 0 and (w["onscreen"] or str(w["number"]) == shown)]

    def window_info(self, wid: str) -> WindowInfo | None:
        w = self._find(wid)
        if not w:
            return None
        b = w.get("bounds", {})
        return WindowInfo(id=wid, pid=w["pid"], title=w.get("name", ""), x=round(b.get("X", 0)),
                          y=round(b.get("Y", 0)), width=round(b.get("Width", 0)), height=round(b.get("Height", 0)),
                          viewable=bool(w["onscreen"]))

    def content_size(self, wid: str) -> tuple[int, int] | None:
        """The window's content: its whole frame, since the content view runs
        under the title bar (a full-size content view)."""
        info = self.window_info(wid)
        return (info.width, info.height) if info else None

    def top_inset(self, wid: str) -> int:
        """What the title bar lays over the top of the content, as this macOS
        lays it out for a window of the program's style: its content layout
        rect's distance from the content's top, which is where WebKit starts
        the page (WebViewImpl::updateContentInsetsIfAutomatic)."""
        if self._inset is None:
            geometry = json.loads(self._helper("titlebar-inset"))
            self._inset = round(geometry["inset"])
            log(f"the title bar lays {self._inset} points over the content's top")
        return self._inset

    def title(self, wid: str) -> str | None:
        if not self.session.granted["screen_capture"]:
            raise CheckSkipped("the window server names windows only to a process with Screen Recording "
                               "permission, which this Mac does not grant the harness")
        w = self._find(wid)
        return w.get("name") if w else None

    def wm_state(self, wid: str) -> set[str]:
        """The window's state in the X names the scenarios use: a minimised
        window is off screen (HIDDEN); one that is gone says so."""
        w = self._find(wid)
        if not w:
            raise ScenarioFailed(f"the program's window {wid} is gone from the window server's list")
        return set() if w["onscreen"] else {"_NET_WM_STATE_HIDDEN"}

    def screenshot(self, path: str) -> str | None:
        # Without the permission the capture shows the desktop alone, and
        # macOS 15 answers it with an alert that takes the front from every
        # later scenario (runner-images issue 14474).
        if not self.session.granted["screen_capture"]:
            log("no screenshot: the system does not grant this run Screen Recording")
            return None
        try:
            done = run_mac(["screencapture", "-x", path], check=False)
        except ToolTimedOut as e:
            log(f"no screenshot: {e}")
            return None
        if done.returncode != 0 or not os.path.exists(path):
            log(f"screencapture failed ({done.returncode}): {done.stderr.strip() or 'no image'}")
            return None
        return path

    def _needs(self, what: str, permission: str, setting: str) -> None:
        if not self.session.granted[permission]:
            raise PlatformSkip(f"{what} needs {setting}, which this Mac does not grant the harness")

    def frontmost(self) -> tuple[int, str]:
        """The application in front: its process and its name."""
        front = json.loads(self._helper("frontmost"))
        return int(front.get("pid", 0)), front.get("name", "") or "an unnamed application"

    def _bring_forward(self, what: str) -> None:
        """Synthetic input goes to the application in front, whatever opened
        meanwhile (a browser after a hand-off, a system alert), and the web
        view takes a click into an inactive window only as its activation: the
        program is brought forward, or the scenario fails naming who is."""
        pid = app_pid(self.session.running_app())
        if not pid:
            raise ScenarioFailed(f"the program's process is not known, so {what} cannot be aimed at it")
        front = self.frontmost()
        if front[0] == pid:
            return
        self._helper("activate", str(pid))
        if wait_until(lambda: self.frontmost()[0] == pid, 3, 0.2):
            time.sleep(0.2)  # the window becomes key just after its application is in front
            return
        _, name = self.frontmost()
        raise ScenarioFailed(f"{name} stayed in front of the program, so {what} would have gone to it")

    def click(self, wid: str, x: int, y: int) -> None:
        self._needs("a click", "post_events", "synthetic input (Privacy & Security > Accessibility)")
        info = self.window_info(wid)
        if not info:
            raise ScenarioFailed("the program's window is not on screen to be clicked")
        at = (info.x + x, info.y + self.top_inset(wid) + y)
        self._bring_forward(f"a click at ({x}, {y})")
        self._helper("click", *map(str, at))

    def type_text(self, wid: str, text: str) -> None:
        self._needs("typing", "post_events", "synthetic input (Privacy & Security > Accessibility)")
        self._bring_forward(f"typing {text!r}")
        self._helper("type", text)

    def press_key(self, wid: str, keys: str) -> None:
        self._needs(f"the key {keys}", "post_events", "synthetic input (Privacy & Security > Accessibility)")
        code, mods = mac_key(keys)
        self._bring_forward(f"the key {keys}")
        self._helper("key", str(code), *mods)

    def resize(self, wid: str, width: int, height: int) -> None:
        # The frame is the content: the size asked for is the frame's.
        self._needs("resizing the window", "accessibility", "Accessibility")
        self._helper("resize", str(app_pid(self.session.running_app())), str(width), str(height))

    def close(self, wid: str) -> None:
        self._needs("the close button", "accessibility", "Accessibility")
        self._helper("close", str(app_pid(self.session.running_app())))


# --------------------------------------------------------------------------
# One scenario on the Mac

class MacSession(Session):
    def __init__(self, app_path: str, scenario: Scenario, outdir: str, machine: Machine, helper: str,
                 granted: dict[str, bool], launch: str = "direct") -> None:
        executable = os.path.join(app_path, "Contents", "MacOS", "Tarnwicket Preview")
        super().__init__(executable, scenario, outdir)
        os.makedirs(outdir, exist_ok=True)
        self.app_path = os.path.abspath(app_path)
        self.machine = machine
        self.helper = helper
        self.granted = granted
        self.launch = launch
        self.display = MacDisplay(self)
        self.stand_ins: StandIns | None = None
        self.hellos: list[tuple[int, str, str, float]] = []
        self.began = datetime.datetime.now()
        self.web_processes_before: set[int] = set()
        self.app_user_agent: str | None = None
        # A browser that has not run yet takes a while to make its request.
        self.opener_timeout = 30.0
        # The program's data found in the user's own ~/Library, and removed.
        self.removed_data: list[str] = []

    def start(self) -> None:
        self.prepare_home()
        self.stand_ins = StandIns(self.scenario, self.machine.crt, self.machine.key, self.requests, self.hellos)
        self.stand_ins.start()

    def prepare_home(self) -> None:
        """The scenario's home, with a Library as a Mac home has it: the
        program's check of ~/Library finds it there, writable, and keeps web
        data on disk. Nothing of an earlier scenario's is left in the user's
        own ~/Library."""
        self.removed_data += remove_user_library_data()
        library = os.path.join(self.home, "Library")
        os.makedirs(library, mode=0o700, exist_ok=True)
        os.chmod(library, 0o700)

    def close_browser(self) -> None:
        """Quits the default browser a hand-off opened, so that it neither
        keeps the front nor starts warm in the next scenario."""
        try:
            browser = self.display._helper("default-browser").strip()
            if browser:
                self.display._helper("quit", browser, timeout=15)
                log(f"quit the browser {browser}")
        except SandboxError as e:
            log(f"the browser could not be quit: {e}")

    def stop(self) -> None:
        if self.app:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                if self.app.proc.poll() is not None and not self.instances():
                    break
                # Every instance: a start through open whose process was never
                # found, or a second instance a failed scenario left.
                pid = app_pid(self.app)
                for p in {*([pid] if pid else []), *self.instances()}:
                    try:
                        os.kill(p, sig)
                    except ProcessLookupError:
                        pass
                wait_until(lambda: self.app.proc.poll() is not None and not self.instances(), 5, 0.2)
        if self.stand_ins:
            self.stand_ins.stop()
        self.removed_data += remove_user_library_data()

    @property
    def app_env(self) -> dict[str, str]:
        # CFFIXED_USER_HOME moves what Foundation takes for the home folder,
        # and with it ~/Library, where WebKit keeps the web data.
        return {"HOME": self.home, "CFFIXED_USER_HOME": self.home, "PATH": "/usr/bin:/bin:/usr/sbin:/sbin",
                "LANG": "en_US.UTF-8", "USER": os.environ.get("USER", "runner"),
                "TMPDIR": os.environ.get("TMPDIR", "/tmp/")}

    def instances(self) -> list[int]:
        """Processes running the program's executable."""
        return [pid for pid, _, cmd in processes()
                if cmd == self.binary or cmd.startswith(self.binary + " ")]

    def start_app(self, args: list[str] | None = None) -> App:
        if self.app and self.app.proc.poll() is None:
            raise SandboxError("the program is already running")
        if self.app:
            left = wait_until(lambda: not self.instances(), 10)
            if not left:
                raise SandboxError(f"the program's earlier start still runs: {self.instances()}")
        self.starts += 1
        self.requests.run = self.starts
        args = list(self.scenario.args if args is None else args)
        self.web_processes_before = set(self._all_web_processes())
        run_dir = os.path.join(self.outdir, f"start-{self.starts}")
        how = "through LaunchServices (open)" if self.launch == "open" and self.starts == 1 else "directly"
        log(f"start {self.starts} {how}: {self.binary} {' '.join(args)}".rstrip())
        try:
            if self.launch == "open" and self.starts == 1:
                self.app = OpenedApp(self.app_path, self.binary, args, self.app_env, run_dir)
            else:
                self.app = App(self.binary, args, self.app_env, run_dir)
        except OSError as e:
            raise ScenarioFailed(f"the program could not be started: {e}") from e
        return self.app

    def app_window(self, timeout: float = WINDOW_TIMEOUT) -> str:
        app = self.running_app()
        if app.window:
            return app.window

        def find():
            if app.proc.poll() is not None:
                return "ended"
            pid = app_pid(app)
            mine = [w for w in self.display.client_windows() if w[1] == pid]
            return mine[0][0] if mine else None
        found = wait_until(find, timeout, 0.3)
        if found == "ended":
            raise ScenarioFailed(f"the program ended with status {app.proc.returncode} before showing a window")
        if not found:
            raise ScenarioFailed(f"no window of the program was shown within {timeout:g} s")
        app.window = found
        log(f"window {found} shown")
        return found

    def opener_calls(self) -> list[list[str]]:
        """The hand-off URLs the default browser asked the stand-in for: a
        request of the hand-off page by a client other than the program's web
        view (another User-Agent than the program's first request had)."""
        requests = self.current_run_requests()
        ours = next((r.headers.get("user-agent") for r in requests if r.server == PLATFORM_HOST), None)
        return [[f"https://{r.host}{r.path}?{r.query}"] for r in requests
                if r.server == PLATFORM_HOST and r.path == "/api/desktop/auth" and r.query.startswith("step=browser")
                and r.headers.get("user-agent") != ours]

    def launch_again(self, args: list[str], run_dir: str) -> App:
        """A second open of the running app, as a second double click: the
        launch is `open`, which hands it to the running instance."""
        return OpenCommand([mac_tool("open"), self.app_path, *(["--args", *args] if args else [])], args, run_dir)

    def second_instances(self, second: App) -> list[int]:
        time.sleep(1.0)
        first = app_pid(self.running_app())
        return [pid for pid in self.instances() if pid != first]

    def _all_web_processes(self) -> list[int]:
        return [pid for pid, _, cmd in processes() if WEB_CONTENT_PROCESS in cmd]

    def web_content_processes(self) -> list[int]:
        """WebKit's content processes are XPC services of launchd, not the
        program's children: those that came after its start are its own (the
        scenarios that end one start no other web view meanwhile)."""
        return [pid for pid in self._all_web_processes() if pid not in self.web_processes_before]

    def expect_first_hello(self, host: str, timeout: float = harness.REPORT_TIMEOUT) -> None:
        if not wait_until(lambda: [h for h in self.hellos if h[0] == self.starts], timeout, 0.1):
            raise ScenarioFailed(f"no TLS connection reached any stand-in within {timeout:g} s, expected one "
                                 f"for {host}")
        run, server, name, _ = next(h for h in self.hellos if h[0] == self.starts)
        if (server, name) != (host, host):
            raise ScenarioFailed(f"the first TLS connection asked for {name or 'no name'!r} at the stand-in of "
                                 f"{server}, expected {host}")

    def failure_report(self, error: BaseException) -> None:
        super().failure_report(error)
        if self.app:
            self.keep_unified_log()
        self.keep_crash_reports()

    def keep_unified_log(self) -> None:
        path = os.path.join(self.outdir, "unified-log.txt")
        since = self.began.strftime("%Y-%m-%d %H:%M:%S")
        pid = app_pid(self.app) if self.app else None
        predicate = f"processID == {pid}" if pid else 'process == "Tarnwicket Preview"'
        done = run_mac(["log", "show", "--style", "syslog", "--info", "--debug", "--start", since,
                        "--predicate", predicate], timeout=120, check=False)
        with open(path, "w") as f:
            f.write(done.stdout)
        log(f"the unified log of the program's process: {path}")

    def keep_crash_reports(self) -> None:
        reports = []
        for folder in ("~/Library/Logs/DiagnosticReports", "/Library/Logs/DiagnosticReports"):
            for report in glob.glob(os.path.join(os.path.expanduser(folder), "Tarnwicket Preview*")):
                # A second's margin: file times come from a coarser clock.
                if os.path.getmtime(report) >= self.began.timestamp() - 1:
                    shutil.copy(report, self.outdir)
                    reports.append(os.path.basename(report))
        log(f"crash reports: {', '.join(reports)}" if reports else "no crash report of the program")


def skip_reason(on_mac, no_trust: str | None, granted: dict[str, bool]) -> str | None:
    """Why a scenario that runs on the Mac cannot run on this one (None: it can)."""
    if on_mac.trust and no_trust:
        return f"needs a page the system trusts: {no_trust}"
    for need, permission, setting in ((on_mac.input, "post_events", "synthetic input"),
                                      (on_mac.accessibility, "accessibility", "Accessibility")):
        if need and not granted.get(permission):
            return f"needs {setting}, which this Mac does not grant the harness"
    return None


def run_scenario(app_path: str, scenario: Scenario, outdir: str, machine: Machine, helper: str,
                 granted: dict[str, bool], on_mac) -> tuple[int, str, list[str]]:
    """Runs one scenario; its status (0, 1, 2 or SKIPPED_STATUS), for a skip
    the reason, and the program's data it removed from the user's own
    ~/Library before or after it."""
    reason = skip_reason(on_mac, machine.no_trust, granted)
    if reason:
        log(f"SKIPPED {scenario.name}: {reason}")
        return SKIPPED_STATUS, reason, []
    session = MacSession(app_path, scenario, outdir, machine, helper, granted, on_mac.launch)
    status, reason = 0, ""
    try:
        harness.play(session, scenario)
    except PlatformSkip as e:
        status, reason = SKIPPED_STATUS, f"{e} (after {session.steps_done} of {len(scenario.steps)} steps passed)"
        log(f"SKIPPED {scenario.name}: {reason}")
    except ScenarioFailed as e:
        session.failure_report(e)
        status = 1
    except SandboxError as e:
        log(f"the Mac could not be set up for the scenario: {e}")
        session.failure_report(e)
        status = 2
    except BaseException as e:
        traceback.print_exc()
        session.failure_report(e)
        status = 2
        if isinstance(e, KeyboardInterrupt):
            raise
    finally:
        try:
            session.stop()
            if on_mac.handoff:
                session.close_browser()
        except BaseException:
            traceback.print_exc()
    if session.removed_data:
        log("removed the program's data from the user's own ~/Library: " + ", ".join(session.removed_data))
    if status == 0 and session.skipped_checks:
        reason = "; ".join(session.skipped_checks)
    return status, reason, session.removed_data


def write_summary(path: str, machine: Machine, granted: dict[str, bool], outcomes: list[dict],
                  finished: bool, not_undone: list[str]) -> None:
    """The run as data, written after each scenario so that a run that is
    stopped still leaves what it did: for the job's summary and the release's
    gate (macos_gate.py)."""
    summary = {
        "leg": os.environ.get("TARNWICKET_E2E_LEG", ""),
        "macos": platform.mac_ver()[0] or platform.platform(),
        "machine": platform.machine(),
        "trust": {"way": machine.trust_way, "refused": machine.no_trust},
        "granted": granted,
        "notes": machine.notes,
        "not_undone": not_undone,
        "finished": finished,
        "scenarios": outcomes,
    }
    staged = path + ".new"
    with open(staged, "w") as f:
        json.dump(summary, f, indent=1)
    os.replace(staged, path)


def run_suite(app_path: str, names: list[str], outdir: str, scenarios: dict[str, Scenario]) -> int:
    """Runs the named scenarios against the .app, one after another, with the
    machine set up once; prints every outcome and the count of Mac skips, and
    keeps them in summary.json."""
    import macos_scenarios
    app_path = os.path.abspath(app_path)
    if not os.path.isdir(os.path.join(app_path, "Contents", "MacOS")):
        print(f"{app_path} is not an application bundle", file=sys.stderr)
        return 2
    harness.prepare_outdir(outdir)
    machine = Machine(os.path.join(outdir, "machine"))
    summary_path = os.path.join(outdir, "summary.json")

    def on_term(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")
    signal.signal(signal.SIGTERM, on_term)
    outcomes: list[dict] = []
    problems: list[str] = []
    granted = {"post_events": False, "accessibility": False, "screen_capture": False}

    def outcome(name: str, verdict: str, reason: str, removed: list[str] | None = None) -> None:
        on_mac = macos_scenarios.RUNS.get(name)
        outcomes.append({"name": name, "verdict": verdict, "reason": reason, "removed": removed or [],
                         "trust_free": bool(on_mac and not on_mac.trust)})
        write_summary(summary_path, machine, granted, outcomes, False, [])
    try:
        try:
            machine.set_up()
            helper = build_helper(machine.workdir)
        except SandboxError as e:
            log(f"this Mac could not be set up for the scenarios: {e}")
            outcome("(the Mac's set-up)", "broken", str(e))
            return 2
        granted = permissions(helper)
        log("granted: " + ", ".join(f"{k} {'yes' if v else 'no'}" for k, v in granted.items()))
        for name in names:
            if name in macos_scenarios.SKIPPED:
                outcome(name, "skipped", macos_scenarios.SKIPPED[name])
                continue
            log(f"=== {name}")
            status, reason, removed = run_scenario(app_path, scenarios[name], os.path.join(outdir, name), machine,
                                                   helper, granted, macos_scenarios.RUNS[name])
            verdict = {0: "passed", 1: "failed", SKIPPED_STATUS: "skipped"}.get(status, "broken")
            if verdict == "passed" and reason:
                verdict = "passed, checks skipped"
            outcome(name, verdict, reason, removed)
            log(f"=== {name}: {verdict}{': ' + reason if reason else ''}")
    finally:
        problems = machine.tear_down()
        for p in problems:
            log(f"NOT UNDONE: {p}")
        for note in machine.notes:
            log(f"note: {note}")
        write_summary(summary_path, machine, granted, outcomes, True, problems)
        print_summary(outcomes)
    failed = [o for o in outcomes if o["verdict"] in ("failed", "broken")]
    return 1 if failed or problems else 0


def print_summary(outcomes: list[dict]) -> None:
    print("\nmacOS end-to-end run:", flush=True)
    for o in outcomes:
        print(f"  {o['verdict']:22} {o['name']}" + (f"\n  {'':22}   {o['reason']}" if o["reason"] else ""),
              flush=True)
        for path in o.get("removed", []):
            print(f"  {'':22}   removed the program's data left in the user's own ~/Library: {path}", flush=True)
    count = {v: len([o for o in outcomes if o["verdict"] == v]) for v in
             ("passed", "passed, checks skipped", "failed", "broken", "skipped")}
    print(f"{count['passed']} passed, {count['passed, checks skipped']} passed with checks skipped, "
          f"{count['failed'] + count['broken']} failed, {count['skipped']} skipped", flush=True)
    print(f"macOS skips: {count['skipped'] + count['passed, checks skipped']} "
          f"({count['skipped']} scenarios, {count['passed, checks skipped']} with checks skipped)", flush=True)
