#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the tree probe:
# xdotool clicks the third row node's expand box, then presses the button of
# the action node that opens below it. The child's row must lie below the
# node's, the button's action must run, and the grabbed screen must show
# the red connector line between the two rows. Exits 77 (skipped) when the
# X tools are missing or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
wait_line() { xvfb_wait_out "^$1"; }
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ bx by <<<"$(grep '^box ' "$work/out")"
[ -n "$by" ] || fail "the probe did not report the expand box"
xdotool mousemove "$bx" "$by" click 1
wait_line child || fail "the third node did not open"
read -r _ ctop pbottom <<<"$(grep '^child ' "$work/out")"
read -r _ ux uy <<<"$(grep '^button ' "$work/out")"
read -r _ lx ly vertical <<<"$(grep '^line ' "$work/out")"
[ "$ctop" -ge "$pbottom" ] || fail "the child's row (top $ctop) is not below its node's (bottom $pbottom)"
sleep 0.3
$screen "$work/screen.xwd" || fail "no screen dump"
[ "$vertical" = 1 ] || fail "the child has no vertical connector"
colour=$(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" "$lx" "$ly")
[ "${colour,,}" = "ff0000" ] || fail "the connector between the rows is $colour at $lx $ly, not red"
xdotool mousemove "$ux" "$uy" click 1
wait_line pressed || fail "the button's action did not run"
echo "ok: $(tr '\n' ';' <"$work/out")"
