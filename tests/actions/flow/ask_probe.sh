#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the Ask probe:
# the question shows two buttons (Yes, No); xdotool presses the second,
# whose reply group runs once; the second question is closed with the
# window manager's close key (Alt+F4), which counts as the first button.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start;
# with CI=true a missing tool fails.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
if [ "$CI" = true ]; then
    for tool in $xvfb_tools; do
        command -v "$tool" >/dev/null || { echo "fail: $tool missing under CI"; exit 1; }
    done
fi
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_wm
sleep 0.5
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
# Waits for the line in the probe's output, then for the question's window;
# sets dialog to its id.
wait_question() {
    dialog=""
    for _ in $(seq 100); do
        if grep -qx "$1" "$work/out"; then
            dialog=$(xwininfo -root -tree 2>/dev/null | grep '"Question"' | awk '{print $1}' | head -n1)
            [ -n "$dialog" ] && break
        fi
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "no question window after '$1'"
    sleep 0.5
    xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
    sleep 0.3
}
wait_for_line() {
    for _ in $(seq 100); do
        grep -qx "$1" "$work/out" && return 0
        sleep 0.1
    done
    fail "no line '$1'"
}
wait_question "asking 1"
# The first button holds the focus; Tab moves it to the second, space presses it.
xdotool key --window "$dialog" Tab
sleep 0.2
xdotool key --window "$dialog" space
wait_for_line "status 1 0"
wait_question "asking 2"
xdotool key alt+F4
wait_for_line "done"
lines=$(grep -x -e 'reply[12]' -e 'status [12] [0-9]' "$work/out" | tr '\n' ' ')
[ "$lines" = "reply2 status 1 0 reply1 status 2 0 " ] || fail "replies: $lines"
echo "ok: $lines"
