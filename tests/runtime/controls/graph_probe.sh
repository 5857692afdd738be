#!/bin/bash
# Starts Xvfb on a display of its own and runs the graph probe: a runtime
# window with a graph bound to a view. The graph must cover its rectangle
# (no sampled pixel shows the window's background); xdotool then makes the
# window larger, and the graph, which follows the window's size, must grow
# with it and cover its new rectangle. Exits 77 (skipped) when
# the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
TMPDIR="$work" "$probe" >"$work/out" 2>"$work/probe.err" &
probe_pid=$!
xvfb_wait_probe "$work/out" ready RT-Graph
# Waits up to five seconds for a state line that makes the test (over
# width, height, right, bottom, like, total) true.
wait_state() {
    for _ in $(seq 50); do
        read -r _ width height right bottom like total <<<"$(grep '^state ' "$work/out" | tail -n1)"
        [ -n "$total" ] && (($1)) && return 0
        sleep 0.1
    done
    return 1
}
wait_state "like == total && right == width && bottom == height" ||
    fail "before resizing: graph ${right}x$bottom in ${width}x$height, $like of $total pixels covered"
before=$width
xdotool windowsize "$window" $((width + 150)) $((height + 100))
wait_state "width > before && right == width && bottom == height && like == total" ||
    fail "after resizing: graph ${right}x$bottom in ${width}x$height, $like of $total pixels covered"
echo "ok: $(grep '^state ' "$work/out" | tail -n1)"
