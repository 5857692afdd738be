#!/bin/bash
# Starts Xvfb on a display of its own and runs the bar probe there: drags
# the toolbar by its edge off its side into the middle of the frame, then
# clicks the document's close button, with xdotool. The toolbar must then
# float where it was let go (the pointer less where it was grabbed) and show
# its face colour there on the screen; the document must have heard its
# close event and be gone. Then a double click on the docking view's bar
# caption must make the view a document window that shows its white
# background on the screen, and a drag of that window's caption to the
# frame's left edge must dock it there again.
# Exits 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../xvfb_start.sh"
"$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready XIN-Bar-Probe
read -r _ tx ty <<<"$(grep '^toolbar ' "$work/out")"
read -r _ gx gy <<<"$(grep '^target ' "$work/out")"
[ -n "$ty" ] && [ -n "$gy" ] || fail "the probe reported no points"
# Waits up to five seconds for a state line whose fields make the test true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ floats fx fy open closes face cx cy <<<"$(grep '^state ' "$work/out" | tail -n1)"
        (($1)) && return 0
        sleep 0.1
    done
    return 1
}
sleep 0.3
xdotool mousemove "$tx" "$ty" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $(((tx + gx) / 2)) $(((ty + gy) / 2)) sleep 0.2 mousemove "$gx" "$gy" sleep 0.2 mouseup 1
wait_state "floats == 1" || fail "the toolbar does not float after the drag"
sleep 0.5 # the repaint at its new place
wait_state "floats == 1"
# The frame's client point (300, 200) less the grab point (1, 3) of the bar.
[ "$fx" = 299 ] && [ "$fy" = 197 ] || fail "the toolbar floats at ($fx, $fy), not (299, 197)"
# Separators draw their sunken lines across some of the 25 samples.
[ "$face" -ge 15 ] || fail "only $face of 25 screen pixels of the floated toolbar show its face colour"
# The workspace took the toolbar's side back: the button is where the probe says now.
[ "$cx" -ge 0 ] || fail "the document has no close button"
xdotool mousemove "$cx" "$cy" sleep 0.2 click 1
wait_state "open == 0" || fail "the document is still open after a click on its close button"
[ "$closes" -ge 1 ] || fail "the document did not hear its close event"
read -r _ lx ly <<<"$(grep '^left ' "$work/out")"
wait_view() {
    for _ in $(seq 50); do
        read -r _ vdoc vwhite vcx vcy vleft vx vy <<<"$(grep '^vstate ' "$work/out" | tail -n1)"
        (($1)) && return 0
        sleep 0.1
    done
    return 1
}
wait_view "vleft == 1" || fail "the docking view is not docked at the left"
xdotool mousemove "$vx" "$vy" sleep 0.2 click --repeat 2 --delay 80 1
wait_view "vdoc == 1" || fail "the docking view does not float as a document after a double click"
wait_view "vdoc == 1 && vwhite >= 7" || fail "only $vwhite of 9 screen pixels of the view show its background"
xdotool mousemove "$vcx" "$vcy" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $(((vcx + lx) / 2)) $(((vcy + ly) / 2)) sleep 0.2 mousemove "$lx" "$ly" sleep 0.2 mouseup 1
wait_view "vleft == 1" || fail "the document dragged to the left edge does not dock there"
echo "ok: $(grep '^state ' "$work/out" | tail -n1) $(grep '^vstate ' "$work/out" | tail -n1)"
