#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing) needs.
# As root it installs what is missing with apt-get; otherwise it names it.
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config libgtk-4-dev libwebkitgtk-6.0-dev libicu-dev libpng-dev xdg-utils python3 dpkg-dev)
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev nodejs python3 openssl
  ca-certificates dbus-daemon xvfb openbox xdotool wmctrl x11-utils imagemagick iproute2 util-linux
  python3-gi gir1.2-gtk-4.0 pulseaudio gstreamer1.0-pulseaudio sway grim
  desktop-file-utils appstream lintian libgtk-4-bin
  clang-19)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
