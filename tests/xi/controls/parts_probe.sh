#!/bin/bash
# Starts Xvfb on a display of its own and runs the parts probe there.
# xdotool clicks the vertical scroll bar's down arrow twice, types 250 into
# the slider's field (its bar follows, within 0-100), presses Tab (the focus
# goes to the first radio button) and Shift+Tab (back to the field), and
# clicks the third radio button.
# Then the bar must stand at 2 (its range text '0-200'), the slider's field
# read '100', only the third radio be checked, and the
# progress bar at 50 % show yellow from its left + 3 to left + 101 and no
# yellow from left + 103 to its inner right edge.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start;
# with CI=true a missing tool fails instead.
probe="$1"
probe_title=XI-Parts-Probe
. "$(dirname "$0")/probe_start.sh"
read -r _ dx dy <<<"$(grep '^down ' "$work/out")"
read -r _ fx fy <<<"$(grep '^field ' "$work/out")"
read -r _ rx ry <<<"$(grep '^radio ' "$work/out")"
[ -n "$dy" ] && [ -n "$fy" ] && [ -n "$ry" ] || fail "the probe did not report its points"
# Waits up to five seconds for a state line whose fields make the test true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ position range value slider radios inner outer focus <<<"$(grep '^state ' "$work/out" | tail -n1)"
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
xdotool mousemove "$dx" "$dy" click 1
sleep 0.3
xdotool click 1
wait_state '[ "$position" = 2 ]' || fail "the scroll bar stands at $position"
xdotool mousemove "$fx" "$fy" click 1
sleep 0.3
xdotool key End BackSpace BackSpace BackSpace BackSpace 2 5
# The slider's bar follows the typing, within its range.
wait_state '[ "$value" = 25 ] && [ "$slider" = 25 ]' || fail "after typing 25 the field reads $value, the bar $slider"
xdotool key 0
wait_state '[ "$value" = 250 ] && [ "$slider" = 100 ]' ||
    fail "after typing 250 the field reads $value, the bar $slider"
# Tab leaves the field for the first radio button (the controls were made
# with their ids, none linked by hand), which bounds its text; Shift+Tab
# comes back.
xdotool key Tab
wait_state '[ "$focus" = 81 ]' || fail "Tab moved the focus to $focus, not to the first radio button"
wait_state '[ "$value" = 100 ]' || fail "the slider's field reads $value after leaving it"
xdotool key shift+Tab
wait_state '[ "$focus" = 61 ]' || fail "Shift+Tab moved the focus to $focus, not back to the field"
xdotool mousemove "$rx" "$ry" click 1
wait_state '[ "$radios" = 001 ]' || fail "the radios are $radios"
wait_state '[ "$value" = 100 ]' || fail "the slider's field reads $value after leaving it"
[ "$range" = "0-200" ] || fail "the range text reads $range"
[ "$inner" = 98 ] || fail "the progress bar shows $inner of 98 yellow pixels up to left + 101"
[ "$outer" = 0 ] || fail "the progress bar shows $outer yellow pixels beyond left + 103"
# The probe ends when told; a fault of its end (a sanitizer report) fails too.
probe_done
wait "$probe_pid"
status=$?
[ "$status" = 0 ] || fail "the probe ended with $status"
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
