#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the tree select
# probe: xdotool clicks the second row node's text, then presses Down. Each
# must run the select action once, with the row's record current: the click
# record 2, Down record 3. Exits 77 (skipped) when the X tools are missing
# or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
# Waits up to five seconds for the file to hold the count of select lines.
wait_selected() {
    for _ in $(seq 50); do
        [ "$(grep -c '^selected' "$work/out")" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ rx ry <<<"$(grep '^row ' "$work/out")"
[ -n "$ry" ] || fail "the probe did not report the row"
xdotool mousemove "$rx" "$ry" click 1
wait_selected 1 || fail "the click ran no select action"
xdotool key Down
wait_selected 2 || fail "Down ran no select action"
sleep 0.5
[ "$(grep '^selected' "$work/out" | tr '\n' ' ')" = "selected 2 selected 3 " ] ||
    fail "the select actions saw other records or ran more than once each"
echo "ok: $(tr '\n' ';' <"$work/out")"
