#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the self-drawn
# tree's split probe: xdotool drags the split box 100 pixels down and
# releases; the first pane ends 100 pixels below the inner top, the second
# starts 6 further, and the grabbed screen shows the splitter bar's light
# edge there. A click, a Ctrl-click and a Shift-click select row 0, then 0
# and 3, then 2 and 3. Exits
# 77 (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
# Waits up to five seconds for a line of the output.
wait_line() {
    for _ in $(seq 50); do
        grep -q "^$1\$" "$work/out" && return 0
        sleep 0.1
    done
    fail "no line \"$1\""
}
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ bx by top <<<"$(grep '^box ' "$work/out")"
[ -n "$top" ] || fail "the probe did not report the split box"
xdotool mousemove "$bx" "$by" mousedown 1
for step in 20 40 60 80 100; do
    xdotool mousemove "$bx" $((top + step))
    sleep 0.05
done
xdotool mouseup 1
for _ in $(seq 50); do
    grep -q '^row 3 ' "$work/out" && break
    sleep 0.1
done
read -r _ first second bar <<<"$(grep '^split ' "$work/out")"
[ "$first" = 100 ] && [ "$second" = 106 ] || fail "the split is not at 100 and 106 ($first $second)"
read -r _ edge <<<"$(grep '^edge ' "$work/out")"
sleep 0.3
$screen "$work/screen.xwd" || fail "no screen dump"
colour=$(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" $((bx - 100)) "$bar")
[ "${colour,,}" = "${edge,,}" ] || fail "no splitter bar at $bar ($colour, not $edge)"
read -r _ _ x0 y0 <<<"$(grep '^row 0 ' "$work/out")"
read -r _ _ x2 y2 <<<"$(grep '^row 2 ' "$work/out")"
read -r _ _ x3 y3 <<<"$(grep '^row 3 ' "$work/out")"
xdotool mousemove "$x0" "$y0" click 1
wait_line "selected 0"
xdotool mousemove "$x3" "$y3" keydown ctrl click 1 keyup ctrl
wait_line "selected 0,3"
# Shift from the anchor, the Ctrl-clicked row, up to row 2.
xdotool mousemove "$x2" "$y2" keydown shift click 1 keyup shift
for _ in $(seq 50); do
    [ "$(grep '^selected ' "$work/out" | tail -n1 | cut -d' ' -f2 | tr ',' '\n' | sort -n | tr '\n' ' ')" = "2 3 " ] && break
    sleep 0.1
done
[ "$(grep '^selected ' "$work/out" | tail -n1 | cut -d' ' -f2 | tr ',' '\n' | sort -n | tr '\n' ' ')" = "2 3 " ] ||
    fail "Shift-click did not select rows 2 and 3 alone"
echo "ok: $(tr '\n' ';' <"$work/out")"
