#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the self-drawn
# tree probe: on the grabbed screen the row of depth 3 shows its first
# level line 5 pixels right of the row's origin and the next one 15 pixels
# further, both red, and no line between them. Exits 77 (skipped) when the
# X tools are missing or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
screen="/usr/bin/python3 $(dirname "$0")/../../xvfb_screen.py"
xvfb_tools="Xvfb xwininfo xdotool openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
sleep 0.5
grep -q '^error' "$work/out" && fail "the window reported errors"
read -r _ rx ry <<<"$(grep '^row ' "$work/out")"
[ -n "$ry" ] || fail "the probe did not report the row"
$screen "$work/screen.xwd" || fail "no screen dump"
y=$((ry + 1))
for dx in 5 20; do
    colour=$(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" $((rx + dx)) "$y")
    [ "${colour,,}" = "ff0000" ] || fail "no red level line at $dx pixels right of the row's origin ($colour)"
done
colour=$(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" $((rx + 12)) "$y")
[ "${colour,,}" != "ff0000" ] || fail "a line between the two level lines"
echo "ok: $(tr '\n' ';' <"$work/out")"
