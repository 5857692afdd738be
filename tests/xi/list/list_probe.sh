#!/bin/bash
# Starts Xvfb on a display of its own and runs the list probe there: clicks
# the second row, presses Shift+Down, rests the pointer on a cell with a
# tool tip, and drags the first heading past the last one with xdotool. The
# list must select record 2, then record 3, show the cell's tip "tip r3",
# and move column 0 to the end. Exits 77 (skipped) when the X tools are missing
# or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe heading XI-List-Probe "$probe"
read -r _ rx ry <<<"$(grep -m1 '^row' "$work/out")"
read -r _ tx ty <<<"$(grep -m1 '^tipcell' "$work/out")"
read -r _ hx hy hto <<<"$marker_line"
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
xdotool mousemove "$rx" "$ry" click 1
expect "select 2"
xdotool key shift+Down
expect "select 3"
xdotool mousemove "$tx" "$ty"
sleep 0.2
xdotool mousemove $((tx + 2)) "$ty"
expect "tip tip r3"
xdotool mousemove "$hx" "$hy" mousedown 1
sleep 0.2
for step in 20 60 120 200; do
    xdotool mousemove $((hx + step)) "$hy"
    sleep 0.1
done
xdotool mousemove "$hto" "$hy"
sleep 0.2
xdotool mouseup 1
expect "move 0 2"
echo "ok: $(tr '\n' ';' <"$work/out")"
