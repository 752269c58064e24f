#!/bin/bash
# Checks the bundle a user gets, one property at a time, on a Mac:
#
#   check-app.sh architectures APP   an arm64 and an x86_64 slice, each for macOS 12.0
#   check-app.sh links APP           each Mach-O file links only the system's libraries
#                                    or libraries the bundle carries in Contents/Frameworks
#   check-app.sh signature APP       a valid signature, the hardened runtime on every
#                                    architecture's slice, and exactly the entitlements
#                                    of entitlements.plist
#   check-app.sh size APP            4 MiB at most (each slice carries the 1 MiB window icon)
#   check-app.sh notices APP         Contents/Resources carries LICENSE.txt and
#                                    THIRD-PARTY-NOTICES.txt, as the source tree has them
#   check-app.sh gatekeeper APP DMG  Gatekeeper, switched on, accepts the app and the disk
#                                    image as notarised Developer ID software
set -euo pipefail

if [ $# -ne 2 ] && ! { [ $# -eq 3 ] && [ "$1" = gatekeeper ]; }; then
  echo "usage: $0 architectures|links|signature|size|notices APP, or $0 gatekeeper APP DMG" >&2
  exit 2
fi
app=$2
program="$app/Contents/MacOS/Tarnwicket Preview"

architectures() {
  local archs arch minos
  archs=$(lipo -archs "$program")
  echo "architectures: $archs"
  for arch in arm64 x86_64; do
    case " $archs " in *" $arch "*) ;; *) echo "no $arch slice"; return 1 ;; esac
    minos=$(otool -arch "$arch" -l "$program" | awk '$1 == "minos" && !found { print $2; found = 1 }')
    if [ "$minos" != 12.0 ]; then echo "the $arch slice asks for macOS '$minos', not 12.0"; return 1; fi
  done
}

links() {
  local failures=0 programs=0 file libraries library carried
  while IFS= read -r -d '' file; do
    case "$(file -b "$file")" in *Mach-O*) ;; *) continue ;; esac
    programs=$((programs + 1))
    # Every slice's libraries: otool indents each, with its versions after it.
    libraries=$(otool -arch all -L "$file" | sed -n 's/^[[:space:]]\{1,\}\(.*\) (compatibility version .*/\1/p' | sort -u)
    echo "$file links:"
    if [ -z "$libraries" ]; then
      echo "  nothing that otool showed: every program links at least libSystem"; failures=$((failures + 1))
      continue
    fi
    while IFS= read -r library; do
      echo "  $library"
      case "$library" in
        /System/Library/* | /usr/lib/*) continue ;;
        @rpath/*) carried=${library#@rpath/} ;;
        @executable_path/../Frameworks/*) carried=${library#@executable_path/../Frameworks/} ;;
        *) echo "    which a Mac does not have"; failures=$((failures + 1)); continue ;;
      esac
      if [ ! -e "$app/Contents/Frameworks/$carried" ]; then
        echo "    which the bundle does not carry"; failures=$((failures + 1))
      fi
    done <<< "$libraries"
  done < <(find "$app" -type f -print0)
  if [ "$programs" -eq 0 ]; then echo "no Mach-O file in $app"; return 1; fi
  [ "$failures" -eq 0 ]
}

signature() {
  local details arch archs
  codesign --verify --deep --strict --verbose=2 "$app"
  # codesign shows one slice, the host's, unless asked for another: each
  # architecture is asked for by name.
  archs=$(lipo -archs "$program")
  for arch in $archs; do
    details=$(codesign --display --verbose=2 --arch "$arch" "$app" 2>&1)
    echo "$details"
    if ! grep -q 'flags=0x[0-9a-f]*([^)]*runtime' <<< "$details"; then
      echo "the $arch slice is not signed with the hardened runtime"; return 1
    fi
  done
  codesign --display --entitlements - --xml "$app" \
    | python3 "$(dirname "$0")/../../tests/cocoa/check_entitlements.py" -
}

size() {
  local bytes
  bytes=$(find "$app" -type f -exec stat -f %z {} + | awk '{ total += $1 } END { print total }')
  echo "$app holds $bytes bytes"
  if [ "$bytes" -gt $((4 * 1024 * 1024)) ]; then echo "more than 4 MiB"; return 1; fi
}

# spctl's verdict is one line on its error output, and its exit status says
# little where assessments are switched off: then everything passes.
gatekeeper() {
  local disk_image=$3 status
  status=$(spctl --status 2>&1 || true)
  if [ "$status" != "assessments enabled" ]; then
    echo "Gatekeeper's assessments are not enabled ('$status'): its verdicts would prove nothing"; return 1
  fi
  assess "$app" --type execute
  assess "$disk_image" --type open --context context:primary-signature
}

assess() {
  local path=$1 verdict status=0
  shift
  verdict=$(spctl --assess --verbose=2 "$@" "$path" 2>&1) || status=$?
  echo "$verdict"
  if [ "$status" -ne 0 ]; then echo "Gatekeeper refuses $path (status $status)"; return 1; fi
  if ! grep -qx 'source=Notarized Developer ID' <<< "$verdict"; then
    echo "Gatekeeper accepts $path, but not as notarised Developer ID software"; return 1
  fi
}

# The Unicode License of the data the program carries asks for its notice in
# every copy; the app's own licence goes with it. Compared with the tree this
# script is in, so that a stale or empty copy is refused too.
notices() {
  local tree pair carried from failures=0
  tree=$(cd "$(dirname "$0")/../.." && pwd)
  for pair in LICENSE.txt:LICENSE THIRD-PARTY-NOTICES.txt:THIRD-PARTY-NOTICES.txt; do
    carried=Contents/Resources/${pair%%:*} from=${pair#*:}
    if [ ! -f "$app/$carried" ]; then
      echo "the bundle carries no $carried"; failures=$((failures + 1))
    elif ! cmp -s "$app/$carried" "$tree/$from"; then
      echo "$carried is not the source tree's $from"; failures=$((failures + 1))
    else
      echo "$carried: the source tree's $from"
    fi
  done
  [ "$failures" -eq 0 ]
}

case "$1" in
  architectures | links | signature | size | notices) "$1" ;;
  gatekeeper) gatekeeper "$@" ;;
  *) echo "no check named $1" >&2; exit 2 ;;
esac
