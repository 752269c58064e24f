"""What the stand-ins of Apple's tools share: the calls they log, the state
of the pretend Mac (trust settings, loopback aliases, running apps) kept as
JSON in TARNWICKET_STAND_IN_STATE, and the fault a check seeds through
TARNWICKET_STAND_IN_FAULT. Each stand-in prints what Apple's tool prints,
as its manual page and its known messages have it."""

import json
import os
import sys

STATE_DIR = os.environ.get("TARNWICKET_STAND_IN_STATE", "")
# The faults seeded, comma-separated.
FAULTS = set(filter(None, os.environ.get("TARNWICKET_STAND_IN_FAULT", "").split(",")))


def as_root() -> bool:
    return os.environ.get("TARNWICKET_STAND_IN_ROOT") == "1"


# Where the stand-ins run truly as root (through this machine's sudo), what
# they write stays the user's to write as well.
if as_root() and os.geteuid() == 0:
    os.umask(0)


def log_call(name: str, argv: list[str]) -> None:
    with open(os.path.join(STATE_DIR, "calls.jsonl"), "a") as f:
        f.write(json.dumps({"tool": name, "argv": argv, "root": as_root()}) + "\n")


def load(name: str, default):
    path = os.path.join(STATE_DIR, f"{name}.json")
    if not os.path.exists(path):
        return default
    with open(path) as f:
        return json.load(f)


def save(name: str, value) -> None:
    with open(os.path.join(STATE_DIR, f"{name}.json"), "w") as f:
        json.dump(value, f, indent=1)


def fail(message: str, status: int = 1) -> None:
    print(message, file=sys.stderr)
    sys.exit(status)
