#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: this machine's
# suite (Debian 12, the portable tests also built with libc++), then the same
# tree built and tested in a Debian 13 root (tools/debian13-suite.sh, which
# needs root). Both run even when the first fails; the command fails when
# either does, and ends by saying why each failed test failed.
#
#   tools/build-and-test.sh               both suites
#   tools/build-and-test.sh --host-only   this machine's suite alone
#
# On a Mac: the portable unit and URL tests (macos-tests), then the app as
# tools/build-and-run.sh builds it and the end-to-end scenarios against it
# (tests/e2e/run.py --app). --host-only is accepted and changes nothing.
set -uo pipefail
cd "$(dirname "$0")/.."

host_only=false
case "${1:-}" in
  "") ;;
  --host-only) host_only=true ;;
  *) echo "usage: $0 [--host-only]" >&2; exit 2 ;;
esac

# The end-to-end scenarios change the Mac while they run, with sudo, and undo
# it at their end. On CI the runner's sudo asks for no password: running there
# is the consent. At a desk the person is asked once, before the build, and
# gives sudo the password then; without a terminal to ask at, or without a
# yes, the scenarios do not run (every one of them needs the platform's names
# mapped to this Mac), and the last lines say so.
mac_change_allowed() {
  if [[ ${CI:-} == true || ${GITHUB_ACTIONS:-} == true ]]; then return 0; fi
  if [[ ! -t 0 ]]; then
    e2e_said="not run: they change this Mac, and there was no terminal to ask for consent at"
    e2e_said+=" (run this in a terminal and answer y)"
    return 1
  fi
  cat <<'ASK'
The end-to-end scenarios change this Mac while they run, with sudo, and undo the changes at their end:
  - a block of the test hosts' names in /etc/hosts, mapped to this Mac;
  - two addresses added to the loopback interface (lo0);
  - the run's own test CA, trusted in the System keychain (macOS may ask you to confirm).
Tarnwicket Preview's own data in your ~/Library (where WebKit keeps it whatever home the app is given) is
moved aside for the run and put back at its end. Quit Tarnwicket Preview first if it is running.
ASK
  local answer=""
  read -r -p "Run them? sudo asks for your password once, now. [y/N] " answer || true
  case "$answer" in
    [Yy] | [Yy][Ee][Ss]) ;;
    *) e2e_said="not run: they change this Mac, and the answer was not yes"; return 1 ;;
  esac
  if ! sudo -v; then
    e2e_said="not run: sudo did not accept the password"
    return 1
  fi
  # sudo forgets the password after 5 minutes of no use; the scenarios undo
  # their changes with sudo -n at the end of a longer run.
  (while sleep 60; do sudo -n -v 2> /dev/null || exit; done) &
  sudo_keeper=$!
  trap 'kill "$sudo_keeper" 2> /dev/null; sudo -k' EXIT
}

mac_suites() {
  tools/deps.sh --test || return
  local change_allowed=true e2e_said=""
  mac_change_allowed || change_allowed=false
  local unit=0
  cmake --preset macos-tests && cmake --build --preset macos-tests && ctest --preset macos-tests || unit=$?
  echo "---- the app (app preset) and the end-to-end scenarios against it ----"
  local e2e=0
  if ! { cmake --preset app > /dev/null && cmake --build --preset app; }; then
    e2e=1 e2e_said="failed: the app did not build"
  elif $change_allowed; then
    python3 tests/e2e/run.py --app "build/app/src/Tarnwicket Preview.app" --all --outdir build/e2e-macos || e2e=$?
  fi
  if ((unit != 0)); then
    echo "---- failed in build/macos-tests ----"
    tools/failed-tests.sh build/macos-tests
  fi
  echo "macOS unit and URL tests (macos-tests): $( ((unit == 0)) && echo passed || echo "failed (exit $unit)")"
  echo "macOS end-to-end scenarios: ${e2e_said:-$( ((e2e == 0)) && echo passed || echo "failed (exit $e2e)")}"
  ((unit == 0 && e2e == 0))
}

if [[ $(uname -s) == Darwin ]]; then
  mac_suites
  exit
fi

# Every test, then the portable unit and URL tests again, built with clang and
# LLVM's libc++, the C++ library of a Mac; the second runs when the first fails.
#
# The libc++ build goes on beside the first build and its tests, at the lowest
# priority: the end-to-end scenarios spend most of their time waiting for the
# program, and the build takes what they leave. Tests run as many at a time as
# there are cores, but for those marked to run alone (the scenarios, the
# package's second build).
host_suite() {
  tools/deps.sh --test || return
  local status=0 libcxx_build
  mkdir -p build
  { cmake --preset ci-libcxx && nice -n 19 cmake --build --preset ci-libcxx; } > build/libcxx-build.log 2>&1 &
  libcxx_build=$!
  cmake --preset ci && cmake --build --preset ci && ctest --preset ci --parallel "$(nproc)" || status=$?
  echo "---- the portable tests built with libc++ (ci-libcxx) ----"
  if wait "$libcxx_build"; then
    tail -n 1 build/libcxx-build.log
    ctest --preset ci-libcxx || status=$((status != 0 ? status : $?))
  else
    cat build/libcxx-build.log
    status=$((status != 0 ? status : 1))
  fi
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
