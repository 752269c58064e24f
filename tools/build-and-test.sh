#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: this machine's
# suite (Debian 12, the portable tests also built with libc++), then the same
# tree built and tested in a Debian 13 root (tools/debian13-suite.sh, which
# needs root). Both run even when the first fails; the command fails when
# either does, and ends by saying why each failed test failed.
#
#   tools/build-and-test.sh               both suites
#   tools/build-and-test.sh --host-only   this machine's suite alone
set -uo pipefail
cd "$(dirname "$0")/.."

host_only=false
case "${1:-}" in
  "") ;;
  --host-only) host_only=true ;;
  *) echo "usage: $0 [--host-only]" >&2; exit 2 ;;
esac

# Every test, then the portable unit and URL tests again, built with clang and
# LLVM's libc++, the C++ library of a Mac; the second runs when the first fails.
host_suite() {
  tools/deps.sh --test || return
  local status=0
  cmake --preset ci && cmake --build --preset ci && ctest --preset ci || status=$?
  echo "---- the portable tests built with libc++ (ci-libcxx) ----"
  cmake --preset ci-libcxx && cmake --build --preset ci-libcxx && ctest --preset ci-libcxx ||
    status=$((status != 0 ? status : $?))
  return "$status"
}

started=$(date +%s)
host=0
host_suite || host=$?
if $host_only; then exit "$host"; fi

echo "---- Debian 13 suite (tools/debian13-suite.sh) ----"
debian13=0
tools/debian13-suite.sh || debian13=$?

# Why each failed test failed, from the logs this run wrote.
for build in build/ci build/libcxx build/debian13 build/debian13-libcxx; do
  log="$build/Testing/Temporary/LastTest.log"
  if [[ -f "$log" && $(stat -c %Y "$log") -ge $started ]] && grep -q '^Test Failed\.' "$log"; then
    echo "---- failed in $build ----"
    tools/failed-tests.sh "$build"
  fi
done

echo "host suite (Debian 12): $( ((host == 0)) && echo passed || echo "failed (exit $host)");" \
  "Debian 13 suite: $( ((debian13 == 0)) && echo passed || echo "failed (exit $debian13)")"
((host == 0 && debian13 == 0))
