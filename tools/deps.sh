#!/usr/bin/env bash
# Installs what building (and, with --test, testing) needs.
# On Debian: its packages. As root it installs what is missing with apt-get;
# otherwise it names it. With --list it only prints the Debian packages, one a
# line (the Debian 13 suite makes its root from that list).
# On a Mac: Xcode or its command line tools, which only the user can install
# (it says how, and stops), and Homebrew's formulae, which it installs as the
# user (never with sudo: Homebrew refuses root). With --list it prints the
# formulae.
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config libgtk-4-dev libwebkitgtk-6.0-dev libpng-dev libsqlite3-dev xdg-utils
  python3 dpkg-dev libenchant-2-dev)
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev nodejs python3 openssl
  ca-certificates dbus-daemon xvfb openbox xdotool wmctrl x11-utils imagemagick iproute2 util-linux
  python3-gi gir1.2-gtk-4.0 pulseaudio gstreamer1.0-pulseaudio at-spi2-core gir1.2-atspi-2.0 sway grim
  desktop-file-utils appstream lintian libgtk-4-bin git
  clang-19 lld-19 llvm-19 file libc++-19-dev libc++abi-19-dev
  hunspell-en-us)
# From npm: the workflow schema check of .github/workflows (tests/workflows).
npm_test_packages=("@action-validator/cli@0.6.0")
# On a Mac, from Homebrew. libpng serves the icon embedder, a tool the build
# runs; the app links nothing from Homebrew. pkgconf is Homebrew's pkg-config
# (pkg-config is an alias of it, and `brew list` names it pkgconf). For the
# tests: GoogleTest and nlohmann-json for the unit tests, OpenSSL 3 for the
# end-to-end scenarios' certificates (the system's LibreSSL lacks options
# they use).
mac_build_formulae=(cmake ninja pkgconf libpng)
mac_test_formulae=(googletest nlohmann-json openssl@3)

test=false list=false
for arg in "$@"; do
  case "$arg" in
    --test) test=true ;;
    --list) list=true ;;
    *) echo "usage: $0 [--list] [--test]" >&2; exit 2 ;;
  esac
done

mac_dependencies() {
  local formulae=("${mac_build_formulae[@]}")
  if $test; then formulae+=("${mac_test_formulae[@]}"); fi
  if $list; then printf '%s\n' "${formulae[@]}"; return 0; fi

  local said
  if ! said=$(xcode-select -p 2>&1); then
    echo "$said" >&2
    echo "missing: Xcode's command line tools (the compilers and the macOS SDK)" >&2
    echo "install them with: xcode-select --install   (or install Xcode from the App Store), then run this again" >&2
    return 1
  fi

  if ! command -v brew >/dev/null; then
    local found
    for found in /opt/homebrew/bin/brew /usr/local/bin/brew; do
      if [[ -x $found ]]; then
        echo "Homebrew is in ${found%/bin/brew} but not on your PATH; put it there with:" >&2
        echo "  eval \"\$($found shellenv)\"   (add that line to ~/.zprofile to keep it), then run this again" >&2
        return 1
      fi
    done
    echo "missing: Homebrew, which installs what the build needs: ${formulae[*]}" >&2
    echo "install it as https://brew.sh says:" >&2
    echo "  /bin/bash -c \"\$(curl -fsSL https://raw.githubusercontent.com/Homebrew/install/HEAD/install.sh)\"" >&2
    echo "then run this again (or: brew install ${formulae[*]})" >&2
    return 1
  fi

  local installed missing=() f
  installed=$(brew list --formula -1)
  for f in "${formulae[@]}"; do
    if ! grep -qxF "$f" <<< "$installed"; then missing+=("$f"); fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "installing from Homebrew: ${missing[*]}"
  brew install "${missing[@]}"
}

if [[ $(uname -s) == Darwin ]]; then
  mac_dependencies
  exit
fi

packages=("${build_packages[@]}")
if $test; then packages+=("${test_packages[@]}"); fi
if $list; then printf '%s\n' "${packages[@]}" | sort -u; exit 0; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
missing_npm=()
if $test; then
  for p in "${npm_test_packages[@]}"; do
    if ! npm ls -g --depth=0 "$p" >/dev/null 2>&1; then missing_npm+=("$p"); fi
  done
fi
[[ ${#missing[@]} -eq 0 && ${#missing_npm[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "missing Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
  fi
  if [[ ${#missing_npm[@]} -gt 0 ]]; then
    echo "missing npm packages: ${missing_npm[*]}" >&2
    echo "install them with: sudo npm install -g ${missing_npm[*]}" >&2
  fi
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [[ ${#missing_npm[@]} -gt 0 ]]; then
  # Debian's nodejs comes without npm, which is a package of its own there.
  if ! command -v npm >/dev/null; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends npm
  fi
  echo "installing from npm: ${missing_npm[*]}"
  npm install -g --no-audit --no-fund "${missing_npm[@]}"
fi
