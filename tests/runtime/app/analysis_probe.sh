#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the analysis
# probe twice: a click (xdotool) on "Continue" must answer "continue", one
# on "Cancel" "cancel", each ending the window's modal loop. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill $xvfb $probe_pid $wm 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5
fail() {
    echo "$1"
    cat "$work/out" "$work/probe.err"
    exit 1
}
for button in continue cancel; do
    "$probe" >"$work/out" 2>"$work/probe.err" &
    probe_pid=$!
    xvfb_wait_probe "$work/out" ready "Analysis of database conversion"
    read -r _ bx by <<<"$(grep "^$button " "$work/out")"
    [ -n "$by" ] || fail "no place of $button reported"
    xdotool mousemove --sync "$bx" "$by" click 1
    for _ in $(seq 50); do
        grep -q '^answer' "$work/out" && break
        sleep 0.1
    done
    grep -qx "answer $button" "$work/out" || fail "a click on $button did not answer $button"
    wait "$probe_pid" || fail "the probe ended with $?"
    probe_pid=
done
echo "ok"
