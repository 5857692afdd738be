#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the drag probe:
# xdotool presses the first window's drag area, moves to the second
# window's button and releases there. The button's drop actions must see
# the two dragged rows (the first named Ann). Exits 77 (skipped) when the X
# tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill $xvfb $probe_pid $wm 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready RT-Main
fail() {
    echo "$1"
    cat "$work/out" "$work/probe.err"
    exit 1
}
wait_line() {
    for _ in $(seq 100); do
        grep -q "$1" "$work/out" && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
read -r _ sx sy <<<"$(grep '^source ' "$work/out")"
read -r _ tx ty <<<"$(grep '^target ' "$work/out")"
[ -n "$sy" ] && [ -n "$ty" ] || fail "the probe did not report its points"
xdotool mousemove "$sx" "$sy" mousedown 1
sleep 0.3
# The drag moves in steps, as a hand does, and rests over the target.
for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((sx + (tx - sx) * i / 8)) $((sy + (ty - sy) * i / 8))
    sleep 0.1
done
sleep 0.3
xdotool mousemove "$tx" "$ty"
sleep 0.3
xdotool mouseup 1
wait_line '^drag ended' || fail "the drag did not end"
grep -qx 'dropped 2 Ann' "$work/out" || fail "the button's drop actions did not get the two rows"
wait "$probe_pid"
status=$?
[ "$status" = 0 ] || fail "the probe ended with $status"
echo "ok: $(tr '\n' ';' <"$work/out")"
