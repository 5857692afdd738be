#!/bin/bash
# Starts Xvfb on a display of its own and runs the navigation probe there:
# clicks into the first field, then types with xdotool. Tab and Shift+Tab move
# the focus forward (reason 1) and back (reason 2); Return in a field presses
# the default button OK once, which shows the default frame; Alt+K focuses
# the native check box (reason 9) and activates it, which hands the default
# to Other (the frames follow); Space activates the check box again (the
# default goes back to OK); Tab moves on to OK and Return presses it, Tab to
# Other and Return presses Other, not the default. File / Save picked from
# the menu bar with the keyboard arrives as its command. Exits 77 (skipped)
# when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe field XI-Nav-Main "$probe"
sleep 0.3
read -r _ x y <<<"$marker_line"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
# Waits for the line to be in the output for the count-th time (1 without it).
expect() {
    local want="${2:-1}"
    for _ in $(seq 30); do
        [ "$(grep -cx "$1" "$work/out")" -ge "$want" ] && return 0
        sleep 0.1
    done
    echo "expected the line: $1 (${want} times)"
    cat "$work/out" "$work/probe.err"
    exit 1
}
xdotool key Tab
expect "focus 6 1"
xdotool key shift+Tab
expect "focus 5 2"
xdotool key Return
expect "button 9"
expect "frames 1 0"
xdotool key alt+k
expect "focus 8 9"
expect "button 8"
expect "frames 0 1"
xdotool key space
expect "button 8" 2
expect "frames 1 0" 2
xdotool key Tab
expect "focus 9 1"
xdotool key Return
expect "button 9" 2
xdotool key Tab
expect "focus 10 1"
xdotool key Return
expect "button 10"
sleep 0.3
[ "$(grep -cx "button 9" "$work/out")" -eq 2 ] || { echo "Return pressed the default, not the focused button"; cat "$work/out"; exit 1; }
[ "$(grep -cx "button 8" "$work/out")" -eq 2 ] || { echo "the check box was activated more than once a key"; cat "$work/out"; exit 1; }
xdotool key alt+f
sleep 0.5
xdotool key Return
expect "command 501"
echo "ok: $(tr '\n' ';' <"$work/out")"
