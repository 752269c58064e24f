#!/usr/bin/env python3
"""packaging/macos/hdiutil-retry.sh over a stand-in hdiutil that fails as each
case says ("Resource busy", as hdiutil does while something holds the image or
volume): the calls it makes, and how it ends.

Usage: hdiutil_retry_cases.py HDIUTIL_RETRY
"""
import os
import subprocess
import sys
import tempfile

BUSY = 16  # hdiutil's status with "Resource busy"

# Name, arguments, the stand-in's status at each call (the last one repeats),
# the calls expected, and the status expected.
CASES = [
    ("create succeeds at once", ["create", "-ov", "out.dmg"], [0], [["create", "-ov", "out.dmg"]], 0),
    ("create busy twice, then made", ["create", "-ov", "out.dmg"], [BUSY, BUSY, 0],
     [["create", "-ov", "out.dmg"]] * 3, 0),
    ("attach busy every time", ["attach", "img.dmg", "-readonly"], [BUSY], [["attach", "img.dmg", "-readonly"]] * 5,
     BUSY),
    ("detach busy every time, forced at last", ["detach", "/Volumes/T"], [BUSY, BUSY, BUSY, BUSY, 0],
     [["detach", "/Volumes/T"]] * 4 + [["detach", "-force", "/Volumes/T"]], 0),
    ("detach busy once", ["detach", "/Volumes/T"], [BUSY, 0], [["detach", "/Volumes/T"]] * 2, 0),
]

STAND_IN = r"""#!/bin/bash
calls=$(wc -l < "$CASE/calls")
printf '%s\n' "$*" >> "$CASE/calls"
mapfile -t statuses < "$CASE/statuses"
index=$(( calls < ${#statuses[@]} ? calls : ${#statuses[@]} - 1 ))
status=${statuses[$index]}
if [ "$status" -ne 0 ]; then echo "hdiutil: $1 failed - Resource busy" >&2; fi
exit "$status"
"""


def main():
    script = sys.argv[1]
    failed = []
    with tempfile.TemporaryDirectory() as work:
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "hdiutil"), "w") as f:
            f.write(STAND_IN)
        os.chmod(os.path.join(bin_dir, "hdiutil"), 0o755)
        for number, (name, argv, statuses, calls, status) in enumerate(CASES):
            case = os.path.join(work, str(number))
            os.makedirs(case)
            with open(os.path.join(case, "statuses"), "w") as f:
                f.write("".join(f"{s}\n" for s in statuses))
            open(os.path.join(case, "calls"), "w").close()
            env = dict(os.environ, CASE=case, HDIUTIL_PAUSE="0", PATH=bin_dir + os.pathsep + os.environ["PATH"])
            result = subprocess.run(["sh", script, *argv], capture_output=True, text=True, env=env)
            with open(os.path.join(case, "calls")) as f:
                made = [line.split() for line in f.read().splitlines()]
            if made != calls or result.returncode != status:
                failed.append(name)
                print(f"{name}: expected the calls {calls} and status {status}; came the calls {made} and status "
                      f"{result.returncode}\n{result.stderr}")
    print(f"{len(CASES) - len(failed)} of {len(CASES)} cases as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
