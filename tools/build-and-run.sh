#!/usr/bin/env bash
# Builds Tarnwicket Preview and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target tarnwicket-desktop
exec build/dev/src/tarnwicket-desktop
