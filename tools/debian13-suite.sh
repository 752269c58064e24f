#!/usr/bin/env bash
# Builds and tests this tree on Debian 13 (trixie) from a machine that runs another release.
#
# A Debian 13 root is made from Debian's packages with mmdebstrap (the packages `tools/deps.sh --list
# --test` names) and kept outside the repository, in $TARNWICKET_DEBIAN13_ROOT (default
# /var/cache/tarnwicket/debian-13). It is reused while the machine has it, and made afresh when the
# package list changes (a stamp in the root holds the list's hash).
#
# The root is entered as the root of a private mount namespace (pivot_root), not with chroot: the kernel
# refuses user namespaces to a chrooted process, and the end-to-end sandbox needs them. The repository is
# bind-mounted in at its own path, with its git folder when that lies outside (a worktree), so the checks
# of tracked files work as on the host.
#
# Inside, it runs what the Debian 13 job of .github/workflows/linux.yml runs (tools/build-and-test.sh
# --host-only), in build folders of its own: the CI build with warnings as errors (the ci-debian13 preset, in
# build/debian13) and every test, then the portable tests built with clang and libc++ (ci-libcxx-debian13, in
# build/debian13-libcxx). The workflow schema checks take their validator from npm, as the job does: where the
# npm registry answers, npm (from Debian's archive) and the validator are installed into the root and the
# checks run; where it does not, they report a skip that says so.
#
# The packages come from the mirror the host's APT uses (tools/debian-mirror.sh), or from
# $TARNWICKET_DEBIAN_MIRROR. mmdebstrap comes from the host's apt when it is missing.
#
# Usage (as root):
#   tools/debian13-suite.sh                 the whole suite
#   tools/debian13-suite.sh --root-only     makes the root if it must, and stops
#   tools/debian13-suite.sh -- COMMAND...   runs COMMAND in the repository inside the root instead, e.g.
#                                           -- ctest --preset ci-debian13 -R accessibility
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd -P)

root=${TARNWICKET_DEBIAN13_ROOT:-/var/cache/tarnwicket/debian-13}
suite=trixie
stamp_path=etc/tarnwicket-root.stamp

if [[ $(id -u) -ne 0 ]]; then
  echo "tools/debian13-suite.sh needs root (it makes a root file system and a mount namespace)" >&2
  exit 1
fi
if ! command -v mmdebstrap >/dev/null; then
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends mmdebstrap
fi
for tool in mmdebstrap:mmdebstrap unshare:util-linux pivot_root:util-linux; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "missing ${tool%%:*}: install it with: apt-get install ${tool#*:}" >&2
    exit 1
  fi
done

# The machine's own Debian mirror, or $TARNWICKET_DEBIAN_MIRROR.
mirror=$(tools/debian-mirror.sh)
mapfile -t packages < <(tools/deps.sh --list --test)
stamp=$(printf '%s\n' "$suite" "$mirror" "${packages[@]}" | sha256sum | cut -d' ' -f1)

if [[ -f "$root/$stamp_path" && "$(cat "$root/$stamp_path")" == "$stamp" ]]; then
  echo "Debian 13 root: reusing $root"
else
  # rm -rf would go down into anything mounted inside an old root (a repository bind-mounted by hand).
  if findmnt -rn -o TARGET | grep -q -e "^$root/" -e "^$root.new/"; then
    echo "something is mounted inside $root; unmount it first:" >&2
    findmnt -rn -o TARGET | grep -e "^$root/" -e "^$root.new/" >&2
    exit 1
  fi
  echo "Debian 13 root: making $root from $mirror (${#packages[@]} packages and what they need)"
  started=$SECONDS
  mkdir -p "$(dirname "$root")"
  rm -rf "$root.new"
  # Recommends stay out, as tools/deps.sh installs without them.
  mmdebstrap --variant=apt --components=main \
    --include="$(IFS=,; echo "${packages[*]}")" \
    "$suite" "$root.new" "$mirror"
  echo "$stamp" > "$root.new/$stamp_path"
  rm -rf "$root"
  mv "$root.new" "$root"
  echo "Debian 13 root: made in $((SECONDS - started)) s"
fi
[[ "${1:-}" == "--root-only" ]] && exit 0

# The repository, and a worktree's git folder, at the same paths inside.
binds=("$repo")
git_dir=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
if [[ -n "$git_dir" && "$git_dir" != "$repo"/* ]]; then binds+=("$git_dir"); fi

# The suite: the README's build-and-test steps, in build folders of their own; the second runs when the
# first fails, and the suite fails when either does.
jobs=$(nproc)
steps="
schema_checks=OFF
if python3 -c '
import sys, urllib.request
try:
    urllib.request.urlopen(\"https://registry.npmjs.org/\", timeout=10)
except Exception as e:
    sys.exit(f\"the npm registry cannot be reached from the root ({e}): the workflow schema checks will report a skip\")'
then
  if tools/deps.sh --test; then schema_checks=ON; else echo 'installing the validator failed: the schema checks will report a skip'; fi
fi
status=0
mkdir -p build
{ cmake --preset ci-libcxx-debian13 && nice -n 19 cmake --build --preset ci-libcxx-debian13 --parallel $jobs; } \
  > build/debian13-libcxx-build.log 2>&1 &
libcxx_build=\$!
{ cmake --preset ci-debian13 -DTARNWICKET_HOST_ONLY_CHECKS=\$schema_checks &&
  nice cmake --build --preset ci-debian13 --parallel $jobs && ctest --preset ci-debian13 --parallel $jobs; } ||
  status=\$?
echo '---- the portable tests built with libc++ (ci-libcxx-debian13) ----'
if wait \$libcxx_build; then
  tail -n 1 build/debian13-libcxx-build.log
  ctest --preset ci-libcxx-debian13 || status=\$((status != 0 ? status : \$?))
else
  cat build/debian13-libcxx-build.log
  status=\$((status != 0 ? status : 1))
fi
exit \$status
"
if [[ "${1:-}" == "--" ]]; then shift; steps=$(printf "%q " "$@"); fi

# Runs in the new mount namespace: mounts, pivots into the root, then runs the steps there.
enter='
set -euo pipefail
root=$1 steps=$2; shift 2
mount --bind "$root" "$root"
mount --rbind /proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
for dir in "$@"; do mkdir -p "$root$dir"; mount --bind "$dir" "$root$dir"; done
mkdir -p "$root/.host"
cd "$root"
pivot_root . .host
umount -l /.host
rmdir /.host
cd "$1"
echo "inside: Debian $(cat /etc/debian_version); running: $steps"
exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  TERM="${TERM:-dumb}" /bin/bash -euo pipefail -c "$steps"
'
started=$SECONDS
status=0
unshare --mount --propagation private -- bash -c "$enter" enter "$root" "$steps" "${binds[@]}" || status=$?
echo "Debian 13 suite: $( ((status == 0)) && echo passed || echo "failed (exit $status)") in $((SECONDS - started)) s"
exit "$status"
