#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the message box
# probe: the save question is cancelled by Escape, then by the window
# manager's close (Alt+F4); both must end it with Cancel (2), never with
# Discard.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../xvfb_start.sh"
xvfb_start_wm
sleep 0.5
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
# Waits for the box of question n and activates it.
box() {
    for _ in $(seq 100); do
        grep -q "^asking $1" "$work/out" && break
        sleep 0.1
    done
    xvfb_wait_probe "$work/out" "asking $1" XIN-Box
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 0.5
}
# Waits up to five seconds for the answer to question n.
answer() {
    for _ in $(seq 50); do
        line=$(grep "^answer $1 " "$work/out")
        [ -n "$line" ] && { echo "${line##* }"; return; }
        sleep 0.1
    done
    echo none
}
box 1
xdotool key Escape
[ "$(answer 1)" = 2 ] || fail "Escape did not cancel the question: $(answer 1)"
box 2
xdotool key alt+F4
[ "$(answer 2)" = 2 ] || fail "the close button did not cancel the question: $(answer 2)"
echo "ok: Escape and the close button answer Cancel"
