#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the controls
# probe. The image's pixels show at its rectangle and the rectangle's fill
# colour comes from its expression; xdotool clicks the second folder tab
# (its page shows; the tab's actions still see the old value, then the
# variable holds the tab's) and drags the slider's thumb (the number field
# and its variable follow). Exits 77 (skipped) when the X tools are missing
# or Xvfb does not start.
probe="$1"
pixels="$(dirname "$0")/../windows/actions/xwd_pixels.py"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox python3"
. "$(dirname "$0")/../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
wait_line() { xvfb_wait_out -x "$1"; }
sleep 0.5
read -r _ ix iy iw ih <<<"$(grep '^image ' "$work/out")"
read -r _ rx ry rw rh <<<"$(grep '^rect ' "$work/out")"
xwd -root -silent >"$work/screen.xwd" || fail "no screen dump"
colour=$(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" $((ix + iw / 2)) $((iy + ih / 2)))
[ "$colour" = "00FF00" ] || fail "the image shows $colour at its middle, not the picture's 00FF00"
colour=$(/usr/bin/python3 "$pixels" pixel "$work/screen.xwd" $((rx + rw / 2)) $((ry + rh / 2)))
[ "$colour" = "3366CC" ] || fail "the rectangle is filled with $colour, not its expression's 3366CC"

wait_line "tab 11 1 0" || fail "the first tab is not selected with its value at opening"
read -r _ tx ty <<<"$(grep '^tab2 ' "$work/out")"
xdotool mousemove "$tx" "$ty" click 1
wait_line "tab 12 2 1" || fail "the second tab's click did not select it, show its page and write its value"
grep -qx "actions saw 1" "$work/out" || fail "the tab's actions did not run before the variable changed"

read -r _ hx hy ex <<<"$(grep '^thumb ' "$work/out")"
xdotool mousemove "$hx" "$hy" mousedown 1 mousemove $(((hx + ex) / 2)) "$hy" mousemove "$ex" "$hy" mouseup 1
sleep 1
last=$(grep '^slider ' "$work/out" | tail -n1)
read -r _ value text n <<<"$last"
[ "$value" -gt 30 ] || fail "the thumb did not move: $last"
[ "$text" = "$value" ] && [ "$n" = "$value" ] || fail "the number field and its variable do not follow: $last"
echo "ok: $(tr '\n' ';' <"$work/out")"
