"""Steps for the network scenarios: the sandbox's network coming and going as
the system sees it (a default route), the platform's name and its stand-in,
and the program's connection attempts, counted where nothing answers them."""

from __future__ import annotations

import os
import socket
import struct
import threading
import time

from harness import (HOST_ADDRESSES, PLATFORM_HOST, REPORT_TIMEOUT, SandboxError, ScenarioFailed, Session,
                     StandInServer, Step, _latest_report, log, run_tool, server_context, tool, wait_until)

ETH_P_ALL = 0x0003
ETH_P_IP = 0x0800
PACKET_OUTGOING = 4
TCP_SYN, TCP_ACK = 0x02, 0x10
# Linux's socket option (and control message) for a packet's arrival time in ns.
SO_TIMESTAMPNS = 35
LOAD_BURST = 1.9


def network_comes_up() -> Step:
    """A default route appears, which is how GIO's network monitor (netlink)
    tells that the network is available. It goes through loopback, the one
    link every sandbox has: a dummy link would need the kernel's dummy module,
    which some kernels load in a user namespace and others do not, and the
    scenarios take the same path on every system."""
    def action(s: Session):
        run_tool([tool("ip"), "route", "add", "default", "dev", "lo"])
        s.__dict__["network_up_at"] = time.monotonic()
    return Step("the network comes up: a default route appears", action)


def network_goes_down() -> Step:
    def action(s: Session):
        run_tool([tool("ip"), "route", "del", "default"])
    return Step("the network goes: the default route is gone", action)


def platform_name_leads_to(address: str | None) -> Step:
    """The platform's name resolves to address from now on (None: it does
    not resolve at all), by rewriting the sandbox's hosts file in place."""
    def action(s: Session):
        path = os.path.join(s.outdir, "etc", "hosts")
        with open(path) as f:
            lines = [l for l in f.read().splitlines() if not l.endswith(f" {PLATFORM_HOST}")]
        if address:
            lines.append(f"{address} {PLATFORM_HOST}")
        # Written into the same file, which is bound over /etc/hosts.
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
    where = f"leads to {address}" if address else "does not resolve"
    return Step(f"the platform's name {where}", action)


def platform_answers() -> Step:
    """The platform's stand-in starts listening (the scenario lists the
    platform in hosts_down, so nothing listened there before)."""
    def action(s: Session):
        tls = os.path.join(s.outdir, "tls")
        context = server_context(os.path.join(tls, "server.crt"), os.path.join(tls, "server.key"))
        server = StandInServer(PLATFORM_HOST, HOST_ADDRESSES[PLATFORM_HOST], context, s.scenario.pages, s.requests)
        server.start()
        s.servers.append(server)
    return Step("the platform's stand-in answers", action)


class _ConnectionAttempts:
    """Every TCP connection the program opens to address:443, seen as its
    first packet (SYN) on loopback through a packet socket, whether anything
    listens there or not. Each is timed by the kernel as it passed, not as
    this thread came to read it, which may be a good while later on a busy
    machine: gaps between attempts are the program's own."""

    def __init__(self, address: str, port: int = 443) -> None:
        self.address, self.port = socket.inet_aton(address), port
        self.times: list[float] = []
        self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
        self.sock.bind(("lo", 0))
        self.sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        self.sock.settimeout(0.1)
        # The kernel's times are of the real-time clock; the steps compare
        # with the monotonic one.
        self.to_monotonic = time.monotonic() - time.time()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._read, name=f"attempts to {address}", daemon=True)
        self.thread.start()

    def _read(self) -> None:
        while not self.stopping.is_set():
            try:
                frame, ancillary, _, where = self.sock.recvmsg(65535, socket.CMSG_SPACE(16))
            except OSError:
                continue
            # Loopback hands each packet over twice, going out and coming in.
            if where[2] != PACKET_OUTGOING or len(frame) < 14 + 20 + 14:
                continue
            if struct.unpack("!H", frame[12:14])[0] != ETH_P_IP:
                continue
            packet = frame[14:]
            header = (packet[0] & 0x0F) * 4
            if packet[9] != socket.IPPROTO_TCP or packet[16:20] != self.address:
                continue
            segment = packet[header:]
            port, flags = struct.unpack("!H", segment[2:4])[0], segment[13]
            if port == self.port and flags & TCP_SYN and not flags & TCP_ACK:
                self.times.append(self._arrival(ancillary))

    def _arrival(self, ancillary: list[tuple[int, int, bytes]]) -> float:
        for level, kind, data in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(data) >= 16:
                seconds, nanoseconds = struct.unpack("qq", data[:16])
                return seconds + nanoseconds / 1e9 + self.to_monotonic
        raise SandboxError("the kernel gave a packet without its arrival time")

    def loads(self) -> list[tuple[float, float]]:
        """When each load began and ended connecting. WebKit opens a
        connection of its own (a preconnect) as a load is asked for, beside
        the load's: a retry's come together, the first load's as far apart
        as the web process takes to start. The program's own waits are never
        shorter than 2 s, so connections closer than that are one load's."""
        loads: list[tuple[float, float]] = []
        for t in list(self.times):
            if loads and t - loads[-1][1] < LOAD_BURST:
                loads[-1] = (loads[-1][0], t)
            else:
                loads.append((t, t))
        return loads

    def stop(self) -> None:
        self.stopping.set()
        self.thread.join(2)
        self.sock.close()


def _attempts(s: Session, host: str) -> _ConnectionAttempts:
    counter = s.__dict__.get("attempts", {}).get(host)
    if counter is None:
        raise SandboxError(f"connections to {host} are not counted (count_connection_attempts)")
    return counter


def count_connection_attempts(host: str = PLATFORM_HOST) -> Step:
    def action(s: Session):
        s.__dict__.setdefault("attempts", {})[host] = _ConnectionAttempts(HOST_ADDRESSES[host])
    return Step(f"connections to {host} are counted", action)


def expect_attempts_waiting_at_least(waits: list[float], host: str = PLATFORM_HOST) -> Step:
    """The program's window tries to load from host len(waits) + 1 times,
    each attempt at least its wait (in seconds) after the one before: the
    lower bounds hold however slow the machine, and a hot loop breaks them."""
    def action(s: Session):
        counter = _attempts(s, host)
        want = len(waits) + 1
        wait_until(lambda: len(counter.loads()) >= want, REPORT_TIMEOUT + sum(waits), 0.05)
        loads = counter.loads()
        # From the start of one load to the start of the next: the load failed
        # after it started, and the wait runs from the failure. (Not from its
        # last connection: WebKit's own second connection may set out after
        # the load's first one has already failed.)
        gaps = [round(b[0] - a[0], 2) for a, b in zip(loads, loads[1:])]
        if len(loads) < want:
            raise ScenarioFailed(f"the program tried {host} {len(loads)} times (after {gaps} s), "
                                 f"expected {want} attempts")
        log(f"the program tried {host} again after {gaps} s")
        for n, (gap, wait) in enumerate(zip(gaps, waits), 1):
            if gap < wait:
                raise ScenarioFailed(f"attempt {n + 1} to reach {host} came {gap:g} s after the one before, "
                                     f"expected at least {wait:g} s (attempts after {gaps} s)")
    if not waits:
        return Step(f"the program tries to reach {host}", action)
    shown = ", ".join(f"{w:g} s" for w in waits)
    return Step(f"the program tries {host} {len(waits) + 1} times, waiting at least {shown}", action)


def expect_no_more_attempts(since_step: str, during: float, host: str = PLATFORM_HOST) -> Step:
    """No connection to host is opened during `during` seconds from now, nor
    since the mark named `since_step` was set (mark_attempts)."""
    def action(s: Session):
        counter = _attempts(s, host)
        before = s.__dict__["attempt_marks"][since_step]
        time.sleep(during)
        if len(counter.times) != before:
            gaps = [round(t - counter.times[0], 2) for t in counter.times]
            raise ScenarioFailed(f"the program opened {len(counter.times) - before} more connections to {host} "
                                 f"after those {since_step} (connections at {gaps} s after the first), "
                                 "expected none")
    return Step(f"the program does not try {host} again", action)


def mark_attempts(name: str, host: str = PLATFORM_HOST, settle: float = 2.0) -> Step:
    """Waits until attempts to host have stopped for `settle` seconds, and
    remembers how many there were under `name`."""
    def action(s: Session):
        counter = _attempts(s, host)
        if not wait_until(lambda: counter.times, REPORT_TIMEOUT, 0.05):
            raise ScenarioFailed(f"the program made no attempt to reach {host} within {REPORT_TIMEOUT:g} s")
        wait_until(lambda: time.monotonic() - counter.times[-1] >= settle, 30, 0.1)
        s.__dict__.setdefault("attempt_marks", {})[name] = len(counter.times)
        log(f"{len(counter.times)} connection(s) to {host} {name}")
    return Step(f"the connections to {host} are counted {name}", action)


def expect_report_after_network_came_up(key: str, value: str, within: float) -> Step:
    """The page reports value within `within` seconds of the default route
    appearing."""
    def action(s: Session):
        came_up = s.__dict__.get("network_up_at")
        if came_up is None:
            raise SandboxError("the network never came up (network_comes_up)")
        wait_until(lambda: _latest_report(s, key) == value, within - (time.monotonic() - came_up), 0.05)
        took = time.monotonic() - came_up
        got = _latest_report(s, key)
        if got != value:
            said = f"no {key}" if got is None else f"{key} {got!r}"
            raise ScenarioFailed(f"the page reported {said} {took:.1f} s after the network came up, "
                                 f"expected {key} {value!r} within {within:g} s")
        log(f"the page reported {key} {value!r} {took:.1f} s after the network came up")
    return Step(f"the page reports {key} {value!r} within {within:g} s of the network coming up", action)
