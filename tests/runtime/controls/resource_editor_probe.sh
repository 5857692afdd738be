#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the resource
# editor probe: xdotool clicks between the parentheses of a boolean
# property, presses F8 (the completion list opens), Down and Enter (they go
# to the list, not into the text); the list's pick of "False" (made by the
# probe, as the project's list would) must leave "Visible( False )" in the
# file's buffer, the caret after it and the list closed. Exits 77 (skipped)
# when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_wm
sleep 0.5
mkdir "$work/src"
"$probe" "$work/src" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready RT-Main
wait_line() {
    for _ in $(seq 50); do
        [ "$(grep "^$2 " "$work/out" | tail -n1)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.5
read -r _ ix iy <<<"$(grep '^inside ' "$work/out")"
xdotool mousemove "$ix" "$iy" click 1
wait_line "caret 20" caret || fail "the click did not put the caret between the parentheses"
xdotool key F8
wait_line "list 1" list || fail "F8 did not open the completion list"
xdotool key Down Return
sleep 0.5
wait_line "list 1" list || fail "Down or Enter closed the list"
wait_line 'text Window {\n  Visible(  )\n}\n' text || fail "Down or Enter reached the text"
touch "$work/src/pick"
wait_line "list 0" list || fail "the pick did not close the list"
wait_line 'text Window {\n  Visible( False )\n}\n' text || fail "the pick did not reach the buffer"
wait_line "caret 25" caret || fail "the caret is not after the pick"
echo "ok: $(tr '\n' ';' <"$work/out")"
