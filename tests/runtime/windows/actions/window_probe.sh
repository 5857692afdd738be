#!/bin/bash
# Starts Xvfb with openbox on a display of its own and runs the window
# probe: a project window opened by a Window statement inside the main
# frame ("RT-Main"). Its client area must show the window's background
# colour; xdotool types Enter and then Escape into it: both key handlers
# run, in order, and the Escape handler closes the window. Exits 77
# (skipped) when the X tools are missing or Xvfb does not start.
probe="$1"
xvfb_tools="Xvfb xwininfo xdotool xwd openbox python3"
. "$(dirname "$0")/../../../xvfb_start.sh"
xvfb_run_probe RT-Main "$probe"
read -r _ x y w h <<<"$(grep '^window ' "$work/out")"
[ -n "$h" ] || fail "no client area reported"
# The place the definition gives (1513-1516): 300 by 160 pixels.
[ "$w" = 300 ] && [ "$h" = 160 ] || fail "the client area is ${w}x$h, not 300x160"
# The middle of the client area, read from a dump of the screen.
xwd -root -silent >"$work/screen.xwd" || fail "no screen dump"
colour=$(/usr/bin/python3 "$(dirname "$0")/xwd_pixels.py" pixel "$work/screen.xwd" $((x + w / 2)) $((y + h / 2)))
[ "$colour" = "3366CC" ] || fail "the client area shows $colour, not the background 3366CC"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key --window "$window" Return
sleep 0.3
xdotool key --window "$window" Escape
for _ in $(seq 50); do
    grep -qx closed "$work/out" && break
    sleep 0.1
done
keys=$(grep -x -e enter -e escape -e closed "$work/out" | tr '\n' ' ')
[ "$keys" = "enter escape closed " ] || fail "keys and closing: $keys"
echo "ok: $(tr '\n' ';' <"$work/out")"
