#!/bin/sh
# Runs hdiutil, again after a short pause when it fails: on a busy Mac (and
# on CI's macOS runners now and then) hdiutil create, attach and detach fail
# with "Resource busy" while something else still holds the image or volume,
# and succeed a moment later. A detach that keeps failing is forced at last.
#
#   hdiutil-retry.sh create|attach|detach ARGUMENTS...
#
# HDIUTIL_ATTEMPTS (default 5) and HDIUTIL_PAUSE (seconds, default 3) set how
# often and how long between tries.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 create|attach|detach ARGUMENTS..." >&2
  exit 2
fi
verb=$1
case "$verb" in
  create | attach | detach) ;;
  *) echo "$0: only create, attach and detach are retried, not $verb" >&2; exit 2 ;;
esac
attempts=${HDIUTIL_ATTEMPTS:-5}
pause=${HDIUTIL_PAUSE:-3}

attempt=1
while :; do
  if [ "$verb" = detach ] && [ "$attempt" -eq "$attempts" ]; then
    # The last try takes the volume away from whatever still holds it.
    echo "hdiutil detach failed $((attempts - 1)) times: forcing it" >&2
    shift
    exec hdiutil detach -force "$@"
  fi
  status=0
  hdiutil "$@" || status=$?
  [ "$status" -eq 0 ] && exit 0
  if [ "$attempt" -ge "$attempts" ]; then
    echo "hdiutil $verb failed $attempts times (last status $status)" >&2
    exit "$status"
  fi
  echo "hdiutil $verb failed (status $status); again in $pause s" >&2
  sleep "$pause"
  attempt=$((attempt + 1))
done
