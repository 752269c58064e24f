#!/usr/bin/env bash
# After a failed ctest run: each failed test's name with the lines of its
# output that say why (an end-to-end scenario's "FAILED:", a unit test's
# failure and what follows it, a tool's error), so that the end of a long
# run's output tells what went wrong without scrolling back through it.
#
#   tools/failed-tests.sh BUILD_DIR
set -uo pipefail
log="${1:?usage: $0 BUILD_DIR}/Testing/Temporary/LastTest.log"
[[ -f "$log" ]] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; out = ""; follow = 0; output = 0; next }
  /^Output:$/ { output = 1; next }
  /^<end of output>$/ { output = 0; next }
  /^Test Failed\./ {
    printf "%s:\n%s", name, (out != "" ? out : "    (no line of its output says why: see " FILENAME ")\n")
    next
  }
  !output { next }
  follow > 0 { out = out "    " $0 "\n"; follow--; next }
  /\] FAILED: / || /: Failure$/ || /[Ee]rror: / || /^Traceback / {
    out = out "    " $0 "\n"; follow = (/: Failure$/ ? 4 : 0)
  }
' "$log" | head -c 20000
