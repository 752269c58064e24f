#!/usr/bin/env bash
# Builds Tarnwicket Preview and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
# The application alone: the tests' libraries need not be there.
cmake --preset app >/dev/null
cmake --build --preset app
exec build/app/src/tarnwicket-desktop
