#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the line drag
# probe: xdotool drags the Query Open row onto the Detail row below its
# block. The report's lines must then read Begin, Detail y, the Query Open
# with its Detail x and Query Close, End: the block moved with its lines. A
# grab of the window goes to the path of the second argument. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
shot="$2"
xvfb_tools="Xvfb xwininfo xdotool openbox"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_start_probe --wm places "Line Drag Probe" "$probe" "$shot"
read -r _ ax ay yx yy <<<"$marker_line"
[ -n "$yy" ] || fail "no places reported"
# A first click makes the window active and the row current.
xdotool mousemove --sync "$ax" "$ay" click 1
sleep 0.3
xdotool mousedown 1
sleep 0.2
for step in $(seq 16); do
    xdotool mousemove "$((ax + step))" $((ay + (yy - ay) * step / 16))
    sleep 0.05
done
xdotool mousemove --sync "$yx" "$yy"
sleep 0.3
xdotool mouseup 1
for _ in $(seq 150); do
    grep -q '^result' "$work/out" && break
    sleep 0.1
done
line=$(grep -m1 '^result' "$work/out") || fail "no result"
wait $probe_pid || fail "the block did not move: $line"
[ "$line" = "result B D:y Q:A D:x C E" ] || fail "lines after the drag: $line"
[ -s "$shot" ] || fail "no screenshot"
echo "ok: ${line#result }, screenshot $shot"
