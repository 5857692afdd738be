#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the progress
# probe: during its loop the bar must be filled to the shown percentage
# (40%: yellow up to 40% of the bar's inner width, not beyond), and a click
# on Cancel (xdotool) must end the loop as cancelled. Exits 77 (skipped)
# when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
pixels="/usr/bin/python3 $(dirname "$0")/actions/xwd_pixels.py"
read -r _ bx by bw bh <<<"$(grep '^bar ' "$work/out")"
read -r _ cx cy <<<"$(grep '^cancel ' "$work/out")"
[ -n "$bh" ] && [ -n "$cy" ] || fail "no places reported"
grep -qx 'percent 40%' "$work/out" || fail "the percentage text is not 40%"
sleep 0.5
xwd -root -silent >"$work/screen.xwd" || fail "no screen dump"
middle=$((by + bh / 2))
# Inside the frame: at 20% and 38% of the width the bar is drawn (40% is
# yellow), at 45% and 80% it is not.
for at in 20 38; do
    colour=$($pixels pixel "$work/screen.xwd" $((bx + bw * at / 100)) $middle)
    [ "$colour" = "FFFF00" ] || fail "at $at% the bar shows $colour, not the bar's FFFF00"
done
for at in 45 80; do
    colour=$($pixels pixel "$work/screen.xwd" $((bx + bw * at / 100)) $middle)
    [ "$colour" != "FFFF00" ] || fail "at $at% the bar is filled beyond 40%"
done
xdotool mousemove --sync "$cx" "$cy" click 1
for _ in $(seq 50); do
    grep -q '^cancelled' "$work/out" && break
    sleep 0.1
done
grep -qx 'cancelled at 40' "$work/out" || fail "the loop did not end cancelled"
wait "$probe_pid" || fail "the probe ended with $?"
echo "ok: $(tr '\n' ';' <"$work/out")"
