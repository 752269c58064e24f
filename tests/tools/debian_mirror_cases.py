"""tools/debian-mirror.sh over APT source folders made here: each case is the
folder's files and the mirror expected (None: it must fail and say so).

With --repo DIR instead: no file that git tracks in DIR names a Debian mirror's
host, since the scripts take the machine's own (exit 77 without a checkout)."""
import os
import re
import subprocess
import sys
import tempfile

if sys.argv[1] == "--repo":
    listing = subprocess.run(["git", "-C", sys.argv[2], "grep", "-n", "-I", "-E",
                              r"[a-z0-9-]+\.debian\.org/debian|(deb|ftp|security|httpredir)\.debian\.org"],
                             capture_output=True, text=True)
    if listing.returncode not in (0, 1):
        print("no git checkout to read:", listing.stderr.strip())
        sys.exit(77)
    if listing.stdout:
        print("tracked files name a Debian mirror (take it from the machine's APT sources instead):")
        print(listing.stdout, end="")
        sys.exit(1)
    print("no tracked file names a Debian mirror")
    sys.exit(0)

SCRIPT = sys.argv[1]

DEBIAN_KEY = "/usr/share/keyrings/debian-archive-keyring.gpg"
CASES = [
    ("deb822, security first", {
        "sources.list.d/debian.sources": f"""Types: deb
URIs: http://mirror.example.org/debian-security/
Suites: bookworm-security
Components: main
Signed-By: {DEBIAN_KEY}

# the release itself
Types: deb deb-src
URIs: http://mirror.example.org/debian/
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: {DEBIAN_KEY}
"""}, "http://mirror.example.org/debian"),
    ("deb822, third party and disabled entries passed over", {
        "sources.list.d/a-node.sources": """Types: deb
URIs: https://node.example.com/node_20.x
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/node.gpg
""",
        "sources.list.d/b-debian.sources": """Types: deb
URIs: http://off.example.org/debian
Suites: trixie
Components: main
Enabled: no

Types: deb-src
URIs: http://src.example.org/debian
Suites: trixie
Components: main

Types: deb
URIs: http://cache.internal:3142/debian
Suites: trixie
Components: main
"""}, "http://cache.internal:3142/debian"),
    ("one-line sources.list with options", {
        "sources.list": """# deb http://commented.example.org/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/other.gpg] http://other.example.org/repo stable main
deb http://security.example.org/debian-security bookworm-security main
deb [arch=amd64] http://ftp.example.org/debian/ bookworm main non-free-firmware
"""}, "http://ftp.example.org/debian"),
    ("deb822 comes before sources.list", {
        "sources.list": "deb http://one-line.example.org/debian bookworm main\n",
        "sources.list.d/debian.sources": "Types: deb\nURIs: http://deb822.example.org/debian\nSuites: bookworm\n"
                                         "Components: main\n",
    }, "http://deb822.example.org/debian"),
    ("no main component anywhere", {
        "sources.list": "deb http://ftp.example.org/debian bookworm contrib\n",
    }, None),
    ("no sources at all", {}, None),
]


def run(etc, env_mirror=None):
    env = {k: v for k, v in os.environ.items() if k != "TARNWICKET_DEBIAN_MIRROR"}
    if env_mirror:
        env["TARNWICKET_DEBIAN_MIRROR"] = env_mirror
    return subprocess.run(["bash", SCRIPT, etc], capture_output=True, text=True, env=env)


failed = set()
for name, files, expected in CASES:
    with tempfile.TemporaryDirectory() as etc:
        os.makedirs(os.path.join(etc, "sources.list.d"))
        for path, text in files.items():
            with open(os.path.join(etc, path), "w", encoding="utf-8") as f:
                f.write(text)
        result = run(etc)
        came = result.stdout.strip() if result.returncode == 0 else None
        if came != expected or (expected is None and "TARNWICKET_DEBIAN_MIRROR" not in result.stderr):
            print(f"{name}: expected {expected or 'a failure that names TARNWICKET_DEBIAN_MIRROR'}, came "
                  f"{came!r} (exit {result.returncode}, stderr {result.stderr.strip()!r})")
            failed.add(name)
        override = run(etc, "http://override.example.org/debian")
        if override.stdout.strip() != "http://override.example.org/debian":
            print(f"{name}: TARNWICKET_DEBIAN_MIRROR did not win: came {override.stdout.strip()!r}")
            failed.add(name)
print(f"{len(CASES) - len(failed)} of {len(CASES)} cases as expected")
sys.exit(1 if failed else 0)
