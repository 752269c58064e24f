#!/usr/bin/env bash
# Builds Tarnwicket Preview and starts it. On a Mac it starts the application
# bundle as a user does, through LaunchServices (open), so that the bundle and
# its Info.plist are what run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
# The application alone: the tests' libraries need not be there.
cmake --preset app >/dev/null
cmake --build --preset app
if [[ $(uname -s) == Darwin ]]; then exec open "build/app/src/Tarnwicket Preview.app"; fi
exec build/app/src/tarnwicket-desktop
