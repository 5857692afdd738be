#!/bin/bash
# Starts Xvfb on a display of its own, runs the popup probe there and checks
# with xwininfo that the popup "XIN-Probe" is on the screen at 300x200 and
# that the real screen shows the red rectangle the popup painted.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo"
. "$(dirname "$0")/../xvfb_start.sh"
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" shown
case "$window_line" in
*" 300x200+"*) echo "ok: $window_line" ;;
*) echo "expected 300x200: $window_line"; exit 1 ;;
esac
for _ in $(seq 50); do
    grep -q '^pixel' "$work/out" && break
    sleep 0.1
done
pixel=$(grep '^pixel' "$work/out")
[ "$pixel" = "pixel 255 0 0" ] || { echo "expected a red pixel: $pixel"; cat "$work/probe.err"; exit 1; }
echo "ok: $pixel"
