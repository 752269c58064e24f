#!/bin/sh
# With no display to open, building the application fails before the event
# loop: one fatal error report from the main thread, then status 101.
binary="$1"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 "$binary" --help 2>&1 >/dev/null)
status=$?
expected_head="fatal error in thread 'main' at src/main.cpp:"
expected_message="could not start Tarnwicket Preview: cannot open a display"
fail=0
[ "$status" -eq 101 ] || { echo "ended with status $status, expected 101"; fail=1; }
[ "$(printf '%s\n' "$err" | wc -l)" -eq 2 ] || { echo "expected a two-line report, got:"; printf '%s\n' "$err"; fail=1; }
case "$(printf '%s\n' "$err" | sed -n 1p)" in
  "$expected_head"*) ;;
  *) echo "first line was '$(printf '%s\n' "$err" | sed -n 1p)', expected it to start with \"$expected_head\""; fail=1 ;;
esac
[ "$(printf '%s\n' "$err" | sed -n 2p)" = "$expected_message" ] ||
  { echo "message was '$(printf '%s\n' "$err" | sed -n 2p)', expected '$expected_message'"; fail=1; }
exit $fail
