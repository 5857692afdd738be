#!/bin/bash
# Starts Xvfb on a display of its own and runs the drag probe there: presses
# on the source list's second row, drags it over into the target window and
# lets go on the target list's third row with xdotool. The source's owner
# must hear of the drop on the target list's row 2 (record 3). Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe to XI-Drag-Main "$probe"
read -r _ fx fy <<<"$(grep -m1 '^from' "$work/out")"
read -r _ tx ty <<<"$marker_line"
sleep 0.3
xdotool mousemove "$fx" "$fy" mousedown 1
sleep 0.2
for step in 4 8 12 20; do
    xdotool mousemove "$fx" $((fy + step))
    sleep 0.1
done
for frac in 1 2 3 4; do
    xdotool mousemove $((fx + (tx - fx) * frac / 4)) $((fy + 20 + (ty - fy - 20) * frac / 4))
    sleep 0.15
done
sleep 0.2
xdotool mouseup 1
for _ in $(seq 30); do
    grep -q '^drop' "$work/out" && break
    sleep 0.1
done
grep -qx "drop target 2 3" "$work/out" || { echo "expected the line: drop target 2 3"; cat "$work/out" "$work/probe.err"; exit 1; }
echo "ok: $(tr '\n' ';' <"$work/out")"
