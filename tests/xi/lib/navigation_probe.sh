#!/bin/bash
# Starts Xvfb on a display of its own and runs the navigation probe there:
# clicks into the first field, then types Tab, Shift+Tab and Alt+K with
# xdotool, and picks File / Save from the menu bar with the keyboard. The
# focus must move forward (reason 1) and back (reason 2), Alt+K must focus
# the check box (reason 9) and then activate it, and the once-greyed Save
# must arrive as its command. Exits 77 (skipped) when the X tools are
# missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" field XI-Nav-Main
[ -n "$marker_line" ] || { echo "probe field not reported"; cat "$work/probe.err"; exit 1; }
sleep 0.3
read -r _ x y <<<"$marker_line"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
expect() {
    for _ in $(seq 30); do
        grep -qx "$1" "$work/out" && return 0
        sleep 0.1
    done
    echo "expected the line: $1"
    cat "$work/out" "$work/probe.err"
    exit 1
}
xdotool key Tab
expect "focus 6 1"
xdotool key shift+Tab
expect "focus 5 2"
xdotool key alt+k
expect "focus 8 9"
expect "button 8"
xdotool key alt+f
sleep 0.5
xdotool key Return
expect "command 501"
echo "ok: $(tr '\n' ';' <"$work/out")"
