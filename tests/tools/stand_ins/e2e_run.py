#!/usr/bin/env python3
"""tests/e2e/run.py as it runs on a Mac (--app BUNDLE --all --outdir DIR), in
the tree of a pretend Mac: it sets the Mac up with `sudo -n` as the harness
does, and where sudo would ask for a password it stops as the harness stops;
otherwise it prints the harness's summary. With the fault scenario-fails one
scenario fails."""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "e2e", "macos_stand_ins"))
import stand_in  # noqa: E402

stand_in.log_call("e2e", sys.argv[1:])
parser = argparse.ArgumentParser()
parser.add_argument("--app", required=True)
parser.add_argument("--all", action="store_true", required=True)
parser.add_argument("--outdir", required=True)
options = parser.parse_args()
if not os.path.isdir(os.path.join(options.app, "Contents", "MacOS")):
    stand_in.fail(f"{os.path.abspath(options.app)} is not an application bundle", status=2)
done = subprocess.run(["sudo", "-n", "/usr/bin/true"], capture_output=True, text=True)
if done.returncode != 0:
    said = done.stderr.strip().splitlines()[-1]
    print(f"this Mac could not be set up for the scenarios: sudo -n /usr/bin/true failed with status "
          f"{done.returncode}: {said}\n\nmacOS end-to-end run:\n  broken                 (the Mac's set-up)")
    sys.exit(2)
failing = "scenario-fails" in stand_in.FAULTS
print("\nmacOS end-to-end run:\n  passed                 first_request_is_platform_base_url\n"
      f"  {'failed' if failing else 'passed':22} window_opens_titled_at_creation_size\n"
      f"{1 if failing else 2} passed, 0 passed with checks skipped, {1 if failing else 0} failed, 0 skipped\n"
      "macOS skips: 0 (0 scenarios, 0 with checks skipped)")
sys.exit(1 if failing else 0)
