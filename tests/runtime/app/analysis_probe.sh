#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the analysis
# probe twice. While the window waits for its answer the screen must show
# its inside: the window's face colour below the field, the field's white
# below its text (not the black of a window never drawn). Then a click
# (xdotool) on "Continue" must answer "continue", one on "Cancel" "cancel",
# each ending the window's modal loop. Exits 77 (skipped) when the X tools
# are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_wm
sleep 0.5
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
pixels="/usr/bin/python3 $(dirname "$0")/../windows/actions/xwd_pixels.py"
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "skip: python3-xlib missing"; exit 77; }
for button in continue cancel; do
    "$probe" >"$work/out" 2>"$work/probe.err" &
    probe_pid=$!
    xvfb_wait_probe "$work/out" ready "Analysis of database conversion"
    read -r _ x y w h <<<"$(grep '^client ' "$work/out")"
    read -r _ fx fy fw fh <<<"$(grep '^field ' "$work/out")"
    [ -n "$h" ] && [ -n "$fh" ] || fail "no places reported"
    sleep 0.3
    $screen "$work/screen.xwd" || fail "no screen dump"
    face=$($pixels pixel "$work/screen.xwd" $((x + 3)) $((y + h - 4)))
    [ "$face" = "D4D0C8" ] || fail "the window's face shows $face, not D4D0C8"
    inside=$($pixels pixel "$work/screen.xwd" $((fx + 10)) $((fy + fh - 6)))
    [ "$inside" = "FFFFFF" ] || fail "the field below its text shows $inside, not FFFFFF"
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
