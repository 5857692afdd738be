#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the tree drag
# probe: xdotool clicks the open action node over the rows and types a
# character that no row's shortcut starts with (the focus stays) and then
# "7" (the seventh row node becomes the focus node). Then it presses the
# second row node, moves the pointer 20 pixels down onto the third one,
# whose drop rules take Items rows, and releases; the drop must run with
# the dragged row. A second drag leaves the window instead: the selection
# of before the drag must come back. Exits 77 (skipped) when the X tools
# are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
wait_line() { xvfb_wait_out "^$1"; }
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ rx ry rh <<<"$(grep '^row ' "$work/out")"
[ -n "$rh" ] || fail "the probe did not report the row"
read -r _ ix iy <<<"$(grep '^items ' "$work/out")"
[ -n "$iy" ] || fail "the probe did not report the action node"
# Shortcuts: the action node takes the focus (its click action runs, it
# stays open); a character without a row changes nothing; "7" picks row 7.
xdotool mousemove "$ix" "$iy" click 1
wait_line clicked || fail "the click on the action node ran no click action"
wait_line "focus Items" || fail "the click did not make the action node the focus node"
xdotool type --delay 100 q
sleep 0.5
[ "$(grep '^focus ' "$work/out" | tail -n1)" = "focus Items" ] || fail "a character without a row moved the focus"
xdotool type --delay 100 7
wait_line "focus 7" || fail "typing 7 did not make the seventh row the focus node"
# Select the second row first: the second drag's leave must bring it back.
xdotool mousemove "$rx" "$ry" click 1
sleep 0.3
drag() { # from the second row to y, then release
    xdotool mousemove "$rx" "$ry" mousedown 1
    sleep 0.2
    for step in 3 8 14 "$1"; do
        xdotool mousemove "$rx" $((ry + step))
        sleep 0.15
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.5
}
drag 20
wait_line dropped || fail "no drop ran"
read -r _ target ids <<<"$(grep '^dropped ' "$work/out" | head -n1)"
[ "$ids" = 2 ] || fail "the drop carried '$ids', not the dragged row 2"
[ "$target" = 3 ] || fail "the drop went to node '$target', not to 3"
wait_line "selected 2" || fail "the click did not select the second row"
# Away from the window: the drag leaves the tree and its selection of
# before (the second row) must be back, not the empty one of the drag.
before=$(grep -c '^over' "$work/out")
drag 600
sleep 0.5
[ "$(grep -c '^over' "$work/out")" -gt "$before" ] || fail "the second drag never came over a node"
read -r _ keys <<<"$(grep '^selected ' "$work/out" | tail -n1)"
[ "$keys" = 2 ] || fail "after the drag left, the selection is '$keys', not 2"
echo "ok: $(tr '\n' ';' <"$work/out")"
