"""End-to-end harness: runs the real tarnwicket-desktop binary in a sandbox of
its own and plays scenarios against it.

The sandbox is a private user, network, mount and PID namespace:
- the network holds only loopback, where stand-in HTTPS servers answer for the
  platform host and for the decoy hosts, so no traffic can leave the machine and
  every navigation, allowed or leaked, shows up as a recorded request;
- /etc/hosts and the system CA bundle are replaced by test copies, so the web
  view trusts the stand-ins with its own sandbox left on;
- /tmp is a private tmpfs (X sockets, X lock files, runtime dir), so nothing of
  an earlier, killed run can get in the way;
- the harness is PID 1: when it ends, the kernel ends everything started inside.

A scenario is data: the stand-in platform's pages, the arguments the program is
started with, and a list of steps (actions a person takes, observations
expected). A failed step says what was expected and what came.
"""

from __future__ import annotations

import dataclasses
import html
import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Any, Callable

PLATFORM_HOST = "app.tarnwicket.pro"
GOOGLE_HOST = "accounts.google.com"
ELSEWHERE_HOST = "elsewhere.example"
WINDOW_TITLE = "Tarnwicket Preview"

# Each stand-in host answers on an address of its own, so a request is known by
# where it arrived as well as by its Host header.
HOST_ADDRESSES = {
    PLATFORM_HOST: "127.0.0.1",
    GOOGLE_HOST: "127.0.0.3",
    ELSEWHERE_HOST: "127.0.0.4",
}

SCREEN_SIZE = (1920, 1200)
# The application's menu bar sits above the web view, inside the X window;
# its height in this sandbox's theme and fonts. Content sizes are the web view's.
MENU_BAR_HEIGHT = 24
DISPLAY_TIMEOUT = 15.0
WINDOW_TIMEOUT = 45.0
EXIT_TIMEOUT = 15.0
REPORT_TIMEOUT = 20.0

OPENER_PATH = "/usr/bin/xdg-open"
RUNTIME_DIR = "/tmp/run"
SESSION_BUS_PATH = f"{RUNTIME_DIR}/bus"
SESSION_BUS = f"unix:path={SESSION_BUS_PATH}"
# Set for the display, the window manager and the session bus, not for the
# program: tells the session's processes from the program's.
SESSION_MARK_NAME = "TARNWICKET_E2E_SESSION"
SESSION_MARK = f"{SESSION_MARK_NAME}=1"

MARKER = ".tarnwicket-e2e"
TOOL_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


class ScenarioFailed(Exception):
    """A step saw something other than what the scenario expects."""


class SandboxError(Exception):
    """The sandbox itself could not be set up (not a fault of the program)."""


class CheckSkipped(Exception):
    """A check that this platform cannot make here, and why: the step notes
    it (Session.skip_check) and goes on. The X display never raises it."""


def log(message: str) -> None:
    print(f"[e2e {time.strftime('%H:%M:%S')}] {message}", flush=True)


def tool(name: str) -> str:
    found = shutil.which(name, path=TOOL_PATH)
    if not found:
        raise SandboxError(f"'{name}' is not installed (see tests/e2e/README.md for the packages)")
    return found


def run_tool(argv: list[str], timeout: float = 10.0, env: dict | None = None,
             check: bool = True) -> subprocess.CompletedProcess:
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout, env=env,
                              stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired as e:
        raise SandboxError(f"{' '.join(argv)} did not finish within {timeout:g} s") from e
    if check and done.returncode != 0:
        raise SandboxError(f"{' '.join(argv)} failed with status {done.returncode}: "
                           f"{done.stderr.strip()}")
    return done


def pixel(shot: str, x: int, y: int) -> tuple[int, ...] | None:
    """The RGB colour at (x, y) of the image file `shot`, or None where it cannot be read."""
    done = subprocess.run([tool("convert"), shot, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                          capture_output=True, text=True, timeout=20, stdin=subprocess.DEVNULL)
    text = done.stdout.strip()
    if done.returncode != 0 or "(" not in text:
        return None
    # "srgb(23,161,97)" or "srgba(...)"; values may be percentages on some versions.
    values = text[text.index("(") + 1:text.rindex(")")].split(",")[:3]
    try:
        return tuple(round(float(v.rstrip("%")) * (2.55 if v.endswith("%") else 1)) for v in values)
    except ValueError:
        return None


def wait_until(predicate: Callable[[], Any], timeout: float, interval: float = 0.1) -> Any:
    """Polls predicate until it returns a truthy value or the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(interval)


# --------------------------------------------------------------------------
# Pages of the stand-in servers

REPORT_SCRIPT = """
function report(key, value) {
  return fetch('/report?' + new URLSearchParams([[key, String(value)]]), {cache: 'no-store', keepalive: true});
}
"""


def page(body: str = "", script: str = "", title: str = "Tarnwicket stand-in",
         headers: list[tuple[str, str]] | None = None, status: int = 200) -> dict:
    """An HTML page of a stand-in server; `script` may call report(key, value)."""
    text = ("<!doctype html>\n<html><head><meta charset='utf-8'>"
            f"<title>{html.escape(title)}</title>"
            "<style>html,body{margin:0;padding:0}</style>"
            f"<script>{REPORT_SCRIPT}</script></head>\n"
            f"<body>{body}<script>{script}</script></body></html>\n")
    return {"status": status, "headers": list(headers or []), "body": text}


def remembers(value: str) -> str:
    """A page script that keeps `value` in the page's local storage and reports
    as `stored` what an earlier launch left there ('nothing' at first)."""
    return ("const before = localStorage.getItem('tarnwicket-e2e');\n"
            f"localStorage.setItem('tarnwicket-e2e', {json.dumps(value)});\n"
            "report('stored', before === null ? 'nothing' : before);\n")


@dataclasses.dataclass
class Request:
    server: str          # the stand-in host whose address the request reached
    method: str
    host: str            # the Host header as sent
    path: str
    query: str
    headers: dict[str, str]
    body: str
    run: int             # which start of the program it belongs to
    at: float

    def param(self, key: str) -> str | None:
        values = urllib.parse.parse_qs(self.query, keep_blank_values=True).get(key)
        return values[-1] if values else None

    def describe(self) -> str:
        target = self.path + (f"?{self.query}" if self.query else "")
        where = self.host if self.host == self.server else f"{self.host} (at {self.server})"
        return f"{self.method} https://{where}{target}"


class RequestLog:
    def __init__(self) -> None:
        self._requests: list[Request] = []
        self._changed = threading.Condition()
        self.run = 0

    def add(self, request: Request) -> None:
        with self._changed:
            self._requests.append(request)
            self._changed.notify_all()

    def all(self, run: int | None = None) -> list[Request]:
        with self._changed:
            return [r for r in self._requests if run is None or r.run == run]

    def wait_for(self, predicate: Callable[[Request], bool], timeout: float,
                 run: int | None = None) -> Request | None:
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for r in self._requests:
                    if (run is None or r.run == run) and predicate(r):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(left)


class TlsServer(ThreadingHTTPServer):
    """A threading HTTPS server whose TLS handshake happens in the request's
    own thread (the handler's setup), so that a slow client holds up no other."""
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False

    def __init__(self, address: tuple[str, int], handler, context: ssl.SSLContext) -> None:
        self.tls_context = context
        super().__init__(address, handler)

    def handle_error(self, request, client_address):
        pass  # a connection the web view drops is no finding

    def get_request(self):
        sock, addr = self.socket.accept()
        sock.settimeout(15)
        return self.tls_context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr


class StandInServer:
    """An HTTPS server for one stand-in host; serves the scenario's pages and
    records every request it gets."""

    def __init__(self, host: str, address: str, context: ssl.SSLContext,
                 pages: dict[str, Any], requests: RequestLog) -> None:
        self.host = host
        handler = self._handler_class(host, pages, requests)
        self.server = TlsServer((address, 443), handler, context)
        self.thread = threading.Thread(target=self.server.serve_forever, name=f"stand-in {host}",
                                       kwargs={"poll_interval": 0.1}, daemon=True)

    def start(self) -> None:
        self.thread.start()

    def stop(self) -> None:
        self.server.shutdown()
        self.server.server_close()

    @staticmethod
    def _handler_class(server_host: str, pages: dict[str, Any], requests: RequestLog):
        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            server_version = "TarnwicketStandIn/1"

            def setup(self):
                try:
                    self.request.do_handshake()
                except (OSError, ssl.SSLError):
                    # A client that gives up on TLS is not a request.
                    self.request.close()
                    raise
                super().setup()

            def handle(self):
                try:
                    super().handle()
                except (OSError, ssl.SSLError):
                    pass

            def log_message(self, format, *args):
                pass

            def __getattr__(self, name):
                if name.startswith("do_"):
                    return self._serve
                raise AttributeError(name)

            def _serve(self):
                path, _, query = self.path.partition("?")
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
                request = Request(server=server_host, method=self.command,
                                  host=self.headers.get("Host", ""), path=path, query=query,
                                  headers={k.lower(): v for k, v in self.headers.items()},
                                  body=body, run=requests.run, at=time.monotonic())
                requests.add(request)
                answer = pages.get(path)
                if callable(answer):
                    answer = answer(request)
                if answer is None and path == "/report":
                    answer = {"status": 204, "body": ""}
                if answer is None:
                    answer = {"status": 404, "headers": [("Content-Type", "text/plain")],
                              "body": f"no page {html.escape(path)} on {server_host}\n"}
                body = answer.get("body", "")
                body_bytes = body if isinstance(body, bytes) else body.encode("utf-8")
                self.send_response(answer.get("status", 200))
                names = {k.lower() for k, _ in answer.get("headers", [])}
                if "content-type" not in names:
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                if "cache-control" not in names:
                    self.send_header("Cache-Control", "no-store")
                for k, v in answer.get("headers", []):
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(body_bytes)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body_bytes)

        return Handler


# --------------------------------------------------------------------------
# The sandbox

def sandbox_command(argv: list[str]) -> list[str]:
    """The command line that runs argv as PID 1 of a fresh sandbox; if the
    sandbox's launcher dies, the kernel ends everything inside."""
    return [tool("unshare"), "--user", "--map-root-user", "--net", "--mount", "--pid",
            "--fork", "--mount-proc", "--kill-child", "--", *argv]


def prepare_outdir(outdir: str) -> None:
    """Empties a scenario's output dir, refusing any dir the harness did not make."""
    if os.path.isdir(outdir) and os.listdir(outdir):
        if not os.path.exists(os.path.join(outdir, MARKER)):
            raise SandboxError(f"{outdir} is not empty and was not made by the e2e harness; "
                               "refusing to clear it")
        shutil.rmtree(outdir)
    os.makedirs(outdir, exist_ok=True)
    open(os.path.join(outdir, MARKER), "w").close()


def make_certificates(tls_dir: str) -> tuple[str, str, str]:
    """A test CA and one server certificate for every stand-in host, made
    afresh each run; no key is ever kept in the tree."""
    os.makedirs(tls_dir, exist_ok=True)
    openssl = tool("openssl")
    ca_key, ca_crt = os.path.join(tls_dir, "ca.key"), os.path.join(tls_dir, "ca.crt")
    key, csr, crt = (os.path.join(tls_dir, n) for n in ("server.key", "server.csr", "server.crt"))
    ext = os.path.join(tls_dir, "server.ext")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run_tool([openssl, "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_crt, "-days", "7",
              "-subj", "/CN=Tarnwicket e2e test CA",
              "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    with open(ext, "w") as f:
        sans = ",".join(f"DNS:{h}" for h in HOST_ADDRESSES)
        f.write(f"subjectAltName={sans}\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    run_tool([openssl, "req", *ec, "-keyout", key, "-out", csr, "-subj", f"/CN={PLATFORM_HOST}"])
    run_tool([openssl, "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key,
              "-CAcreateserial", "-out", crt, "-days", "7", "-extfile", ext])
    return ca_crt, crt, key


def make_untrusted_certificate(tls_dir: str) -> tuple[str, str]:
    """A certificate for every stand-in host that signs itself: the system
    does not trust it, as with a proxy or a server that is not the platform."""
    openssl = tool("openssl")
    key, crt = os.path.join(tls_dir, "untrusted.key"), os.path.join(tls_dir, "untrusted.crt")
    sans = ",".join(f"DNS:{h}" for h in HOST_ADDRESSES)
    run_tool([openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", key, "-out", crt, "-days", "7", "-subj", f"/CN={PLATFORM_HOST}",
              "-addext", f"subjectAltName={sans}"])
    return crt, key


def server_context(crt: str, key: str) -> ssl.SSLContext:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(crt, key)
    return context


def mount(*args: str) -> None:
    run_tool([tool("mount"), *args])


def keep_visible_under_private_tmp(paths: list[str]) -> list[tuple[int, str]]:
    """Paths under /tmp would vanish under the private tmpfs; hold them open so
    they can be bound back afterwards."""
    held = []
    for p in paths:
        real = os.path.realpath(p)
        if real == "/tmp" or real.startswith("/tmp/"):
            held.append((os.open(real, os.O_PATH | os.O_DIRECTORY), real))
    return held


def bind_back(held: list[tuple[int, str]]) -> None:
    for fd, path in held:
        os.makedirs(path, exist_ok=True)
        # The source must reach the kernel as the fd's own path: canonicalised,
        # it would name the (now hidden) original path again.
        subprocess.run([tool("mount"), "--no-canonicalize", "--bind", f"/proc/self/fd/{fd}",
                        path], check=True, pass_fds=(fd,), timeout=10, stdin=subprocess.DEVNULL)
        os.close(fd)


def enter_sandbox_namespaces(outdir: str, keep: list[str]) -> None:
    """Inside the fresh namespaces: loopback, private /tmp, hosts, CA bundle."""
    if os.getpid() != 1:
        raise SandboxError("the harness must run as PID 1 of its own sandbox")
    ip = tool("ip")
    run_tool([ip, "link", "set", "lo", "up"])
    # Without a second loopback address, name look-ups with AI_ADDRCONFIG find
    # no configured address and fail ("Name or service not known").
    run_tool([ip, "addr", "add", "127.0.0.2/8", "dev", "lo"])

    held = keep_visible_under_private_tmp([outdir, *keep])
    mount("-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp")
    bind_back(held)
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    os.chmod("/tmp/.X11-unix", 0o1777)
    # Tools the harness runs write nothing into the real home.
    os.environ["HOME"] = "/tmp/harness-home"
    os.makedirs(os.environ["HOME"])
    for name in [n for n in os.environ if n.startswith(("XDG_", "DBUS_", "DISPLAY", "WAYLAND"))]:
        del os.environ[name]


def install_hosts_and_ca(etc_dir: str, ca_crt: str) -> None:
    os.makedirs(etc_dir, exist_ok=True)
    hosts = os.path.join(etc_dir, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n")
        f.write(f"127.0.0.1 {socket.gethostname()}\n")
        for host, address in HOST_ADDRESSES.items():
            f.write(f"{address} {host}\n")
    mount("--bind", hosts, "/etc/hosts")

    system_bundle = "/etc/ssl/certs/ca-certificates.crt"
    bundle = os.path.join(etc_dir, "ca-certificates.crt")
    with open(bundle, "w") as out:
        if os.path.exists(system_bundle):
            with open(system_bundle) as f:
                out.write(f.read().rstrip("\n") + "\n")
        with open(ca_crt) as f:
            out.write(f.read())
    if not os.path.exists(system_bundle):
        raise SandboxError(f"{system_bundle} is missing (package ca-certificates)")
    mount("--bind", bundle, system_bundle)


def install_opener(mode: str, work_dir: str, log_path: str, exit_status: int = 0,
                   delay: float = 0.0) -> None:
    """Puts a stand-in in place of the system URL opener.

    mode "record": the opener appends its arguments as one JSON line to log_path
    as soon as it starts, then exits with exit_status after `delay` seconds.
    mode "missing": the opener's path does not exist at all (an overlay over its
    directory with a whiteout for it), so starting it fails with ENOENT.
    """
    directory, name = os.path.split(OPENER_PATH)
    if mode == "record":
        script = os.path.join(work_dir, "opener-stand-in")
        with open(script, "w") as f:
            f.write(f"#!{os.path.realpath(sys.executable)}\n"
                    "import json, sys, time\n"
                    f"with open({log_path!r}, 'a') as log:\n"
                    "    log.write(json.dumps(sys.argv[1:]) + '\\n')\n"
                    f"time.sleep({delay!r})\n"
                    f"sys.exit({exit_status!r})\n")
        os.chmod(script, 0o755)
        if not os.path.exists(OPENER_PATH):
            raise SandboxError(f"{OPENER_PATH} does not exist to be replaced (package xdg-utils)")
        mount("--bind", script, OPENER_PATH)
    elif mode == "missing":
        scratch = "/tmp/opener-overlay"
        upper, work = os.path.join(scratch, "upper"), os.path.join(scratch, "work")
        os.makedirs(upper)
        os.makedirs(work)
        os.mknod(os.path.join(upper, name), 0o600 | 0o020000, os.makedev(0, 0))  # whiteout
        mount("-t", "overlay", "overlay", "-o",
              f"lowerdir={directory},upperdir={upper},workdir={work}", directory)
        if os.path.lexists(OPENER_PATH):
            raise SandboxError(f"{OPENER_PATH} still exists after hiding it")
    else:
        raise ValueError(f"unknown opener mode {mode!r}")


# --------------------------------------------------------------------------
# The display

@dataclasses.dataclass
class WindowInfo:
    id: str
    pid: int
    title: str
    x: int
    y: int
    width: int
    height: int
    viewable: bool


class Display:
    """Xvfb with a window manager, both private to the sandbox."""

    def __init__(self, home: str, outdir: str) -> None:
        self.home = home
        self.outdir = outdir
        self.number: str | None = None
        self.procs: list[subprocess.Popen] = []

    @property
    def env(self) -> dict[str, str]:
        return {"PATH": TOOL_PATH, "HOME": self.home, "DISPLAY": f":{self.number}",
                "LANG": "C.UTF-8", SESSION_MARK_NAME: "1"}

    def start(self) -> None:
        os.makedirs(self.home, exist_ok=True)
        read_fd, write_fd = os.pipe()
        width, height = SCREEN_SIZE
        xvfb = subprocess.Popen(
            [tool("Xvfb"), "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
            stdout=open(os.path.join(self.outdir, "xvfb.log"), "w"), stderr=subprocess.STDOUT,
            env={"PATH": TOOL_PATH, "HOME": self.home}, start_new_session=True)
        self.procs.append(xvfb)
        os.close(write_fd)
        number = self._read_display_number(read_fd, xvfb)
        self.number = number
        # Xvfb says it is ready before every client can get in: only a client
        # that has connected proves it.
        if not wait_until(lambda: run_tool([tool("xdpyinfo")], env=self.env, timeout=5,
                                           check=False).returncode == 0, DISPLAY_TIMEOUT, 0.2):
            raise SandboxError(f"X display :{number} does not answer xdpyinfo")
        wm = subprocess.Popen([tool("openbox"), "--sm-disable"], stdin=subprocess.DEVNULL,
                              stdout=open(os.path.join(self.outdir, "openbox.log"), "w"),
                              stderr=subprocess.STDOUT, env=self.env, start_new_session=True)
        self.procs.append(wm)
        if not wait_until(lambda: wm.poll() is None and run_tool(
                [tool("wmctrl"), "-m"], env=self.env, timeout=5, check=False).returncode == 0,
                DISPLAY_TIMEOUT, 0.2):
            raise SandboxError("the window manager (openbox) did not come up")
        log(f"display :{number} ({width}x{height}) with openbox is up")

    def _read_display_number(self, fd: int, xvfb: subprocess.Popen) -> str:
        deadline = time.monotonic() + DISPLAY_TIMEOUT
        data = b""
        os.set_blocking(fd, False)
        try:
            while not data.endswith(b"\n"):
                if xvfb.poll() is not None:
                    raise SandboxError(f"Xvfb ended with status {xvfb.returncode}; "
                                       f"see {self.outdir}/xvfb.log")
                if time.monotonic() > deadline:
                    raise SandboxError("Xvfb did not report a display number")
                try:
                    chunk = os.read(fd, 64)
                    if chunk:
                        data += chunk
                        continue
                except BlockingIOError:
                    pass
                time.sleep(0.05)
        finally:
            os.close(fd)
        return data.decode().strip()

    def stop(self) -> None:
        for p in reversed(self.procs):
            stop_process_group(p, grace=3)

    # Queries and inputs go through the X server, as a person's would.

    def x(self, *argv: str, check: bool = True, timeout: float = 10) -> str:
        return run_tool(list(argv), env=self.env, check=check, timeout=timeout).stdout

    def client_windows(self) -> list[tuple[str, int, str]]:
        """Managed top-level windows: (id, pid, title)."""
        done = run_tool([tool("wmctrl"), "-l", "-p"], env=self.env, check=False)
        windows = []
        for line in done.stdout.splitlines():
            parts = line.split(None, 4)
            if len(parts) >= 4:
                windows.append((parts[0], int(parts[2]), parts[4] if len(parts) == 5 else ""))
        return windows

    def window_info(self, wid: str) -> WindowInfo | None:
        done = run_tool([tool("xwininfo"), "-id", wid], env=self.env, check=False)
        if done.returncode != 0:
            return None
        fields = dict(re.findall(r"^\s*([A-Za-z][A-Za-z -]*):\s*(.*)$", done.stdout, re.M))
        return WindowInfo(id=wid, pid=0, title=self.title(wid),
                          x=int(fields.get("Absolute upper-left X", 0)),
                          y=int(fields.get("Absolute upper-left Y", 0)),
                          width=int(fields.get("Width", 0)), height=int(fields.get("Height", 0)),
                          viewable=fields.get("Map State") == "IsViewable")

    def title(self, wid: str) -> str | None:
        """The window's title as the window manager shows it (_NET_WM_NAME,
        else WM_NAME)."""
        out = self.x(tool("xprop"), "-id", wid, "_NET_WM_NAME", "WM_NAME", check=False)
        values = {}
        for line in out.splitlines():
            m = re.match(r'^(\w+)\([^)]*\) = "(.*)"$', line)
            if m:
                values[m.group(1)] = _xprop_unquote(m.group(2))
        return values.get("_NET_WM_NAME", values.get("WM_NAME"))

    def screenshot(self, path: str) -> str | None:
        done = run_tool([tool("import"), "-window", "root", path], env=self.env, check=False,
                        timeout=20)
        return path if done.returncode == 0 and os.path.exists(path) else None

    def top_inset(self, wid: str) -> int:
        """What the system lays over the top of the content, above the page:
        nothing here, where the content is counted below the menu bar."""
        return 0

    def content_size(self, wid: str) -> tuple[int, int] | None:
        """The web view's size: the window's, less the menu bar above the page."""
        info = self.window_info(wid)
        return (info.width, info.height - MENU_BAR_HEIGHT) if info else None

    def wm_state(self, wid: str) -> set[str]:
        """The window manager's _NET_WM_STATE_* names on the window."""
        out = self.x(tool("xprop"), "-id", wid, "_NET_WM_STATE", check=False)
        return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", out))

    def resize(self, wid: str, width: int, height: int) -> None:
        self.x(tool("xdotool"), "windowsize", wid, str(width), str(height + MENU_BAR_HEIGHT))

    def close(self, wid: str) -> None:
        self.x(tool("wmctrl"), "-i", "-c", wid)

    def click(self, wid: str, x: int, y: int) -> None:
        x_ = tool("xdotool")
        self.x(x_, "windowactivate", "--sync", wid, check=False, timeout=5)
        self.x(x_, "mousemove", "--window", wid, str(x), str(y + MENU_BAR_HEIGHT), "click", "1")

    def type_text(self, wid: str, text: str) -> None:
        x_ = tool("xdotool")
        self.x(x_, "windowactivate", "--sync", wid, check=False, timeout=5)
        self.x(x_, "type", "--delay", "20", text)

    def press_key(self, wid: str, keys: str) -> None:
        x_ = tool("xdotool")
        self.x(x_, "windowactivate", "--sync", wid, check=False, timeout=5)
        self.x(x_, "key", "--clearmodifiers", keys)


def _xprop_unquote(text: str) -> str:
    raw = bytearray()
    i = 0
    data = text.encode("utf-8", "surrogateescape")
    while i < len(data):
        c = data[i]
        if c == 0x5C and i + 1 < len(data):  # backslash
            m = re.match(rb"[0-7]{1,3}", data[i + 1:i + 4])
            if m:
                raw.append(int(m.group(0), 8))
                i += 1 + len(m.group(0))
                continue
            raw.append(data[i + 1])
            i += 2
            continue
        raw.append(c)
        i += 1
    return raw.decode("utf-8", "replace")


def stop_process_group(p: subprocess.Popen, grace: float) -> None:
    if p.poll() is not None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(p.pid, sig)
        except ProcessLookupError:
            return
        try:
            p.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            continue


# --------------------------------------------------------------------------
# The program under test

class App:
    """One start of the program: its process, output and window."""

    def __init__(self, binary: str, args: list[str], env: dict[str, str], run_dir: str) -> None:
        self.args = args
        self.stdout_path = os.path.join(run_dir, "stdout.txt")
        self.stderr_path = os.path.join(run_dir, "stderr.txt")
        os.makedirs(run_dir, exist_ok=True)
        self.proc = subprocess.Popen([binary, *args], env=env, cwd=env["HOME"],
                                     stdin=subprocess.DEVNULL,
                                     stdout=open(self.stdout_path, "wb"),
                                     stderr=open(self.stderr_path, "wb"),
                                     start_new_session=True)
        self.window: str | None = None

    @property
    def stdout(self) -> str:
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    @property
    def stderr(self) -> str:
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()


def _process_table() -> dict[int, tuple[int, str, str]]:
    """pid -> (parent pid, state, command line) of every process in the sandbox."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        name, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(rest[1]), rest[0], cmd or name)
    return table


def other_processes(session_pids: set[int]) -> list[tuple[int, str]]:
    """Live processes that are neither the harness nor the session it runs
    (display, window manager, session bus and what they started)."""
    table = _process_table()
    found = []
    for pid, (ppid, state, cmd) in table.items():
        if pid == 1:
            continue
        if state == "Z":
            try:  # orphans end up as children of PID 1, which is us
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
            continue
        ancestor, seen = pid, set()
        while ancestor not in session_pids and ancestor in table and ancestor not in seen:
            seen.add(ancestor)
            ancestor = table[ancestor][0]
        if ancestor not in session_pids and not _is_session_service(pid):
            found.append((pid, cmd))
    return found


def _is_session_service(pid: int) -> bool:
    """Services that the session bus starts on demand are reparented to PID 1;
    they carry the session's mark in their environment."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return SESSION_MARK.encode() in f.read().split(b"\0")
    except OSError:
        return False


class Session:
    """Everything one scenario runs against: sandbox, display, stand-ins and
    the program's starts."""

    def __init__(self, binary: str, scenario: "Scenario", outdir: str) -> None:
        self.binary = os.path.abspath(binary)
        self.scenario = scenario
        self.outdir = outdir
        self.home = os.path.join(outdir, "home")
        self.opener_log = os.path.join(outdir, "opener.jsonl")
        self.requests = RequestLog()
        self.servers: list[StandInServer] = []
        self.display = Display("/tmp/session-home", outdir)
        self.dbus: subprocess.Popen | None = None
        self.wayland = None  # the compositor, when the scenario runs on Wayland
        self.app: App | None = None
        self.starts = 0
        self.skipped_checks: list[str] = []
        self.steps_done = 0  # the scenario's steps that passed so far
        # How long the opener may take to be seen run.
        self.opener_timeout = 10.0

    # Set-up and teardown

    def start(self) -> None:
        # The scenarios' own helper programs live beside this file, and a
        # package to install (TARNWICKET_DEB) may be under /tmp as well.
        keep = [os.path.dirname(self.binary), os.path.dirname(os.path.abspath(__file__))]
        if os.path.isfile(os.environ.get("TARNWICKET_DEB", "")):
            keep.append(os.path.dirname(os.path.abspath(os.environ["TARNWICKET_DEB"])))
        enter_sandbox_namespaces(self.outdir, keep)
        ca_crt, crt, key = make_certificates(os.path.join(self.outdir, "tls"))
        install_hosts_and_ca(os.path.join(self.outdir, "etc"), ca_crt)
        opener = self.scenario.opener
        install_opener(opener.get("mode", "record"), self.outdir, self.opener_log,
                       exit_status=opener.get("exit_status", 0), delay=opener.get("delay", 0.0))
        context = server_context(crt, key)
        untrusted = (server_context(*make_untrusted_certificate(os.path.join(self.outdir, "tls")))
                     if self.scenario.untrusted_hosts else None)
        for host, address in HOST_ADDRESSES.items():
            if host in self.scenario.hosts_down:
                continue
            pages = self.scenario.pages if host == PLATFORM_HOST else {}
            pages = {**pages, **self.scenario.other_pages.get(host, {})}
            server = StandInServer(host, address, untrusted if host in self.scenario.untrusted_hosts else context,
                                   pages, self.requests)
            server.start()
            self.servers.append(server)
        os.makedirs(RUNTIME_DIR, mode=0o700)
        self.display.start()
        if self.scenario.display == "wayland":
            from wayland import Compositor
            self.wayland = Compositor(RUNTIME_DIR, self.display.home, self.outdir, self.display.env)
            self.display.procs.append(self.wayland.start())
        # A desktop session has a session bus, and services it starts on
        # demand (the accessibility bus); they live in the sandbox like the
        # display, with a home of their own.
        if shutil.which("dbus-daemon", path=TOOL_PATH):
            self.dbus = subprocess.Popen(
                [tool("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                 f"--address={SESSION_BUS}"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.outdir, "dbus.log"), "w"),
                env={**self.display.env, "XDG_RUNTIME_DIR": RUNTIME_DIR},
                start_new_session=True)
            if not wait_until(lambda: os.path.exists(SESSION_BUS_PATH), 5):
                raise SandboxError("the session bus did not come up")
        else:
            log("dbus-daemon is not installed: running without a session bus")

    def stop(self) -> None:
        if self.app:
            stop_process_group(self.app.proc, grace=5)
        self.end_leftover_processes()
        if self.dbus:
            stop_process_group(self.dbus, grace=3)
        self.display.stop()
        for s in self.servers:
            s.stop()

    def harness_pids(self) -> set[int]:
        return {p.pid for p in [*self.display.procs, *([self.dbus] if self.dbus else [])]}

    def end_leftover_processes(self) -> None:
        for pid, _ in other_processes(self.harness_pids()):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    @property
    def app_env(self) -> dict[str, str]:
        h = self.home
        return {
            "HOME": h,
            "XDG_DATA_HOME": os.path.join(h, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(h, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(h, ".config"),
            "XDG_STATE_HOME": os.path.join(h, ".local/state"),
            "XDG_RUNTIME_DIR": RUNTIME_DIR,
            **({"DBUS_SESSION_BUS_ADDRESS": SESSION_BUS} if self.dbus else {}),
            **({"WAYLAND_DISPLAY": self.wayland.socket} if self.wayland else
               {"DISPLAY": f":{self.display.number}"}),
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "LANG": "C.UTF-8",
            "USER": "root" if os.getuid() == 0 else "user",
            **self.scenario.env,
        }

    # The program

    def start_app(self, args: list[str] | None = None) -> App:
        if self.app and self.app.proc.poll() is None:
            raise SandboxError("the program is already running")
        if self.app:
            # An earlier start's helpers still winding down would share the
            # same web data; a person's next launch comes after they are gone.
            left = wait_until(lambda: not other_processes(self.harness_pids()), 10)
            if not left:
                lingering = other_processes(self.harness_pids())
                log(f"still running 10 s after the program ended: {lingering}; ending them")
                self.end_leftover_processes()
        os.makedirs(self.home, exist_ok=True)
        self.starts += 1
        self.requests.run = self.starts
        args = list(self.scenario.args if args is None else args)
        log(f"start {self.starts}: {self.binary} {' '.join(args)}".rstrip())
        try:
            self.app = App(self.binary, args, self.app_env,
                           os.path.join(self.outdir, f"start-{self.starts}"))
        except OSError as e:
            raise ScenarioFailed(f"the program could not be started: {e}") from e
        return self.app

    def running_app(self) -> App:
        if not self.app:
            raise SandboxError("the program was not started")
        return self.app

    def app_window(self, timeout: float = WINDOW_TIMEOUT) -> str:
        """The program's window, waiting for it to be shown."""
        app = self.running_app()
        if app.window:
            return app.window

        def find():
            if app.proc.poll() is not None:
                return "ended"
            mine = [w for w in self.display.client_windows() if w[1] == app.proc.pid]
            if mine:
                info = self.display.window_info(mine[0][0])
                if info and info.viewable:
                    return mine[0][0]
            return None

        found = wait_until(find, timeout, 0.2)
        if found == "ended":
            raise ScenarioFailed(f"the program ended with status {app.proc.returncode} "
                                 "before showing a window")
        if not found:
            others = self.display.client_windows()
            raise ScenarioFailed(f"no window of the program was shown within {timeout:g} s "
                                 f"(windows on screen: {others or 'none'})")
        app.window = found
        log(f"window {found} shown")
        return found

    def current_run_requests(self) -> list[Request]:
        return self.requests.all(run=self.starts)

    def skip_check(self, what: str, reason: str) -> None:
        """Notes a check that could not be made, so that it is reported, never passed."""
        note = f"{what}: {reason}"
        if note not in self.skipped_checks:
            self.skipped_checks.append(note)
            log(f"SKIPPED CHECK {note}")

    def opener_calls(self) -> list[list[str]]:
        """The argument lists the system URL opener was run with, in order."""
        if not os.path.exists(self.opener_log):
            return []
        with open(self.opener_log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def launch_again(self, args: list[str], run_dir: str) -> App:
        """A second start while the program runs, as a person's second launch."""
        return App(self.binary, args, self.app_env, run_dir)

    def second_instances(self, second: App) -> list[int]:
        """Processes of a second launch that are still there once it is over
        (here the launch is the program itself, and has ended)."""
        return []

    def web_content_processes(self) -> list[int]:
        """The running program's web content processes."""
        table = _process_table()
        app = self.running_app().proc.pid
        found = []
        for pid, (_, _, cmd) in table.items():
            if "WebKitWebProcess" not in cmd:
                continue
            ancestor, seen = pid, set()
            while ancestor in table and ancestor not in seen and ancestor != app:
                seen.add(ancestor)
                ancestor = table[ancestor][0]
            if ancestor == app:
                found.append(pid)
        return found

    def failure_report(self, error: BaseException) -> None:
        print("", flush=True)
        log(f"FAILED: {error}")
        try:
            if self.display.number is not None:
                shot = self.display.screenshot(os.path.join(self.outdir, "failure.png"))
                if shot:
                    log(f"screenshot: {shot}")
        except Exception as e:  # a screenshot must not hide the failure
            log(f"no screenshot: {e}")
        self.print_observations()

    def print_observations(self) -> None:
        requests = self.requests.all()
        log("requests seen by the stand-ins:" if requests else "no request reached the stand-ins")
        for r in requests:
            print(f"    start {r.run}: {r.describe()}", flush=True)
        for n in range(1, self.starts + 1):
            run_dir = os.path.join(self.outdir, f"start-{n}")
            for stream in ("stdout", "stderr"):
                path = os.path.join(run_dir, f"{stream}.txt")
                text = open(path, errors="replace").read() if os.path.exists(path) else ""
                if text.strip():
                    log(f"start {n} printed on {stream} ({path}):")
                    for line in text.rstrip("\n").splitlines()[-60:]:
                        print(f"    | {line}", flush=True)
                else:
                    log(f"start {n} printed nothing on {stream}")


# --------------------------------------------------------------------------
# Scenarios and their steps

@dataclasses.dataclass
class Scenario:
    name: str
    steps: list["Step"]
    pages: dict[str, Any] = dataclasses.field(default_factory=dict)
    other_pages: dict[str, dict[str, Any]] = dataclasses.field(default_factory=dict)
    args: list[str] = dataclasses.field(default_factory=list)
    opener: dict[str, Any] = dataclasses.field(default_factory=dict)
    # Stand-in hosts that do not listen at all, as when there is no network.
    hosts_down: list[str] = dataclasses.field(default_factory=list)
    # Stand-in hosts whose certificate signs itself, which the system does not trust.
    untrusted_hosts: list[str] = dataclasses.field(default_factory=list)
    # "x11", or "wayland": the program then runs on a headless Wayland
    # compositor (wayland.py) beside the X server, without DISPLAY.
    display: str = "x11"
    # Steps that make the desktop session before the program starts (devices, files).
    session_setup: list["Step"] = dataclasses.field(default_factory=list)
    # The program's environment beyond the session's own (the user's language, say).
    env: dict[str, str] = dataclasses.field(default_factory=dict)
    # False when the steps start the program themselves (from its launcher
    # entry, say) instead of the harness starting the binary first.
    start_program: bool = True
    # What the scenario needs of the system beyond the packages: given the
    # program, None when the system has it, otherwise why the scenario cannot
    # run here. Such a scenario is skipped with that reason (SKIPPED_STATUS).
    requires: Callable[[str], str | None] | None = None


# The exit status of a skipped scenario, which CTest reports as skipped.
SKIPPED_STATUS = 77


@dataclasses.dataclass
class Step:
    what: str
    action: Callable[[Session], None]

    def __str__(self) -> str:
        return self.what


def play(session, scenario: Scenario) -> None:
    """Sets the session up, starts the program and takes the scenario's steps
    one by one, counting in session.steps_done those that passed."""
    session.start()
    for step in scenario.session_setup:
        log(f"session: {step}")
        step.action(session)
    if scenario.start_program:
        session.start_app()
    for step in scenario.steps:
        log(f"step: {step}")
        step.action(session)
        session.steps_done += 1
    log(f"PASSED {scenario.name}")
    session.print_observations()


def run_scenario(binary: str, scenario: Scenario, outdir: str) -> int:
    session = Session(binary, scenario, outdir)
    stopping = threading.Event()

    def on_term(signum, frame):
        stopping.set()
        raise KeyboardInterrupt(f"signal {signum}")

    signal.signal(signal.SIGTERM, on_term)
    if scenario.requires:
        missing = scenario.requires(binary)
        if missing:
            log(f"SKIPPED {scenario.name}: {missing}")
            return SKIPPED_STATUS
    status = 0
    try:
        play(session, scenario)
    except ScenarioFailed as e:
        session.failure_report(e)
        status = 1
    except SandboxError as e:
        log(f"the sandbox could not be set up: {e}")
        status = 2
    except BaseException as e:
        traceback.print_exc()
        session.failure_report(e)
        status = 2
    finally:
        try:
            session.stop()
        except BaseException:
            traceback.print_exc()
    return status


# The steps that scenarios are made of: what a person does, and what they (or
# the stand-in platform) should then see.

def _latest_report(session: Session, key: str) -> str | None:
    reports = [r.param(key) for r in session.current_run_requests()
               if r.server == PLATFORM_HOST and r.path == "/report" and r.param(key) is not None]
    return reports[-1] if reports else None


def _content_size(session: Session) -> tuple[int, int] | None:
    return session.display.content_size(session.app_window())


def _settled_content_size(session: Session, want: tuple[int, int], timeout: float):
    """The window's content size once it equals want, or once it has stopped
    changing for a moment."""
    last = [None, time.monotonic()]

    def settled():
        now = _content_size(session)
        if now == want:
            return True
        if now != last[0]:
            last[0], last[1] = now, time.monotonic()
        return time.monotonic() - last[1] > 1.5
    wait_until(settled, timeout, 0.1)
    return _content_size(session)


def _fmt_size(size) -> str:
    return f"{size[0]} x {size[1]}" if size else "unknown"


def expect_window(title: str | None = None, content_size: tuple[int, int] | None = None) -> Step:
    def action(s: Session):
        wid = s.app_window()
        if content_size:
            got = _settled_content_size(s, content_size, 5)
            if got != content_size:
                raise ScenarioFailed(f"window content area was {_fmt_size(got)}, "
                                     f"expected {_fmt_size(content_size)}")
        if title is not None:
            try:
                got_title = s.display.title(wid)
            except CheckSkipped as e:
                s.skip_check("the window's title", str(e))
                return
            if got_title != title:
                raise ScenarioFailed(f"window title was {got_title!r}, expected {title!r}")
    parts = [f"titled {title!r}" if title is not None else "",
             f"with content {_fmt_size(content_size)}" if content_size else ""]
    return Step("the window is shown " + " ".join(p for p in parts if p), action)


def expect_single_window() -> Step:
    def action(s: Session):
        s.app_window()
        windows = s.display.client_windows()
        if len(windows) != 1:
            shown = ", ".join(f"{t!r}" for _, _, t in windows)
            raise ScenarioFailed(f"{len(windows)} windows were on screen ({shown}), expected only "
                                 "the program's one window")
    return Step("only the program's one window is on screen", action)


def expect_report(key: str, value: str, timeout: float = REPORT_TIMEOUT) -> Step:
    def action(s: Session):
        if not wait_until(lambda: _latest_report(s, key) == value, timeout, 0.05):
            got = _latest_report(s, key)
            if got is None:
                raise ScenarioFailed(f"the page reported no {key} within {timeout:g} s, "
                                     f"expected {key} {value!r}")
            raise ScenarioFailed(f"the page reported {key} {got!r}, expected {value!r}")
    return Step(f"the page reports {key} {value!r}", action)


def expect_page_view(width: int, height: int) -> Step:
    """The page's inner size (REPORTS_VIEW_SIZE) in a window whose content is
    width x height: the content less what the system lays over its top, above
    the page (a Mac's title bar, which a full-size content runs under; nothing
    on Linux)."""
    def action(s: Session):
        inset = s.display.top_inset(s.app_window())
        expect_report("view", f"{width}x{height - inset}").action(s)
    return Step(f"the page reports a view of {width} x {height} less what the system lays above the page", action)


def expect_no_report(key: str, during: float = 1.5) -> Step:
    """The page reports no `key` for `during` seconds (nor before)."""
    def action(s: Session):
        if wait_until(lambda: _latest_report(s, key) is not None, during, 0.05):
            raise ScenarioFailed(f"the page reported {key} {_latest_report(s, key)!r}, expected no {key} at all")
    return Step(f"the page reports no {key} for {during:g} s", action)


def expect_first_request(method: str = "GET", host: str = PLATFORM_HOST, path: str = "/",
                         timeout: float = REPORT_TIMEOUT) -> Step:
    want = f"{method} https://{host}{path}"

    def action(s: Session):
        if not s.requests.wait_for(lambda r: True, timeout, run=s.starts):
            raise ScenarioFailed(f"no request reached any stand-in within {timeout:g} s, "
                                 f"expected {want}")
        first = s.current_run_requests()[0]
        if (first.method, first.host, first.server, first.path + (
                "?" + first.query if first.query else "")) != (method, host, host, path):
            raise ScenarioFailed(f"the first request was {first.describe()}, expected {want}")
    return Step(f"the first request is {want}", action)


def expect_request(host: str = PLATFORM_HOST, path: str = "/", method: str = "GET",
                   query: str | None = None, cookie: str | None = None,
                   timeout: float = REPORT_TIMEOUT) -> Step:
    """A request of the current start reaches the stand-in for host, with the
    given query and Cookie header if they are named."""
    want = f"{method} https://{host}{path}" + (f"?{query}" if query is not None else "")

    def matches(r: Request, with_cookie: bool) -> bool:
        return (r.server == host and r.method == method and r.path == path
                and (query is None or r.query == query)
                and (not with_cookie or cookie is None or r.headers.get("cookie") == cookie))

    def action(s: Session):
        if s.requests.wait_for(lambda r: matches(r, True), timeout, run=s.starts):
            return
        near = [r for r in s.current_run_requests() if matches(r, False)]
        if near and cookie is not None:
            sent = near[-1].headers.get("cookie")
            came = f"with cookies {sent!r}" if sent else "without cookies"
            raise ScenarioFailed(f"{want} was sent {came}, expected cookies {cookie!r}")
        raise ScenarioFailed(f"the stand-in saw no {want} within {timeout:g} s")
    return Step(f"the stand-in sees {want}" + (f" with cookies {cookie!r}" if cookie else ""),
                action)


def expect_no_request(host: str, path: str | None = None, during: float = 2.0) -> Step:
    """Nothing of host (or of that path on it) is requested in this start, also
    after waiting `during` seconds more."""
    def action(s: Session):
        time.sleep(during)
        seen = [r for r in s.current_run_requests()
                if r.server == host and (path is None or r.path == path)]
        if seen:
            raise ScenarioFailed(f"{seen[0].describe()} was requested, expected no request "
                                 f"for {host}{path or ''}")
    return Step(f"nothing of {host}{path or ''} is requested", action)


def expect_no_cookie_on_first_request() -> Step:
    def action(s: Session):
        first = s.current_run_requests()[:1]
        if first and "cookie" in first[0].headers:
            raise ScenarioFailed(f"a fresh start sent cookies {first[0].headers['cookie']!r}, "
                                 "expected none")
    return Step("the first request of a fresh start carries no cookie", action)


def expect_private_web_data(identifier: str = "pro.tarnwicket.desktop.preview") -> Step:
    """The folders that hold the signed-in session are the user's alone."""
    def action(s: Session):
        for base in (".local/share", ".cache"):
            path = os.path.join(s.home, base, identifier)
            if not os.path.isdir(path):
                raise ScenarioFailed(f"no web data folder at {path}")
            mode = os.stat(path).st_mode & 0o777
            if mode & 0o077:
                raise ScenarioFailed(f"{path} has mode {mode:o}, expected no access for group or others")
    return Step("the web data folders are private to the user", action)


def settle(seconds: float) -> Step:
    return Step(f"wait {seconds:g} s", lambda s: time.sleep(seconds))


def resize_window(width: int, height: int) -> Step:
    """Asks for a new content size the way a window manager does when the user
    drags an edge: a configure request that the window's size hints bound."""
    def action(s: Session):
        s.display.resize(s.app_window(), width, height)
    return Step(f"the window is resized to {width} x {height}", action)


def close_window() -> Step:
    """Closes the window as its close button does (WM_DELETE_WINDOW)."""
    def action(s: Session):
        s.display.close(s.app_window())
    return Step("the user closes the window", action)


def expect_exit(status: int, timeout: float = EXIT_TIMEOUT) -> Step:
    def action(s: Session):
        app = s.running_app()
        try:
            got = app.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            windows = s.display.client_windows()
            raise ScenarioFailed(f"the program was still running {timeout:g} s later "
                                 f"(windows on screen: {windows or 'none'}), expected it to "
                                 f"end with status {status}")
        if got != status:
            how = f"was killed by signal {-got}" if got < 0 else f"ended with status {got}"
            raise ScenarioFailed(f"the program {how}, expected status {status}")
    return Step(f"the program ends with status {status}", action)


def restart() -> Step:
    """Starts the program again in the same home, as a person's next launch."""
    def action(s: Session):
        app = s.running_app()
        if app.proc.poll() is None:
            raise SandboxError("restart asked for while the program still runs")
        s.start_app()
    return Step("the program is started again", action)


def expect_stdout_empty() -> Step:
    def action(s: Session):
        out = s.running_app().stdout
        if out:
            raise ScenarioFailed(f"the program printed {out[:500]!r} on standard output, "
                                 "expected nothing")
    return Step("nothing is printed on standard output", action)


def expect_arguments_ignored() -> Step:
    """No output answers the arguments: no usage text, no complaint naming one."""
    def action(s: Session):
        app = s.running_app()
        out = app.stdout
        if out:
            raise ScenarioFailed(f"started with {app.args}, the program printed {out[:500]!r} "
                                 "on standard output, expected nothing")
        words = ["usage", "unknown option", "invalid option", "version"] + [
            a.lower() for a in app.args]
        for line in app.stderr.splitlines():
            if any(w in line.lower() for w in words):
                raise ScenarioFailed(f"started with {app.args}, the program printed {line!r} "
                                     "on standard error, expected nothing about its arguments")
    return Step("nothing is printed about the arguments", action)


def click(x: int, y: int) -> Step:
    """A left click at page coordinates (the web view fills the window below the menu bar)."""
    def action(s: Session):
        s.display.click(s.app_window(), x, y)
    return Step(f"the user clicks at ({x}, {y}) in the page", action)


def type_text(text: str) -> Step:
    """Types into the focused element of the program's window."""
    def action(s: Session):
        s.display.type_text(s.app_window(), text)
    return Step(f"the user types {text!r}", action)


def press_key(keys: str) -> Step:
    """Presses a key or combination as xdotool names it (ctrl+q, shift+ctrl+z, F11)
    with the program's window active."""
    def action(s: Session):
        s.display.press_key(s.app_window(), keys)
    return Step(f"the user presses {keys}", action)


def opener_calls(session: Session) -> list[list[str]]:
    return session.opener_calls()


def expect_opener_calls(calls: list[list[str]], timeout: float | None = None) -> Step:
    """The system URL opener was run exactly with these argument lists, in
    order; a further run within a short settle time counts against it. The
    wait is the session's (a cold browser is slow to make its request)."""
    def action(s: Session):
        wait_until(lambda: len(opener_calls(s)) >= len(calls), timeout or s.opener_timeout, 0.1)
        time.sleep(1.0)
        got = opener_calls(s)
        if got != calls:
            def show(cs):
                return "; ".join(" ".join(c) for c in cs) if cs else "never"
            raise ScenarioFailed(f"the browser was opened with: {show(got)}; expected: "
                                 f"{show(calls)}")
    shown = "; ".join(" ".join(c) for c in calls) or "nothing"
    return Step(f"the browser is opened with: {shown}", action)


def expect_stderr_lines(prefix: str, lines: list[str], timeout: float = 10.0) -> Step:
    """The program's standard error holds exactly these lines among those that
    begin with prefix (diagnostics of the environment are let be)."""
    def action(s: Session):
        def relevant():
            return [l for l in s.running_app().stderr.splitlines() if l.startswith(prefix)]
        wait_until(lambda: len(relevant()) >= len(lines), timeout, 0.1)
        time.sleep(1.0)
        got = relevant()
        if got != lines:
            def show(ls):
                return " / ".join(repr(l) for l in ls) if ls else "no such line"
            raise ScenarioFailed(f"standard error had {show(got)}, expected {show(lines)}")
    return Step(f"standard error has {lines or 'no line'} beginning {prefix!r}", action)


def screenshot(name: str) -> Step:
    """Saves the screen in the run's output dir (for a person to look at)."""
    def action(s: Session):
        path = s.display.screenshot(os.path.join(s.outdir, f"{name}.png"))
        log(f"screenshot: {path}" if path else "no screenshot could be taken")
    return Step(f"screenshot {name}", action)
