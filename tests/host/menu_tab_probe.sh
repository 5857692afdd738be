#!/bin/bash
# Starts Xvfb on a display of its own, runs the menu and tab probe there and
# drives it with xdotool: Alt+F then O and Ctrl+O must each give the command
# 101, the greyed item (Ctrl+W, Alt+F then C) nothing, and a click on the
# second tab the change events 17 (changing 1) and 17 (changing 0, tab 2).
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../xvfb_start.sh"
"$probe" >"$work/events" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/events" ready
sleep 0.3
read -r _ tx ty <<<"$marker_line"
# The keys go where the pointer is: keep it inside the frame, off the tabs.
xdotool mousemove $((wx + 500)) $((wy + 400))
step() {
    xdotool "$@"
    sleep 0.4
}
step key alt+f
step key o
step key ctrl+o
step key ctrl+w
step key alt+f
step key c
step key Escape
step key Escape
step mousemove $((wx + tx)) $((wy + ty)) click 1
sleep 0.5
got=$(grep -E '^event (16|17)' "$work/events" | tr '\n' ';')
want="event 16 101;event 16 101;event 17 13 1 1;event 17 13 0 2;"
if [ "$got" != "$want" ]; then
    echo "expected: $want"
    echo "got:      $got"
    cat "$work/events" "$work/probe.err"
    exit 1
fi
echo "ok: $got"
