#!/bin/sh
# Makes the disk image a Mac user downloads: a copy of the bundle, signed with
# the hardened runtime and our entitlements, beside a link to /Applications to
# drag it onto.
#
#   disk-image.sh BUNDLE.app ENTITLEMENTS IDENTITY OUT.dmg
#
# IDENTITY is a Developer ID Application certificate in the keychain (its name
# or SHA-1), or - to sign ad hoc: such a bundle runs on the Mac that built it,
# and elsewhere only once the user has allowed it, since Gatekeeper trusts
# only Developer ID signatures.
set -eu

if [ $# -ne 4 ]; then
  echo "usage: $0 BUNDLE.app ENTITLEMENTS IDENTITY OUT.dmg" >&2
  exit 2
fi
bundle=$1
entitlements=$2
identity=$3
disk_image=$4
name=$(basename "$bundle")

stage=$(mktemp -d "${TMPDIR:-/tmp}/disk-image.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# The build tree's bundle stays as the linker signed it; only what is shipped
# carries the distribution signature. ditto copies as the Finder does.
ditto "$bundle" "$stage/$name"

# Notarisation wants a secure timestamp, which only a real identity can get.
if [ "$identity" = "-" ]; then timestamp=--timestamp=none; else timestamp=--timestamp; fi
codesign --force --options runtime --entitlements "$entitlements" --sign "$identity" "$timestamp" "$stage/$name"
codesign --verify --deep --strict "$stage/$name"

ln -s /Applications "$stage/Applications"
sh "$(dirname "$0")/hdiutil-retry.sh" create -volname "${name%.app}" -srcfolder "$stage" -format UDZO -ov "$disk_image"

# An ad-hoc signature on a disk image proves nothing to anyone else.
if [ "$identity" != "-" ]; then
  codesign --force --sign "$identity" --timestamp "$disk_image"
fi
