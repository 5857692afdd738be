#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the field
# probe: xdotool clicks the second field, types over its text and presses
# Tab. The record's Name must hold the typed text, the focus must be in
# the third field, and the first field (no longer focused) must show its
# domain rule's background FF8040. Exits 77 (skipped) when the X tools are missing or
# Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
wait_line() { xvfb_wait_out -x "$1"; }
sleep 0.5
read -r _ nx ny <<<"$(grep '^name ' "$work/out")"
xdotool mousemove "$nx" "$ny" click 1
sleep 0.3
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 50 "Typed"
xdotool key Tab
wait_line "value Typed" || fail "the record's Name did not take the typed text"
wait_line "focus 13" || fail "the focus did not move to the third field"
# The first field shows its own background once the focus left it.
sleep 0.3
read -r _ lx ly <<<"$(grep '^level ' "$work/out")"
xwd -root -silent >"$work/screen.xwd" || fail "no screen dump"
colour=$(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" "$lx" "$ly")
[ "$colour" = "FF8040" ] || fail "the first field's background is $colour, not its domain rule's FF8040"

echo "ok: $(tr '\n' ';' <"$work/out")"
